#pragma once

#include "data/AppError.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// The command line of taliron-cli: each command registers itself with a name,
// a usage line and a function; main() dispatches on the first word.

// A mistake of the user (bad file, wrong value): one line on stderr, exit 1.
class UserError : public AppError
{
public:
    using AppError::AppError;
};

// Wrong words on the command line: the usage line on stderr, exit 2.
class UsageError : public std::runtime_error
{
public:
    UsageError() : std::runtime_error("usage") {}
};

// The words after the command name: options "--name VALUE", flags "--name",
// and positional words, in any order.
class CliArgs
{
public:
    // valueOptions: the options that take a value; flags: those that do not.
    // Anything else beginning with "--" is a usage error.
    CliArgs(const QStringList &words, const QStringList &valueOptions,
            const QStringList &flags = {});

    bool has(const QString &option) const;
    QString value(const QString &option, const QString &defaultValue = {}) const;
    // Every value given for a repeatable option, in order.
    QStringList values(const QString &option) const;
    QString required(const QString &option) const; // usage error when missing
    // A required option's value as a date written YYYY-MM-DD, or a record ID
    // (a positive integer); a missing option is a usage error, a bad value a
    // user error naming the option.
    QDate requiredDate(const QString &option) const;
    qint64 requiredId(const QString &option) const;
    const QStringList &positional() const { return m_positional; }
    // Checks the count of positional words (max -1: no limit).
    void expectPositional(int min, int max) const;

private:
    QList<QPair<QString, QString>> m_options;
    QStringList m_positional;
};

using CliRun = std::function<int(const QStringList &args)>;

struct CliCommand
{
    QString name;
    QString usage;
    CliRun run;
};

// Registers a command at start-up: `static CliRegistration r{...};`.
struct CliRegistration
{
    CliRegistration(const QString &name, const QString &usage, CliRun run);
};

const QList<CliCommand> &cliCommands();

// Output helpers: UTF-8 text to stdout / stderr.
void cliOut(const QString &text);
void cliErr(const QString &text);
// The first line of standard input, without its line end.
QString readStdinLine();
// Reads one line from the terminal without echoing it.
QString askHidden(const QString &prompt);
// The first line of a password file, without its line end; UserError when
// the file cannot be read.
QString passwordFromFile(const QString &path);
// A text file as UTF-8 when it is valid UTF-8, else as Windows-1251; a file
// that cannot be read is a user error naming it.
QString readCliTextFile(const QString &path);
// Opens the database named by --db as the program's connection.
void openCliDatabase(const CliArgs &args);
// The record IDs given after the option, the one way every command lists
// records: "--document 4 5 6", the option repeated, or "--document 4,5,6";
// at least one, each a positive integer. The last `trailing` positional words
// are not IDs (the file a command writes: "--document 4 5 OUT.txt").
QList<qint64> recordIds(const CliArgs &args, const QString &option, int trailing = 0);
// Opens the database named by --db and acts for the user named by --user (the
// history rows carry that name); the user must be one of the installation's.
void openCliDatabaseAsUser(const CliArgs &args);
