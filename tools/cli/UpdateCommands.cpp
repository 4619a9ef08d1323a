// Update files and the web update without windows: taliron-cli update ...
#include "Cli.h"

#include "update/UpdateScript.h"
#include "update/WebUpdate.h"

namespace {

// Turns CRLF and lone CR into LF so that multi-line texts print as terminal lines. CRLF is
// replaced first, or each pair would become two newlines.
QString lines(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Answers the update work on the terminal: every step and message printed,
// every question answered by --yes.
class CliUpdateHost : public UpdateHost
{
public:
    // yes answers questions only when it is set. programAllowed also has to be set before the
    // question about a new program version is answered yes.
    CliUpdateHost(bool yes, bool programAllowed) : m_yes(yes), m_programAllowed(programAllowed) {}

    bool confirmScript(const QString &path, const QString &description) override
    {
        cliOut(path + QStringLiteral(": ") + lines(description));
        return true; // the user named the file on the command line
    }
    void stepDone(const StepResult &result) override
    {
        // Each step prints one line: ok, ignored for a silent failure, or error followed by the
        // error text.
        if (result.ok)
            cliOut(QStringLiteral("ok: ") + lines(result.step));
        else if (result.silent)
            cliOut(QStringLiteral("ignored: ") + lines(result.step) + QStringLiteral(": ") +
                   result.error);
        else
            cliOut(QStringLiteral("error: ") + lines(result.step) + QStringLiteral(": ") +
                   result.error);
    }
    void message(const QString &text, const QString &caption, bool error) override
    {
        // An error message with exactly this caption is held back as the refusal instead of being
        // printed. apply throws it as a UserError once the file is done, and a later refusal
        // overwrites an earlier one.
        if (error && caption == u"ОШИБКА")
            m_refusal = lines(text);
        else
            cliOut(lines(text));
    }
    bool ask(const QString &text, const QString &heading, int) override
    {
        // The program question is recognised by its heading prefix. It gets yes only with both yes
        // and programAllowed; every other question needs only yes. The answer is echoed after the
        // text.
        const bool program = heading.startsWith(QStringLiteral("Доступна новая версия"));
        const bool yes = m_yes && (!program || m_programAllowed);
        cliOut(lines(text) + (yes ? QStringLiteral(" да") : QStringLiteral(" нет")));
        return yes;
    }
    void notice(const QString &text, const QString &heading, int level) override
    {
        cliOut(lines(heading) + QStringLiteral(": ") + lines(text));
        // A notice of level 3 or above marks the run refused, and check then returns 1.
        if (level >= 3)
            m_refused = true;
    }
    void busy(const QString &) override {}
    void closeModules() override {}

    QString refusal() const { return m_refusal; }
    bool refused() const { return m_refused; }

private:
    bool m_yes;
    bool m_programAllowed;
    QString m_refusal;
    bool m_refused = false;
};

// Each file gets a fresh host that answers questions yes but never allows program replacement. A
// refusal from one file therefore does not carry into the next, but it stops the loop, and later
// files are not applied.
int apply(const CliArgs &args)
{
    args.expectPositional(1, -1);
    openCliDatabase(args);
    for (const QString &path : args.positional()) {
        CliUpdateHost host(true, false);
        ApplyUpdateFile(path, host);
        if (!host.refusal().isEmpty())
            throw UserError(host.refusal());
    }
    return 0;
}

int check(const CliArgs &args)
{
    args.expectPositional(0, 0);
    openCliDatabase(args);
    const QString program = args.value(QStringLiteral("program"));
    // --yes answers the questions. A non-empty --program also allows the program question, and its
    // value is passed to WebUpdate.
    CliUpdateHost host(args.has(QStringLiteral("yes")), !program.isEmpty());
    const WebUpdateResult result = WebUpdate(host, false, program);
    if (result.failed)
        throw UserError(QStringLiteral("Ошибка проверки обновления: ") + result.error);
    if (result.programReplaced)
        cliOut(QStringLiteral("program replaced: ") + program);
    // A refused download (digest or signature) is a failure for a script.
    return host.refused() ? 1 : 0;
}

// The first word picks apply or check, and each parses the remaining words with its own option
// list; anything else is a usage error.
int update(const QStringList &words)
{
    if (words.isEmpty())
        throw UsageError();
    const QString sub = words.first();
    if (sub == u"apply")
        return apply(CliArgs(words.mid(1), {QStringLiteral("db")}));
    if (sub == u"check")
        return check(CliArgs(words.mid(1), {QStringLiteral("db"), QStringLiteral("program")},
                             {QStringLiteral("yes")}));
    throw UsageError();
}

const CliRegistration
    updateCommand(QStringLiteral("update"),
                  QStringLiteral("update apply --db PATH FILE... | update check --db PATH [--yes] "
                                 "[--program PATH]"),
                  update);

} // namespace
