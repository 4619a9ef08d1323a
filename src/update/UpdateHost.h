#pragma once

#include <QString>

// One step of an update script or package as it ran.
struct StepResult
{
    QString step; // the statement after trimming and escapes
    bool ok = true;
    bool silent = false; // a failure that is not shown (a DROP TABLE)
    QString error;       // the engine's text of a failure
    QString message;     // what the user is shown for a failure (empty when silent)
};

// What the update work asks of whoever runs it: the windows of the program,
// the command line, or a test. Every answer is the caller's; nothing here
// touches a window.
class UpdateHost
{
public:
    virtual ~UpdateHost() = default;

    // The update dialog: the script's path and description; true to run it.
    virtual bool confirmScript(const QString &path, const QString &description) = 0;
    // A step has run; a failure that is not silent is shown with the caption
    // "ОШИБКА ВЫПОЛНЕНИЯ ОБНОВЛЕНИЯ" and an error icon.
    virtual void stepDone(const StepResult &result) = 0;
    // A plain message box with a caption ("ОШИБКА", "ОБНОВЛЕНИЕ ВЫПОЛНЕНО").
    virtual void message(const QString &text, const QString &caption, bool error) = 0;
    // The program's question and notice boards (levels 0..3).
    virtual bool ask(const QString &text, const QString &heading, int level) = 0;
    virtual void notice(const QString &text, const QString &heading, int level) = 0;
    // The busy notice for a long download; an empty text hides it.
    virtual void busy(const QString &text) = 0;
    // True once the user asked to stop the download the busy notice shows:
    // asked while it waits and when it is in, and nothing of it is installed.
    virtual bool downloadStopped() { return false; }
    // Closes every open module window before packages change the database.
    virtual void closeModules() = 0;
};
