/*
 * Implements the shared command-line plumbing. A function-local registry is filled by
 * CliRegistration objects during static initialisation and read back through cliCommands. CliArgs
 * splits the words after a command into named options and positional words once, in the order
 * given, and answers each lookup by scanning that list. Small helpers write UTF-8 lines, read a
 * line, a hidden answer, a text file or a password file. openCliDatabaseAsUser builds on
 * openCliDatabase and then fills the login state and loads the settings pool, so commands that act
 * for a user call it instead.
 */
#include "Cli.h"

#include "app/MainData.h"
#include "data/Codepage.h"
#include "data/Query.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// A function-local static is constructed on first use, so registrations in other files that run
// during static initialisation never reach a list that is not yet built.
QList<CliCommand> &registry()
{
    static QList<CliCommand> commands;
    return commands;
}

} // namespace

CliArgs::CliArgs(const QStringList &words, const QStringList &valueOptions,
                 const QStringList &flags)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        // "--" alone and any word not starting with it, such as "-x", are kept as positional
        // words.
        if (word.startsWith(QStringLiteral("--")) && word.size() > 2) {
            const QString name = word.mid(2);
            if (valueOptions.contains(name)) {
                // A value option as the last word has no value and is a usage error; otherwise the
                // next word is taken as its value even if it begins with "--".
                if (i + 1 >= words.size())
                    throw UsageError();
                // Repeated options are all kept, in order, for values(); has() and value() look at
                // the first one.
                m_options.append({name, words[++i]});
            } else if (flags.contains(name)) {
                m_options.append({name, QString()});
            } else {
                throw UsageError();
            }
        } else {
            m_positional.append(word);
        }
    }
}

bool CliArgs::has(const QString &option) const
{
    for (const auto &o : m_options) {
        if (o.first == option)
            return true;
    }
    return false;
}

// The first occurrence wins: "--db a --db b" gives "a" here, while values() gives both.
QString CliArgs::value(const QString &option, const QString &defaultValue) const
{
    for (const auto &o : m_options) {
        if (o.first == option)
            return o.second;
    }
    return defaultValue;
}

QStringList CliArgs::values(const QString &option) const
{
    QStringList result;
    for (const auto &o : m_options) {
        if (o.first == option)
            result.append(o.second);
    }
    return result;
}

QString CliArgs::required(const QString &option) const
{
    // Only a missing option is a usage error; an option given with an empty value passes.
    if (!has(option))
        throw UsageError();
    return value(option);
}

QDate CliArgs::requiredDate(const QString &option) const
{
    const QString text = required(option);
    // Qt::ISODate accepts only YYYY-MM-DD, so "2024-2-1" or "01.02.2024" give an invalid date and
    // a user error.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw UserError(
            QStringLiteral("--%1 wants a date as YYYY-MM-DD, not \"%2\"").arg(option, text));
    return date;
}

qint64 CliArgs::requiredId(const QString &option) const
{
    const QString text = required(option);
    bool ok = false;
    // "0", "-3" and "12a" are all rejected: the text must parse whole and be positive.
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw UserError(QStringLiteral("--%1 wants a record ID, not \"%2\"").arg(option, text));
    return id;
}

void CliArgs::expectPositional(int min, int max) const
{
    // A negative max means no upper limit, so expectPositional(1, -1) asks for at least one word.
    if (m_positional.size() < min || (max >= 0 && m_positional.size() > max))
        throw UsageError();
}

CliRegistration::CliRegistration(const QString &name, const QString &usage, CliRun run)
{
    registry().append({name, usage, std::move(run)});
}

const QList<CliCommand> &cliCommands()
{
    return registry();
}

void cliOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void cliErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

QString readStdinLine()
{
    std::string line;
    std::getline(std::cin, line);
    // A CR left by CR LF input is stripped; at end of input the result is an empty string.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

QString readCliTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return decodeUtf8OrCp1251(file.readAll());
}

QString askHidden(const QString &prompt)
{
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    // Echo is touched only when stdin is a terminal whose settings could be read; piped input is
    // read as it is.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString line = readStdinLine();
    if (tty) {
        // The saved settings are put back, and a newline is written because the user's Enter was
        // not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr);
    }
    return line;
}

void openCliDatabase(const CliArgs &args)
{
    const QString path = args.required(QStringLiteral("db"));
    // A PostgreSQL password the password file does not hold is asked for
    // (the prompt main() sets), never taken from the command line.
    TData::instance().OpenDatabase(path);
}

QList<qint64> recordIds(const CliArgs &args, const QString &option, int trailing)
{
    // With "--document 4 5,6 OUT.txt" and trailing 1, the option gives "4", the positional words
    // are "5,6" and "OUT.txt", and the IDs come out as 4, 5, 6.
    const QStringList given = args.values(option);
    const QStringList &positional = args.positional();
    // At least one occurrence of the option is needed, and enough positional words for the
    // trailing ones.
    if (given.isEmpty() || positional.size() < trailing)
        throw UsageError();
    QStringList values;
    for (const QString &value : given + positional.mid(0, positional.size() - trailing))
        values += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<qint64> ids;
    for (const QString &value : std::as_const(values)) {
        bool ok = false;
        const qint64 id = value.toLongLong(&ok);
        if (!ok || id <= 0)
            throw UserError(QStringLiteral("--") + option + QStringLiteral(": not a record ID: ") +
                            value);
        ids.append(id);
    }
    return ids;
}

void openCliDatabaseAsUser(const CliArgs &args)
{
    const QString name = args.required(QStringLiteral("user"));
    openCliDatabase(args);
    Query user(
        QStringLiteral("SELECT [Name],[acPost],[acSettings] FROM [Users] WHERE [Name]=:name"));
    user.bind(QStringLiteral("name"), name);
    user.open();
    // A name with no row in Users is a user error, and the login state is left unchanged.
    if (user.eof())
        throw UserError(QStringLiteral("there is no user ") + name);
    LoginState &login = TData::instance().login();
    // The three fields follow the SELECT order: name, then the acPost and acSettings flags.
    login.CurrentUser = user.field(0).asString();
    login.acPost = user.field(1).asBoolean();
    login.acSettings = user.field(2).asBoolean();
    // Message templates read the settings through the pool stack.
    LoadSettingsPool();
}

QString passwordFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("cannot read the password file ") + path);
    // Only the first line is read, as UTF-8; every trailing CR or LF is then chopped, in any
    // order.
    QString text = QString::fromUtf8(file.readLine());
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}
