#pragma once

#include "data/AppError.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

// The bank directory: the Bank of Russia's ED807 file loaded into BNKSEEK,
// its dated archive fetched from the directory download location, and the
// search the directory views and the command line share.

// A directory file or download that cannot be used: not XML, cut short, without
// bank entries, an archive without the directory file, no archive published.
// The message names the file and, for XML, the line.
class DirectoryError : public AppError
{
public:
    using AppError::AppError;
};

// Told about a long directory operation as it goes, so a window can show it and
// stay responsive, or the command line can stay quiet.
class DirectoryProgress
{
public:
    virtual ~DirectoryProgress() = default;
    // A new stage begins: "Загрузка справочника банков...", "Обновление
    // справочника банков <file>".
    virtual void stage(const QString &text) = 0;
    // The number of entries read so far; called after every 20th entry.
    virtual void entriesRead(int count) = 0;
    // The user pressed Stop: asked while the download waits for the server
    // and after every 20th entry read. Stopping leaves the directory as it was.
    virtual bool cancelled() { return false; }
};

// One row of BNKSEEK as the import writes it. Values absent from the entry are
// empty, never taken over from the entry before.
struct BankEntry
{
    QString vkey; // 1-based position among the root's child elements
    QString bic;
    QString name;
    QString region;
    QString city; // upper-cased
    QString address;
    QString corrAcc; // the last CRSA account
};

// The largest directory file read (the published one is a few tens of MB).
constexpr qint64 kDirectoryMaxBytes = 256LL * 1024 * 1024;

// Reads an ED807 document from the device as a stream and hands every entry
// that has a BIC to the sink, in document order. Returns the number of
// entries handed over. `source` names the file in messages. The encoding is
// the one the XML declaration names (Windows-1251 or UTF-8). The root must be
// ED807 in the Bank of Russia's namespace and every BIC nine digits; reading
// stops at the root's end and after kDirectoryMaxBytes. Throws
// DirectoryError for XML that is malformed, cut short, too large or of
// another kind; the sink may throw.
int ReadEd807(QIODevice &device, const QString &source,
              const std::function<void(const BankEntry &)> &sink,
              DirectoryProgress *progress = nullptr);

// Replaces the directory with the entries of one ED807 file: plain XML or a
// ZIP archive holding it. The old rows are deleted and the new ones written in
// one transaction, so a file that fails at any point leaves the directory as
// it was. Returns the number of banks loaded. Throws DirectoryError for a bad
// file (also one without any bank entry) and DbError for the database.
int ImportDirectoryFile(const QString &path, DirectoryProgress *progress = nullptr);
// Empties the bank directory (BNKSEEK). Throws DbError.
void ClearDirectory();

// File names of the directory published for a day.
QString DirectoryArchiveName(const QDate &date); // yyyymmddED01OSBR.zip
QString DirectoryXmlName(const QDate &date);     // yyyymmdd_ED807_full.xml

// The address the archives are fetched from, ending in "/vfs/mcirabis/biknew/":
// the configuration value directory.location (TALIRON_DIRECTORY_LOCATION).
QString DirectoryDownloadLocation();

// How many days the download goes back before it gives up.
constexpr int kDirectoryDownloadDays = 30;

struct DirectoryDownload
{
    QDate date;      // the day whose archive was used
    QString xmlPath; // the extracted directory file
    int banks = 0;   // rows loaded
};

// Fetches the newest archive from the location (today's, else the day before,
// at most kDirectoryDownloadDays days back, all within one deadline, the
// download time-out), unpacks it in a temporary folder, imports the
// directory file of that day and keeps the archive and that file in the
// folder (no other member is written there). No archive is left behind for
// a day that failed. Throws DirectoryError when no day gives an archive, the
// deadline passes, the user stops it, or the archive lacks the directory file
// (the directory is then unchanged), DbError for the database.
DirectoryDownload DownloadAndImportDirectory(const QString &folder, const QString &location,
                                             const QDate &today,
                                             DirectoryProgress *progress = nullptr);

// The search of the bank directory dialog: mode 0 by BIC, 1 by bank name.
enum class BankSearchMode { Bic = 0, Name = 1 };

// The search text as the search uses it: quotes removed, ASCII letters
// upper-cased (Cyrillic is left as typed; the LIKE ignores case anyway).
QString CleanBankSearchText(const QString &text);
// The query of the search over v_bnkseek for a cleaned text.
QString BankSearchSql(BankSearchMode mode, const QString &cleanedText);

struct BankRow
{
    QString bic;
    QString name;
    QString city;
    QString corrAcc;
};
// Runs the search for the text (cleaned first); rows in the order the query gives.
QList<BankRow> FindBanks(BankSearchMode mode, const QString &text);
