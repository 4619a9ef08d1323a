#pragma once

#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <functional>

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

    // The panel shown in the client area; owned by the module until hosted.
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

protected:
    QWidget *m_panel;
    QList<QMenu *> m_menus;
    QToolBar *m_controls;
    QAction *m_fixup;

private:
    QString m_caption;
    bool m_readOnly = false;
};

// Creates the module of a catalogue code, or nullptr for an unknown code.
// The catalogue installs its factory at start-up.
using ModuleFactory = std::function<TCustomPlugin *(int code)>;
void SetModuleFactory(ModuleFactory factory);
TCustomPlugin *CreateModule(int code);
