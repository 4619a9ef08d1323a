#include "directory/ed807.h"

#include "data/Database.h"
#include "data/ProgramConfig.h"
#include "data/Query.h"
#include "exchange/TransportService.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <quazip.h>
#include <quazipfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kProgressEvery = 20;
const QString kEd807Namespace = QStringLiteral("urn:cbr-ru:ed:v2.0");

// Reads at most a number of bytes from another device and then reports the
// end, so a file or archive member of blanks cannot fill the memory.
class CappedDevice : public QIODevice
{
public:
    CappedDevice(QIODevice &inner, qint64 cap) : m_inner(inner), m_cap(cap)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool exceeded() const { return m_exceeded; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_read >= m_cap) {
            char probe;
            if (m_inner.read(&probe, 1) > 0)
                m_exceeded = true;
            return -1;
        }
        const qint64 n = m_inner.read(data, qMin(maxSize, m_cap - m_read));
        if (n > 0)
            m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_inner;
    qint64 m_cap;
    qint64 m_read = 0;
    bool m_exceeded = false;
};

[[noreturn]] void throwTooLarge(const QString &source)
{
    throw DirectoryError(
        QStringLiteral("Файл справочника банков %1 больше %2 МБ: это не справочник ЦБ РФ")
            .arg(source)
            .arg(kDirectoryMaxBytes / (1024 * 1024)));
}

bool isBic(const QString &bic)
{
    if (bic.size() != 9)
        return false;
    for (const QChar c : bic) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The directory is read by libxml2's streaming (SAX) parser: it reads the
// file at the pace of the library's own tools, about twice as fast as Qt's
// stream reader, which was most of the import's time. The callbacks only
// gather the entries; they are checked and handed over between the chunks
// fed to the parser, as nothing may be thrown through the C library.
struct PendingEntry
{
    BankEntry entry;
    int position = 0; // 1-based among the root's child elements
    qint64 line = 0;
};

struct Ed807Reader
{
    int depth = 0;
    bool rootEnded = false;
    QString wrongRoot; // the qualified name of a root other than ED807
    int position = 0;
    bool participantSeen = false;
    PendingEntry current;
    std::vector<PendingEntry> pending;
};

QString utf8(const xmlChar *begin, const xmlChar *end)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(begin), end - begin);
}

QString utf8(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

bool named(const xmlChar *name, const char *wanted)
{
    return name && std::strcmp(reinterpret_cast<const char *>(name), wanted) == 0;
}

// The value of the attribute of that name without a prefix; empty when absent.
// libxml2 hands each attribute as five pointers: name, prefix, namespace,
// value start and end. As entities are not substituted (none is loaded from
// outside), every '&' of a value comes written as "&#38;".
QString attribute(int count, const xmlChar **attributes, const char *name)
{
    for (int i = 0; i < count; ++i) {
        const xmlChar **a = attributes + 5 * i;
        if (a[1] || !named(a[0], name))
            continue;
        QString value = utf8(a[3], a[4]);
        if (std::memchr(a[3], '&', size_t(a[4] - a[3])))
            value.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
        return value;
    }
    return QString();
}

void startElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                  const xmlChar *uri, int, const xmlChar **, int attributeCount, int,
                  const xmlChar **attributes)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    Ed807Reader &r = *static_cast<Ed807Reader *>(parser->_private);
    const int depth = r.depth++;
    if (depth == 0) {
        if (!named(localName, "ED807") || utf8(uri) != kEd807Namespace) {
            r.wrongRoot =
                prefix ? utf8(prefix) + QLatin1Char(':') + utf8(localName) : utf8(localName);
            xmlStopParser(parser);
        }
    } else if (depth == 1) {
        r.current = PendingEntry();
        r.current.position = ++r.position;
        r.current.line = xmlSAX2GetLineNumber(parser);
        r.current.entry.bic = attribute(attributeCount, attributes, "BIC");
        r.participantSeen = false;
    } else if (depth == 2 && named(localName, "ParticipantInfo") && !r.participantSeen) {
        r.participantSeen = true;
        BankEntry &entry = r.current.entry;
        entry.name = attribute(attributeCount, attributes, "NameP");
        entry.region = attribute(attributeCount, attributes, "Rgn");
        entry.city = attribute(attributeCount, attributes, "Nnp");
        entry.address = attribute(attributeCount, attributes, "Adr");
    } else if (depth == 2 && named(localName, "Accounts")) {
        if (attribute(attributeCount, attributes, "RegulationAccountType") == u"CRSA")
            r.current.entry.corrAcc = attribute(attributeCount, attributes, "Account");
    }
}

void endElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    Ed807Reader &r = *static_cast<Ed807Reader *>(parser->_private);
    const int depth = --r.depth;
    if (depth == 1) {
        r.pending.push_back(std::move(r.current));
    } else if (depth == 0) {
        // Reading ends with the root element; whatever follows it is not read.
        r.rootEnded = true;
        xmlStopParser(parser);
    }
}

// The parser's messages are read from its context, not printed.
void quietError(void *, xmlErrorPtr)
{
}

[[noreturn]] void throwXmlError(xmlParserCtxtPtr parser, const QString &source)
{
    const xmlError *error = xmlCtxtGetLastError(parser);
    const QString text = error && error->message
                             ? utf8(reinterpret_cast<const xmlChar *>(error->message)).trimmed()
                             : QStringLiteral("Premature end of document");
    throw DirectoryError(
        QStringLiteral("Файл справочника банков %1 не прочитан: %2 (строка %3)")
            .arg(source, text)
            .arg(error && error->line > 0 ? error->line : xmlSAX2GetLineNumber(parser)));
}

bool isZipFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DirectoryError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    return file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

// The directory file inside an archive: the member named like
// "yyyymmdd_ED807_full.xml", else the first *.xml member; empty when none.
QString directoryMember(const QStringList &members)
{
    static const QRegularExpression dated(QStringLiteral("^\\d{8}_ED807_full\\.xml$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString firstXml;
    for (const QString &member : members) {
        const QString name = QFileInfo(member).fileName();
        if (dated.match(name).hasMatch())
            return member;
        if (firstXml.isEmpty() && name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
            firstXml = member;
    }
    return firstXml;
}

QString zipErrorText(const QString &archive, int code)
{
    return QStringLiteral("Архив %1 повреждён (код ошибки ZIP %2)").arg(archive).arg(code);
}

// Writes the entries a reader hands over into BNKSEEK, replacing what was
// there, in one transaction that commits only when the reader finished and
// gave at least one bank.
int replaceDirectory(const QString &source,
                     const std::function<int(const std::function<void(const BankEntry &)> &)> &read)
{
    Database &database = Database::current();
    DbTransaction transaction(database);
    Query(database, QStringLiteral("DELETE FROM BNKSEEK")).exec();
    Query insert(database, QStringLiteral("INSERT INTO BNKSEEK "
                                          "(VKEY,BIC,NAME,REGION,CITY,ADDRESS,CORRACC) VALUES "
                                          "(:vkey,:bic,:name,:region,:city,:address,:corracc)"));
    insert.setJetDialect(false);
    insert.setKeepPrepared(true);
    const int banks = read([&insert](const BankEntry &entry) {
        insert.bind(QStringLiteral("vkey"), entry.vkey);
        insert.bind(QStringLiteral("bic"), entry.bic);
        insert.bind(QStringLiteral("name"), entry.name);
        insert.bind(QStringLiteral("region"), entry.region);
        insert.bind(QStringLiteral("city"), entry.city);
        insert.bind(QStringLiteral("address"), entry.address);
        insert.bind(QStringLiteral("corracc"), entry.corrAcc);
        insert.exec();
    });
    if (banks == 0)
        throw DirectoryError(
            QStringLiteral("В файле %1 нет ни одной записи справочника банков (элемента с БИК)")
                .arg(source));
    transaction.commit();
    return banks;
}

int importArchive(const QString &path, DirectoryProgress *progress)
{
    const QString archiveName = QFileInfo(path).fileName();
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw DirectoryError(zipErrorText(archiveName, zip.getZipError()));
    const QString member = directoryMember(zip.getFileNameList());
    if (member.isEmpty())
        throw DirectoryError(
            QStringLiteral("В архиве %1 нет файла справочника банков (*.xml)").arg(archiveName));
    if (!zip.setCurrentFile(member))
        throw DirectoryError(zipErrorText(archiveName, zip.getZipError()));
    const QString source = archiveName + QLatin1Char('/') + member;
    QuaZipFileInfo64 info;
    if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(kDirectoryMaxBytes))
        throwTooLarge(source);
    if (progress)
        progress->stage(QStringLiteral("Обновление справочника банков ") +
                        QFileInfo(member).fileName());
    return replaceDirectory(source, [&](const auto &sink) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            throw DirectoryError(zipErrorText(archiveName, file.getZipError()));
        const int banks = ReadEd807(file, source, sink, progress);
        // The member's checksum is compared when it is closed.
        file.close();
        if (file.getZipError() != UNZ_OK)
            throw DirectoryError(zipErrorText(archiveName, file.getZipError()));
        return banks;
    });
}

int importXml(const QString &path, DirectoryProgress *progress)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DirectoryError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    if (progress)
        progress->stage(QStringLiteral("Обновление справочника банков ") + name);
    return replaceDirectory(
        name, [&](const auto &sink) { return ReadEd807(file, name, sink, progress); });
}

// Extracts the one member of the archive named like the day's directory
// file (compared without regard to case, any folder part of its name
// dropped, so it cannot land outside the folder) into the folder under that
// name; no other member is read. A member larger than the directory's cap is
// refused, by its header before anything is written and by the bytes
// written. Returns the path written, empty when the archive has no such member.
QString extractMember(const QString &archivePath, const QString &memberName, const QDir &folder)
{
    const QString archiveName = QFileInfo(archivePath).fileName();
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        throw DirectoryError(zipErrorText(archiveName, zip.getZipError()));
    QString found;
    for (const QString &member : zip.getFileNameList()) {
        if (QFileInfo(member).fileName().compare(memberName, Qt::CaseInsensitive) == 0) {
            found = member;
            break;
        }
    }
    if (found.isEmpty())
        return QString();
    const QString source = archiveName + QLatin1Char('/') + memberName;
    if (!zip.setCurrentFile(found))
        throw DirectoryError(zipErrorText(archiveName, zip.getZipError()));
    QuaZipFileInfo64 info;
    if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(kDirectoryMaxBytes))
        throwTooLarge(source);
    QuaZipFile member(&zip);
    if (!member.open(QIODevice::ReadOnly))
        throw DirectoryError(zipErrorText(archiveName, member.getZipError()));
    QSaveFile out(folder.filePath(memberName));
    if (!out.open(QIODevice::WriteOnly))
        throw DirectoryError(QStringLiteral("Не удалось записать файл %1: %2")
                                 .arg(out.fileName(), out.errorString()));
    char buffer[64 * 1024];
    qint64 total = 0;
    for (qint64 n; (n = member.read(buffer, sizeof buffer)) > 0;) {
        total += n;
        if (total > kDirectoryMaxBytes)
            throwTooLarge(source);
        out.write(buffer, n);
    }
    member.close();
    if (member.getZipError() != UNZ_OK)
        throw DirectoryError(zipErrorText(archiveName, member.getZipError()));
    if (!out.commit())
        throw DirectoryError(QStringLiteral("Не удалось записать файл %1: %2")
                                 .arg(out.fileName(), out.errorString()));
    return out.fileName();
}

// Moves a file into the folder, replacing a file of that name.
void moveInto(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DirectoryError(QStringLiteral("Не удалось записать файл %1").arg(to));
}

} // namespace

int ReadEd807(QIODevice &device, const QString &source,
              const std::function<void(const BankEntry &)> &sink, DirectoryProgress *progress)
{
    CappedDevice capped(device, kDirectoryMaxBytes);
    xmlSAXHandler handlers{};
    handlers.initialized = XML_SAX2_MAGIC;
    handlers.startElementNs = startElement;
    handlers.endElementNs = endElement;
    handlers.serror = quietError;
    const QByteArray name = source.toUtf8();
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(
        xmlCreatePushParserCtxt(&handlers, nullptr, nullptr, 0, name.constData()),
        xmlFreeParserCtxt);
    if (!parser)
        throw DirectoryError(
            QStringLiteral("Файл справочника банков %1 не прочитан: нет памяти").arg(source));
    // No network, no external entities or DTD: the file is read as it stands.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    Ed807Reader reader;
    parser->_private = &reader;

    const QLocale locale;
    std::vector<char> buffer(256 * 1024);
    int handed = 0;
    for (;;) {
        const qint64 n = capped.read(buffer.data(), qint64(buffer.size()));
        const bool last = n <= 0;
        xmlParseChunk(parser.get(), last ? nullptr : buffer.data(), last ? 0 : int(n), last);
        if (!reader.wrongRoot.isEmpty())
            throw DirectoryError(
                QStringLiteral("Файл %1 не является справочником банков ЦБ РФ: корневой элемент "
                               "%2 вместо ED807 (%3)")
                    .arg(source, reader.wrongRoot, kEd807Namespace));
        for (PendingEntry &p : reader.pending) {
            BankEntry &entry = p.entry;
            if (!entry.bic.isEmpty()) {
                if (!isBic(entry.bic))
                    throw DirectoryError(
                        QStringLiteral("Файл справочника банков %1 не прочитан: БИК \u00ab%2\u00bb "
                                       "не из девяти цифр (строка %3)")
                            .arg(source, entry.bic.left(40))
                            .arg(p.line));
                entry.vkey = QString::number(p.position);
                entry.city = locale.toUpper(entry.city);
                sink(entry);
                ++handed;
            }
            if (progress && p.position % kProgressEvery == 0) {
                progress->entriesRead(p.position);
                // Safe to stop: the rows go in one transaction, rolled back when
                // this leaves, so the directory stays as it was.
                if (progress->cancelled())
                    throw DirectoryError(QStringLiteral("Загрузка справочника банков остановлена"));
            }
        }
        reader.pending.clear();
        if (reader.rootEnded)
            return handed;
        if (!parser->wellFormed || last) {
            if (capped.exceeded())
                throwTooLarge(source);
            throwXmlError(parser.get(), source);
        }
    }
}

void ClearDirectory()
{
    ExecSQL(QStringLiteral("DELETE FROM [BNKSEEK]"));
}

int ImportDirectoryFile(const QString &path, DirectoryProgress *progress)
{
    return isZipFile(path) ? importArchive(path, progress) : importXml(path, progress);
}

QString DirectoryArchiveName(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("ED01OSBR.zip");
}

QString DirectoryXmlName(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_ED807_full.xml");
}

QString DirectoryDownloadLocation()
{
    return ProgramConfigValue(QStringLiteral("directory.location"), "TALIRON_DIRECTORY_LOCATION",
                              QStringLiteral("https://www.cbr.ru/vfs/mcirabis/biknew/"));
}

DirectoryDownload DownloadAndImportDirectory(const QString &folder, const QString &location,
                                             const QDate &today, DirectoryProgress *progress)
{
    if (progress)
        progress->stage(QStringLiteral("Загрузка справочника банков..."));
    const QDir dir(folder);
    QString base = location;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Unpacked beside the folder's files, so nothing of the archive lands on
    // them; only the archive and the directory file are moved in at the end.
    QDir().mkpath(folder);
    QTemporaryDir work(dir.filePath(QStringLiteral(".directory-XXXXXX")));
    if (!work.isValid())
        throw DirectoryError(QStringLiteral("Не удалось создать временную папку в %1").arg(folder));
    const QDir unpack(work.path());

    TransportLimits limits = TransportLimits::forDownload();
    const QDeadlineTimer deadline(limits.totalMs);
    if (progress)
        limits.cancelled = [progress] { return progress->cancelled(); };
    QString lastFailure;
    for (int back = 0; back < kDirectoryDownloadDays; ++back) {
        const QDate day = today.addDays(-back);
        const QString archivePath = dir.filePath(DirectoryArchiveName(day));
        if (deadline.hasExpired())
            throw DirectoryError(
                QStringLiteral("Справочник банков не загружен за %1 с (последний ответ: %2)")
                    .arg(limits.totalMs / 1000)
                    .arg(lastFailure));
        limits.totalMs = int(qMax<qint64>(1, deadline.remainingTime()));
        QByteArray archive;
        try {
            archive = FetchUrl(QUrl(base + DirectoryArchiveName(day)), limits);
        } catch (const TransportCancelled &) {
            throw DirectoryError(QStringLiteral("Загрузка справочника банков остановлена"));
        } catch (const TransportError &e) {
            // No archive for that day (not yet published, or a holiday):
            // nothing of it stays behind, and the day before is tried.
            QFile::remove(archivePath);
            lastFailure = e.message();
            continue;
        }
        const QString unpackedArchive = unpack.filePath(DirectoryArchiveName(day));
        QSaveFile out(unpackedArchive);
        if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size() ||
            !out.commit())
            throw DirectoryError(QStringLiteral("Не удалось записать файл %1: %2")
                                     .arg(unpackedArchive, out.errorString()));
        const QString xmlName = DirectoryXmlName(day);
        const QString unpackedXml = extractMember(unpackedArchive, xmlName, unpack);
        if (unpackedXml.isEmpty())
            throw DirectoryError(
                QStringLiteral("В архиве %1 нет файла %2").arg(DirectoryArchiveName(day), xmlName));
        DirectoryDownload result;
        result.date = day;
        result.banks = ImportDirectoryFile(unpackedXml, progress);
        result.xmlPath = dir.filePath(xmlName);
        moveInto(unpackedArchive, archivePath);
        moveInto(unpackedXml, result.xmlPath);
        return result;
    }
    throw DirectoryError(
        QStringLiteral("Справочник банков не найден по адресу %1 ни за один из последних %2 "
                       "дней (последний ответ: %3)")
            .arg(base)
            .arg(kDirectoryDownloadDays)
            .arg(lastFailure));
}

QString CleanBankSearchText(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            continue;
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            cleaned.append(QChar(c.unicode() - 'a' + 'A'));
        else
            cleaned.append(c);
    }
    return cleaned;
}

QString BankSearchSql(BankSearchMode mode, const QString &cleanedText)
{
    const QString column =
        mode == BankSearchMode::Bic ? QStringLiteral("BIC") : QStringLiteral("Name");
    return QStringLiteral("SELECT * FROM [v_bnkseek] WHERE [") + column +
           QStringLiteral("] LIKE \"*") + cleanedText + QStringLiteral("*\"");
}

QList<BankRow> FindBanks(BankSearchMode mode, const QString &text)
{
    const auto query = OpenQuery(BankSearchSql(mode, CleanBankSearchText(text)));
    QList<BankRow> rows;
    rows.reserve(query->recordCount());
    for (query->first(); !query->eof(); query->next())
        rows.append({query->value(QStringLiteral("BIC")).toString(),
                     query->value(QStringLiteral("NAME")).toString(),
                     query->value(QStringLiteral("CITY")).toString(),
                     query->value(QStringLiteral("CORRACC")).toString()});
    return rows;
}
