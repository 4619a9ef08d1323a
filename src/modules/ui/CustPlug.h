#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// The root of every module shown in the main window's client area. The main
// window hosts the module's panel, merges its menu, fixes it into a tab and
// drives its life through these operations; the module kinds override them.
class TCustomPlugin : public QObject
{
    Q_OBJECT
public:
    explicit TCustomPlugin(QObject *parent = nullptr);
    ~TCustomPlugin() override;

    // The panel shown in the client area; owned by the module until hosted.
    QWidget *panPlugin() const { return m_panel; }
    // The module's own menu, merged into the main menu while it is current.
    QMenu *menu() const { return m_menu; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    int ModuleCode = 0;
    qint64 AccountID = 0;
    bool Fixed = false;
    bool Ready = false;
    bool Active = false;
    bool Hosted = false;

    virtual void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    virtual void PrepareModule() {}
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    virtual void UpdateCommands() {}
    virtual void AfterShow() {}
    virtual void StartModule() {}
    virtual void RefreshData() {}
    // The module's record count for the status bar, -1 when it has none.
    virtual int RecordCount() const { return -1; }

signals:
    void titleChanged(const QString &caption);

protected:
    QWidget *m_panel;
    QMenu *m_menu;

private:
    QString m_caption;
    bool m_readOnly = false;
};

// Creates the module of a catalogue code, or nullptr for an unknown code.
// The catalogue installs its factory at start-up.
using ModuleFactory = std::function<TCustomPlugin *(int code)>;
void SetModuleFactory(ModuleFactory factory);
TCustomPlugin *CreateModule(int code);
