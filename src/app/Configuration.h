#pragma once

#include "data/AppError.h"

#include <QList>
#include <QString>
#include <QStringList>

// The bank's configuration files: the configuration file (taliron.ini:
// settings and the client's accounts), settings files for reconfiguration
// (config-*.ini) and the XML initial-data file that fills database tables.
// Everything works on the current database connection.

// A file that cannot be read or holds something that cannot be loaded. The
// message is Russian and names the file or the place in it.
class ConfigurationError : public AppError
{
public:
    using AppError::AppError;
};

// Told about each step of a long load, so a window or the command line can
// show it. Every method may be left as it is.
class ConfigurationProgress
{
public:
    virtual ~ConfigurationProgress() = default;
    // A new step ("Загрузка", "Контроль", a table's name).
    virtual void stage(const QString &) {}
};

// True when the installation has no accounts yet: the bank's configuration
// file has not been loaded. Throws DbError.
bool ConfigurationNeeded();

// Settings that decide what code runs (update.publickey, update.location and
// the VPN commands) are never taken from the bank's files: LoadConfiguration,
// ReloadConfiguration and Reconfigure skip them and say so.

// Loads a configuration file: every key of [Settings] in file order as a
// setting (values stored as given, scrambled ones included), every value of
// [Accounts] as a new account, then fills bank.name and bank.cab from the
// bank directory by bank.bic when either is empty. An account that already
// exists is not inserted again; the summary says "Счет … уже есть" instead.
// Returns the summary text (lines end in CR LF). All of it in one
// transaction. Throws ConfigurationError for an unreadable file, DbError.
QString LoadConfiguration(const QString &path, ConfigurationProgress *progress = nullptr);

// Loads the configuration file again: the file is read first, then in one
// transaction the accounts are deleted when asked, the key material settings
// k.pub_bank and k.sec become empty and the file is loaded as above. A file
// that cannot be read changes nothing. Returns the summary text.
QString ReloadConfiguration(const QString &path, bool clearAccounts,
                            ConfigurationProgress *progress = nullptr);

// Stores every key of the section "settings" (any letter case) of a settings
// file; nothing else is reloaded. Returns the number of settings stored (0
// when the section is absent); the keys not taken (below) go to refused.
// Throws ConfigurationError, DbError.
int Reconfigure(const QString &path, QStringList *refused = nullptr);

// One table block of an initial-data file and the rows it appended.
struct InitialDataBlock
{
    QString table;
    int rows = 0;
};

// Where an initial-data load stopped: the table, the row (1-based within its
// block) and the column when one is to blame, with the reason.
class InitialDataError : public ConfigurationError
{
public:
    InitialDataError(const QString &table, int row, const QString &column, const QString &reason);
    QString table() const { return m_table; }
    int row() const { return m_row; }
    QString column() const { return m_column; }
    QString reason() const { return m_reason; }

private:
    QString m_table;
    int m_row;
    QString m_column;
    QString m_reason;
};

// Loads an XML initial-data file: under the element "data" of the document
// element, each child is a block with the attribute "tab" naming a table
// (dots removed), each of its children one new row whose attributes that
// name columns give the values (date columns as yyyymmdd, dd.mm.yyyy or
// yyyy-mm-dd; numbers and flags must be numbers and flags); other attributes
// are ignored. Without "data" nothing happens. The whole file is read as XML
// first, and all of it is stored in one transaction: a file that is not
// well-formed anywhere throws ConfigurationError, a failing row throws
// InitialDataError, and either way nothing of the file is stored. Returns the
// blocks in file order.
QList<InitialDataBlock> LoadInitialData(const QString &path,
                                        ConfigurationProgress *progress = nullptr);
