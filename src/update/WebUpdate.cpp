/*
 * Checks the update server for a newer program build and for database packages, then downloads,
 * verifies and installs what the user accepts. Every question and message goes through an
 * UpdateHost. WebUpdate builds a Check and runs it. checkProgram reads version.aspx first and may
 * replace the program file by way of ".new" and ".delete" copies. When it does, the package step
 * is skipped. Otherwise checkPackages lists the package uids from updlist.aspx that are not yet
 * applied and applies each one through downloadupd.aspx. A completed check stores today under
 * weblastcheck, which DailyUpdateCheck reads, and WebUpdate turns any exception that escapes the
 * check into a failed result.
 */
#include "update/WebUpdate.h"

#include "data/Database.h"
#include "data/ProgramConfig.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/TransportService.h"
#include "update/UpdateScript.h"
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <functional>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The setting key shared by run, installProgram and DailyUpdateCheck; its value is a date written
// as yyyyMMdd.
const QString kLastCheck = QStringLiteral("weblastcheck");

// Callers filter out empty bodies first; here malformed XML throws UpdateError, naming the request
// in what and adding the parser's message.
QDomDocument parseXml(const QByteArray &body, const QString &what)
{
    QDomDocument document;
    QString error;
    if (!document.setContent(body, &error))
        throw UpdateError(QStringLiteral("Ошибка проверки обновления "),
                          what + QStringLiteral(": ") + error);
    return document;
}

// The silent check at start-up asks its first question with a short wait, so
// an unreachable update server does not hold the program's start for minutes.
constexpr int kSilentFirstAnswerMs = 10000;

// A totalMs of 0 keeps the download defaults. A positive value caps the whole request and also the
// idle wait, so the idle wait never exceeds the total: with totalMs 10000 and a longer default
// idle, both become 10000. The stop callback is handed to the transport as its cancel test.
QByteArray fetch(const QString &url, int totalMs = 0, std::function<bool()> stopped = {})
{
    TransportLimits limits = TransportLimits::forDownload();
    if (totalMs > 0) {
        limits.totalMs = totalMs;
        limits.idleMs = qMin(limits.idleMs, totalMs);
    }
    limits.cancelled = std::move(stopped);
    return FetchUrl(QUrl(url), limits);
}

// Truncates any existing file; a write shorter than data counts as a failure and throws like a
// failed open.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw UpdateError(QStringLiteral("Не удалось записать файл ") + path, file.errorString());
}

// The context of one check.
class Check
{
public:
    // The base address is read once here, so every request of one check uses the same server even
    // if the setting changes meanwhile.
    Check(UpdateHost &host, bool silent, const QString &programPath, const QDate &today)
        : m_host(host), m_silent(silent), m_program(programPath), m_today(today),
          m_base(UpdateBaseAddress())
    {
    }

    // The program check runs first; a replaced program returns at once, skipping the packages and
    // leaving weblastcheck as installProgram set it.
    WebUpdateResult run()
    {
        WebUpdateResult result;
        bool offered = checkProgram(result);
        if (result.programReplaced)
            return result;
        // The call stands before the || so the packages are checked even when a program build was
        // already offered.
        offered = checkPackages(result) || offered;
        // An offer the user declined still counts as offered, so "Нет обновлений" appears only
        // when the server offered nothing at all.
        if (!m_silent && !offered)
            m_host.message(QStringLiteral("Нет обновлений"), QStringLiteral("Обновление программы"),
                           false);
        // Reached only without an exception; a failed check keeps the earlier date, so the next
        // daily check runs again.
        SetSetting(kLastCheck, m_today.toString(QStringLiteral("yyyyMMdd")));
        return result;
    }

private:
    // Returns true when a newer build was reported or offered, whatever the user answered. It
    // returns false for an empty reply, a reply without a taliron7 element, or a build that is not
    // newer. In silent mode the first request gets the short wait.
    bool checkProgram(WebUpdateResult &result)
    {
        const QByteArray body =
            fetch(m_base + QStringLiteral("version.aspx"), m_silent ? kSilentFirstAnswerMs : 0);
        // An empty or whitespace-only reply means nothing is offered; it is not an error.
        if (body.trimmed().isEmpty())
            return false;
        const QDomDocument document = parseXml(body, QStringLiteral("version.aspx"));
        const QDomElement element =
            document.elementsByTagName(QStringLiteral("taliron7")).item(0).toElement();
        if (element.isNull())
            return false;
        // A missing or non-numeric build attribute parses as 0.
        const qint64 build = element.attribute(QStringLiteral("build")).toLongLong();
        const qint64 own = ProgramBuild();
        if (build <= own)
            return false;
        const QString heading = QStringLiteral("Доступна новая версия \rbuild %1").arg(build);
        if (m_program.isEmpty()) {
            // No program file to replace (the command line without --program).
            m_host.notice(QStringLiteral("На сервере обновлений доступна новая версия клиентского "
                                         "модуля (build %1)\rИспользуемая версия клиентского "
                                         "модуля - build %2")
                              .arg(build)
                              .arg(own),
                          heading, 0);
            // True so that run does not also say there are no updates.
            return true;
        }
        if (!QFileInfo(QFileInfo(m_program).absolutePath()).isWritable()) {
            // An installed package: the system's package manager owns the file.
            m_host.notice(QStringLiteral("На сервере обновлений доступна новая версия клиентского "
                                         "модуля (build %1)\rПрограмма установлена из пакета "
                                         "системы: новые версии устанавливаются вместе с "
                                         "обновлениями пакетов системы.")
                              .arg(build),
                          heading, 0);
            return true;
        }
        // Only a yes installs; a no still returns true because the build was offered.
        if (m_host.ask(QStringLiteral("На сервере обновлений доступна новая версия клиентского "
                                      "модуля (build %1)\rИспользуемая версия клиентского модуля - "
                                      "build %2\r\rЗагрузить новую версию ?")
                           .arg(build)
                           .arg(own),
                       heading, 0))
            result.programReplaced = installProgram(element);
        return true;
    }

    // Downloads the build to program+".new" behind the host's progress window, then checks its MD5
    // and signature, fetches the hash list and swaps the file in. A stop by the user returns false
    // after a notice. Any other failure removes ".new" and rethrows to WebUpdate. Every refusal
    // removes ".new" too.
    bool installProgram(const QDomElement &element)
    {
        const QString newPath = m_program + QStringLiteral(".new");
        QByteArray data;
        m_host.busy(QStringLiteral("Загрузка обновления..."));
        try {
            // The callback lets the progress window's Stop button end the transfer while it runs.
            data = fetch(m_base + element.attribute(QStringLiteral("file")), 0,
                         [this] { return m_host.downloadStopped(); });
            // Stop pressed as the last bytes came in still means stop.
            if (m_host.downloadStopped())
                throw TransportCancelled();
            writeFile(newPath, data);
        } catch (const TransportCancelled &) {
            // The progress window is closed before the notice so it does not cover it.
            m_host.busy(QString());
            QFile::remove(newPath);
            m_host.notice(QStringLiteral("Загрузка обновления остановлена. Программа не изменена."),
                          QStringLiteral("Обновление программы"), 0);
            return false;
        } catch (...) {
            m_host.busy(QString());
            QFile::remove(newPath);
            throw;
        }
        m_host.busy(QString());
        // No digest from the server is no match: nothing is installed unchecked.
        if (Md5Hex(data) != element.attribute(QStringLiteral("md5"))) {
            m_host.notice(QStringLiteral("Контрольная сумма загруженного обновления не "
                                         "соответствует контрольной сумме полученной с сервера. "
                                         "Обновление не может быть установлено."),
                          QStringLiteral("Ошибка обновления (CRC)"), 3);
            QFile::remove(newPath);
            return false;
        }
        // The signature covers the build attribute's text together with the downloaded bytes, so a
        // valid file cannot be offered under another build number.
        if (!VerifyUpdateSignature(
                UpdatePublicKey(),
                ProgramSignedBytes(element.attribute(QStringLiteral("build")), data),
                element.attribute(QStringLiteral("sign")))) {
            signatureRefused();
            QFile::remove(newPath);
            return false;
        }
        try {
            DownloadHashList(m_program);
        } catch (const std::exception &) {
            // The hash list is a convenience for an integrity check; the
            // update does not depend on it.
        }
        // A failed rename throws UpdateError from here, so the success notice and the setting
        // below are skipped.
        replaceProgram(newPath);
        m_host.notice(QStringLiteral("Новая версия клиентского модуля загружена. Для "
                                     "использования новой версии клиентский модуль должен быть "
                                     "перезапущен."),
                      QStringLiteral("Ok"), 0);
        // The stored value is far earlier than any real today, so the daily check's
        // more-than-a-day test passes on the next start. run returns before it would overwrite
        // this.
        SetSetting(kLastCheck, QStringLiteral("20100101"));
        return true;
    }

    // Moves the running file to ".delete" and the new file into its place. If the second rename
    // fails, the old file is moved back. RemoveReplacedProgram deletes ".delete" at a later start.
    void replaceProgram(const QString &newPath)
    {
        const QString oldPath = m_program + QStringLiteral(".delete");
        const QFileDevice::Permissions permissions = QFile::permissions(m_program);
        // QFile::rename does not overwrite, so a ".delete" left by an earlier update would make
        // the rename below fail.
        QFile::remove(oldPath);
        if (!QFile::rename(m_program, oldPath)) {
            QFile::remove(newPath);
            throw UpdateError(QStringLiteral("Ошибка проверки обновления "),
                              QStringLiteral("cannot rename ") + m_program);
        }
        if (!QFile::rename(newPath, m_program)) {
            QFile::rename(oldPath, m_program); // the old program stays in use
            QFile::remove(newPath);
            throw UpdateError(QStringLiteral("Ошибка проверки обновления "),
                              QStringLiteral("cannot rename ") + newPath);
        }
        // The new file was created by writeFile with default permissions; copying the old file's
        // permissions keeps, for example, its executable bits.
        QFile::setPermissions(m_program, permissions);
    }

    // Shared by the program and package paths; level 3 is the same level as the MD5 refusal.
    void signatureRefused()
    {
        m_host.notice(QStringLiteral("Подпись загруженного обновления не подтверждена ключом "
                                     "изготовителя. Обновление не может быть установлено."),
                      QStringLiteral("Ошибка обновления (подпись)"), 3);
    }

    // Each child element of the list root gives one uid. A uid already in the updates table is
    // skipped; the uids returned are not yet trimmed.
    QStringList offeredPackages()
    {
        QStringList uids;
        // No time limit is passed, so this request uses the download defaults even in silent mode.
        const QByteArray body = fetch(m_base + QStringLiteral("updlist.aspx?a"));
        if (body.trimmed().isEmpty())
            return uids;
        const QDomDocument document = parseXml(body, QStringLiteral("updlist.aspx"));
        const QDomElement root = document.documentElement();
        for (QDomElement child = root.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const QString uid = child.attribute(QStringLiteral("uid"));
            bool applied = false;
            // Any exception from the count is swallowed, leaving applied false.
            try {
                applied = ScalarInt(QStringLiteral("select count(*) from updates where uid=") +
                                    QuotedStr(uid)) != 0;
            } catch (const std::exception &) {
                // Without the table every package counts as new.
            }
            if (!applied)
                uids.append(uid);
        }
        return uids;
    }

    // Returns true once packages were offered, accepted or not. The modules are closed before the
    // first package is applied. packagesApplied counts only the packages whose applyPackage
    // returned true.
    bool checkPackages(WebUpdateResult &result)
    {
        const QStringList uids = offeredPackages();
        if (uids.isEmpty())
            return false;
        if (!m_host.ask(QStringLiteral("На сервере обновлений доступно %1 критически важных "
                                       "обновлений базы данных и системных справочников\r"
                                       "Загрузить и установить обновления ?\r\r"
                                       "Перед выполнением обновлений все текущие приложения "
                                       "будут закрыты.\r")
                            .arg(uids.size()),
                        QStringLiteral("Доступны обновления"), 0))
            return true;
        m_host.closeModules();
        for (const QString &raw : uids) {
            const QString uid = raw.trimmed();
            // Blank uids are skipped here rather than sent to the server.
            if (!uid.isEmpty() && applyPackage(uid))
                ++result.packagesApplied;
        }
        // Shown even in silent mode, since the user already answered the question above.
        m_host.message(QStringLiteral("Обновление выполнено."), QStringLiteral("Обновление"),
                       false);
        return true;
    }

    // The reply's root element carries the attributes and, as its text, the base64 content. The
    // signature covers the attributes together with the decoded content, and the root's uid must
    // equal the uid requested. A datatype other than sql or fsh runs nothing but is still recorded
    // and still returns true.
    bool applyPackage(const QString &uid)
    {
        const QByteArray body = fetch(m_base + QStringLiteral("downloadupd.aspx?") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(uid)));
        if (body.trimmed().isEmpty())
            return false;
        const QDomDocument document = parseXml(body, QStringLiteral("downloadupd.aspx"));
        const QDomElement root = document.documentElement();
        const auto attribute = [&root](const char *name) {
            return root.attribute(QString::fromLatin1(name));
        };
        const QString text = root.text();
        // The signature is checked over the decoded bytes, while the steps and the template below
        // receive the root's text as it stands.
        const QByteArray signedBytes = PackageSignedBytes(
            attribute("uid"), attribute("name"), attribute("dbver"), attribute("datatype"),
            attribute("file"), QByteArray::fromBase64(text.toLatin1()));
        // The signature binds the package to its uid: another signed package
        // served under this uid is refused too.
        if (attribute("uid") != uid ||
            !VerifyUpdateSignature(UpdatePublicKey(), signedBytes, attribute("sign"))) {
            signatureRefused();
            return false;
        }
        // The datatype is compared without regard to case, so "SQL" and "sql" both run steps.
        const QString type = attribute("datatype").toLower();
        bool done = false;
        if (type == u"sql")
            done = RunPackageSteps(text, m_host);
        else if (type == u"fsh")
            done = StorePackageTemplate(attribute("file"), text);
        // A missing or non-numeric dbver is 0 and leaves the stored dbver alone; so does a failed
        // step.
        const int dbver = attribute("dbver").toInt();
        if (dbver != 0 && done)
            SetSetting(QStringLiteral("dbver"), QString::number(dbver));
        // Recorded whether or not the steps succeeded, so a recorded package is not offered again.
        record(uid, attribute("name"));
        return true;
    }

    // Writes uid, name and today into updates.
    void record(const QString &uid, const QString &name)
    {
        if (!Database::current().tableNames().contains(QStringLiteral("updates"),
                                                       Qt::CaseInsensitive))
            return; // applied but not recorded: offered again next time
        try {
            // Values go through QuotedStr and DateToSQL into the statement text.
            ExecSQL(QStringLiteral("insert into updates (uid,name,thedate) values (") +
                    QuotedStr(uid) + QLatin1Char(',') + QuotedStr(name) + QLatin1Char(',') +
                    DateToSQL(m_today) + QLatin1Char(')'));
        } catch (const std::exception &) {
            // A failed record only means the package is offered again.
        }
    }

    // A reference: the host must outlive the Check, which lives only inside one WebUpdate call.
    UpdateHost &m_host;
    bool m_silent;
    QString m_program;
    QDate m_today;
    QString m_base;
};

} // namespace

// The setting update.location comes first. When it is empty, the configuration value or the
// TALIRON_UPDATE_LOCATION variable is used, and after that a built-in default. Spaces are trimmed,
// and a missing trailing "/" is added so request names can be appended directly.
QString UpdateBaseAddress()
{
    QString base = GetSettingNonEmpty(
        QStringLiteral("update.location"),
        ProgramConfigValue(QStringLiteral("update.location"), "TALIRON_UPDATE_LOCATION",
                           QStringLiteral("https://www.omnivex.ru/webupdate/")));
    base = base.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

// Upper-case hexadecimal, in the form installProgram compares with the server's md5 attribute.
QString Md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
}

// Catches only exceptions derived from std::exception. An AppError gives its message and detail
// joined by a space; any other exception gives what() as local 8-bit text. The error box appears
// only when the check is not silent.
WebUpdateResult WebUpdate(UpdateHost &host, bool silent, const QString &programPath,
                          const QDate &today)
{
    try {
        return Check(host, silent, programPath, today).run();
    } catch (const std::exception &error) {
        WebUpdateResult result;
        result.failed = true;
        const auto *appError = dynamic_cast<const AppError *>(&error);
        result.error = appError ? appError->message() + QStringLiteral(" ") + appError->detail()
                                : QString::fromLocal8Bit(error.what());
        if (!silent)
            host.message(QStringLiteral("Ошибка проверки обновления "), QStringLiteral("ОШИБКА"),
                         true);
        return result;
    }
}

// The first start, with no valid date stored, only records today. After that the check runs when
// more than one day has passed: last day 1 and today day 3 give daysTo 2 and a silent check, while
// today day 2 gives 1 and no check. A stored date after today gives a negative count and no check.
WebUpdateResult DailyUpdateCheck(UpdateHost &host, const QString &programPath, const QDate &today)
{
    const QDate last = GetSettingDate(kLastCheck);
    if (!last.isValid()) {
        SetSetting(kLastCheck, today.toString(QStringLiteral("yyyyMMdd")));
        return {};
    }
    if (last.daysTo(today) > 1)
        return WebUpdate(host, true, programPath, today);
    return {};
}

// Uses UpdateBaseAddress afresh rather than a Check's base. The file goes beside the program; a
// failed fetch or write throws to the caller.
void DownloadHashList(const QString &programPath)
{
    const QByteArray text =
        fetch(UpdateBaseAddress() + QStringLiteral("hash.aspx?") + ProgramVersionText());
    writeFile(QFileInfo(programPath).absoluteDir().filePath(QStringLiteral("taliron.hash")), text);
}

// QFile::remove's result is ignored, so a missing ".delete" file is no error.
void RemoveReplacedProgram(const QString &programPath)
{
    QFile::remove(programPath + QStringLiteral(".delete"));
}
