#pragma once

#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// Who owns what, for every module and window of the program:
// - A module is created by CreateModule and owned by one std::unique_ptr
//   (the main window keeps its open and fixed modules so); it is never
//   deleted by hand.
// - The module owns its panel (a std::unique_ptr). While the main window
//   hosts it the panel sits in the client area as a child widget; the window
//   always destroys the module first, which takes the panel with it.
// - Every other widget, menu and action has a parent: the module's menus,
//   toolbars and pages are children of its panel, its actions children of
//   the module. A raw pointer never owns; a modal dialog lives on the stack
//   of the command that opens it.
//
// The root of every module shown in the main window's client area. The main
// window hosts the module's panel, merges its menu, fixes it into a tab and
// drives its life through these operations; the module kinds override them.
class QAction;
class QToolBar;

class TCustomPlugin : public QObject
{
    Q_OBJECT
public:
    explicit TCustomPlugin(QObject *parent = nullptr);
    ~TCustomPlugin() override;

    // The panel shown in the client area; the module owns it, hosted or not.
    QWidget *panPlugin() const { return m_panel; }
    // The module's own menus, merged into the main menu while it is current.
    const QList<QMenu *> &menus() const { return m_menus; }
    QMenu *addModuleMenu(const QString &title);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    int ModuleCode = 0;
    qint64 AccountID = 0;
    bool Fixed = false;
    bool Ready = false;
    bool Active = false;
    bool Hosted = false;

    // The toolbar of the module (ControlHolder) with the fix button first.
    QToolBar *ControlHolder() const { return m_controls; }
    QAction *bFixup() const { return m_fixup; }
    // The name the module's settings are kept under (FORMS/<name>).
    QString formName() const { return objectName(); }

    virtual void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }
    virtual void PrepareModule() {}
    // Reads and writes the module's settings under FormsKey(formName()).
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void ReadSettings(QSettings &) {}
    virtual void WriteSettings(QSettings &) {}
    virtual void Activate() { Active = true; }
    virtual void Deactivate() { Active = false; }
    virtual void UpdateCommands() {}
    virtual void AfterShow() {}
    virtual void StartModule() {}
    virtual void RefreshData() {}
    // A refresh the user did not ask for (the window came back to the front):
    // the list shows what other workstations wrote meanwhile and stays on the
    // row the user was on.
    virtual void RefreshInPlace() { RefreshData(); }
    // The module's record count for the status bar, -1 when it has none.
    virtual int RecordCount() const { return -1; }

    // Changes the caption and tells the main window.
    void SetModuleTitle(const QString &text);

signals:
    void titleChanged(const QString &caption);
    void fixRequested();
    // The text for the main window's record pane ("N записей").
    void recordCountChanged(const QString &text);
    // The main window's statement request, refresh and similar shell calls.
    void refreshModulesRequested();

private:
    std::unique_ptr<QWidget> m_ownPanel; // first: m_panel is made from it

protected:
    QWidget *const m_panel;
    QList<QMenu *> m_menus; // children of the panel
    QToolBar *m_controls;
    QAction *m_fixup;

private:
    QString m_caption;
    bool m_readOnly = false;
};

// Creates the module of a catalogue code, or nothing for an unknown code.
// The catalogue installs its factory at start-up.
using ModuleFactory = std::function<std::unique_ptr<TCustomPlugin>(int code)>;
void SetModuleFactory(ModuleFactory factory);
std::unique_ptr<TCustomPlugin> CreateModule(int code);
