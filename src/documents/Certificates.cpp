/*
 * Manages the two currency-control certificates, spd and svo. Each kind has a static
 * CertificateKindInfo naming its header, rows and notes tables, reference table, message subject
 * and heading, print form and row columns. Detail rows are read into maps keyed by lower-cased
 * column names and written back by deleting every detail of the certificate and reinserting them
 * in nrow order. Saving posts the header and details under one transaction. Sending checks the
 * header icon, builds a text message from the header, rows and notes, queues it in the outbox and
 * marks the reference queued, all in one transaction. Printing fills the DOCUMENT and ROWS pools
 * and adds the template sections in a fixed order.
 */
#include "documents/Certificates.h"

#include "data/Database.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"
#include "print/FieldFunctions.h"
#include "print/FishProcessor.h"
#include "print/PrintDocument.h"

#include <QDate>
#include <algorithm>
#include <memory>

namespace {

using Type = CertificateColumn::Type;

const QString kNewStatus = QStringLiteral("Новый");
const QString kCrLf = QStringLiteral("\r\n");

// The band and outer band default to empty strings.
CertificateColumn column(const char16_t *name, Type type, int length, const char16_t *caption,
                         const char16_t *band = u"", const char16_t *outerBand = u"")
{
    return {QString::fromUtf16(name),
            type,
            length,
            QString::fromUtf16(caption),
            QString::fromUtf16(band),
            QString::fromUtf16(outerBand)};
}

QList<CertificateColumn> spdRowColumns()
{
    // One outer band shared by the four amount columns of spd rows.
    const char16_t *const amountBand = u"сумма по подтверждающему документу";
    return {
        column(u"nrow", Type::Integer, 0, u"№"),
        column(u"docnumber", Type::Text, 50, u"номер", u"подтв.документ"),
        column(u"docdate", Type::Date, 0, u"дата", u"подтв.документ"),
        column(u"doccode", Type::Text, 4, u"код вида"),
        column(u"amountcurrency", Type::Text, 3, u"вал", u"в единицах вал документа", amountBand),
        column(u"amount", Type::Text, 50, u"сумма", u"в единицах вал документа", amountBand),
        column(u"contractcurrency", Type::Text, 3, u"вал", u"в единицах вал контракта", amountBand),
        column(u"contractamount", Type::Text, 50, u"сумма", u"в единицах вал контракта",
               amountBand),
        column(u"supplycode", Type::Text, 1, u"призн пост"),
        column(u"estmateddate", Type::Date, 0, u"ожид.срок репатриации ин.валюты"),
        column(u"countrycode", Type::Text, 3, u"код страны"),
        column(u"korr", Type::Text, 10, u"признак корректировки"),
    };
}

QList<CertificateColumn> svoRowColumns()
{
    return {
        column(u"nrow", Type::Integer, 0, u"№"),
        column(u"document", Type::Text, 50,
               u"уведомление, распоряжение, расчетный или иной документ"),
        column(u"opdate", Type::Date, 0, u"дата операции"),
        column(u"doccode", Type::Text, 4, u"код вида"),
        column(u"vocode", Type::Text, 5, u"код вида вал операции"),
        column(u"paycode", Type::Text, 1, u"признак плат"),
        column(u"amountcurrency", Type::Text, 3, u"код вал"),
        column(u"amount", Type::Money, 0, u"сумма"),
        column(u"contractcurrency", Type::Text, 3, u"код вал"),
        column(u"contractamount", Type::Money, 0, u"сумма"),
        column(u"ps", Type::Text, 24,
               u"уникальный номер контракта (кредитного договора) и (или) дата контракта "
               u"(договора)"),
        column(u"estmateddate", Type::Date, 0, u"ожид.срок"),
        column(u"avansretdate", Type::Date, 0, u"срок возврата аванса"),
    };
}

qint64 rowNumber(const CertificateDetail &detail)
{
    // A row without nrow reads as 0 and so sorts first.
    return detail.value(QStringLiteral("nrow")).toLongLong();
}

// The header row of a certificate; throws CertificateError when there is none.
std::unique_ptr<Query> openHeader(const CertificateKindInfo &info, qint64 id)
{
    auto header = OpenQuery(QStringLiteral("select * from ") + info.table +
                            QStringLiteral(" where id=") + IntToText(id));
    // A missing header throws with the kind code and the ID, for example "нет справки spd с ID 5".
    if (header->eof())
        throw CertificateError(QStringLiteral("нет справки %1 с ID %2").arg(info.code).arg(id));
    return header;
}

QString detailsSql(const QString &table, const QString &key, qint64 id)
{
    return QStringLiteral("select * from ") + table + QStringLiteral(" where ") + key +
           QLatin1Char('=') + IntToText(id);
}

void writeDetails(const QString &table, qint64 certificateId, const CertificateDetails &details)
{
    // Full replacement: every existing detail of the certificate is deleted first, so an empty
    // list leaves none.
    ExecSQL(QStringLiteral("delete from [") + table + QStringLiteral("] where docID=") +
            IntToText(certificateId));
    for (const CertificateDetail &detail : SortedByRowNumber(details)) {
        TableRecord row(table);
        for (auto it = detail.cbegin(); it != detail.cend(); ++it) {
            const QString name = it.key();
            // The id and docid keys (any case) and keys that are not columns of the table are
            // skipped; docID is then set from certificateId.
            if (name.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0 ||
                name.compare(QStringLiteral("docid"), Qt::CaseInsensitive) == 0 ||
                !row.hasColumn(name))
                continue;
            row.setValue(name, it.value());
        }
        row.setValue(QStringLiteral("docID"), certificateId);
        row.insert();
    }
}

void appendRecordLines(QString &message, const QString &open, const QString &close,
                       const QString &element, const QString &sql)
{
    // Open tag, one self-closing element per row carrying its attributes, then the close tag, each
    // line ending in CRLF; with no rows only the two tags appear.
    message += open + kCrLf;
    const auto rows = OpenQuery(sql);
    for (; !rows->eof(); rows->next())
        message += QLatin1Char('<') + element + QLatin1Char(' ') + RecordAttrs(*rows) +
                   QStringLiteral("/>") + kCrLf;
    message += close + kCrLf;
}

void fillPool(TDataPool &pool, const QString &sql)
{
    const auto query = OpenQuery(sql);
    FillPoolFromRecord(pool, *query);
}

} // namespace

const CertificateKindInfo &CertificateInfo(CertificateKind kind)
{
    static const CertificateKindInfo spd{
        CertificateKind::Spd,
        QStringLiteral("spd"),
        QStringLiteral("v138_spd"),
        QStringLiteral("v138_spdrows"),
        QStringLiteral("v138_spdnotes"),
        RefTabV138Spd,
        QStringLiteral("SUBJECT: V138.SPD"),
        QStringLiteral(":: СПРАВКА О ПОДТВЕРЖДАЮЩИХ ДОКУМЕНТАХ (V138)"),
        QStringLiteral("v138_spd"),
        QStringLiteral("Справка о подтверждающих документах"),
        QStringLiteral("244"),
        QStringLiteral("СПРАВКА О ПОДТВЕРЖДАЮЩИХ ДОКУМЕНТАХ"),
        spdRowColumns()};
    static const CertificateKindInfo svo{CertificateKind::Svo,
                                         QStringLiteral("svo"),
                                         QStringLiteral("v138_svo"),
                                         QStringLiteral("v138_svorows"),
                                         QStringLiteral("v138_svonotes"),
                                         RefTabV138Svo,
                                         QStringLiteral("SUBJECT: V138.SVO"),
                                         QStringLiteral(":: СПРАВКА О ВАЛЮТНЫХ ОПЕРАЦИЯХ (V138)"),
                                         QStringLiteral("v138_svo"),
                                         QStringLiteral("Справка о валютных операциях"),
                                         QStringLiteral("243"),
                                         QStringLiteral("СВЕДЕНИЯ О ВАЛЮТНЫХ ОПЕРАЦИЯХ"),
                                         svoRowColumns()};
    // Any kind other than Spd gives svo.
    return kind == CertificateKind::Spd ? spd : svo;
}

const QList<CertificateColumn> &CertificateNoteColumns()
{
    static const QList<CertificateColumn> notes{
        column(u"nrow", Type::Integer, 0, u"№"),
        column(u"note", Type::Text, 250, u"содержание"),
    };
    return notes;
}

bool ParseCertificateKind(const QString &text, CertificateKind &kind)
{
    for (const CertificateKind candidate : {CertificateKind::Spd, CertificateKind::Svo}) {
        // The code match ignores case, so "SPD" parses; on false, kind is left untouched.
        if (text.compare(CertificateInfo(candidate).code, Qt::CaseInsensitive) == 0) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

CertificateDetails LoadCertificateDetails(const QString &detailTable, qint64 certificateId)
{
    CertificateDetails details;
    const auto rows = OpenQuery(QStringLiteral("select * from [") + detailTable +
                                QStringLiteral("] where docID=") + IntToText(certificateId) +
                                QStringLiteral(" order by nrow"));
    for (; !rows->eof(); rows->next()) {
        CertificateDetail detail;
        for (int i = 0; i < rows->fieldCount(); ++i)
            detail.insert(rows->fieldDef(i).name.toLower(), rows->value(i));
        details.append(detail);
    }
    return details;
}

CertificateDetails SortedByRowNumber(CertificateDetails details)
{
    // The stable sort keeps the given order among rows with equal numbers.
    std::stable_sort(details.begin(), details.end(),
                     [](const CertificateDetail &a, const CertificateDetail &b) {
                         return rowNumber(a) < rowNumber(b);
                     });
    return details;
}

void WriteCertificateDetails(CertificateKind kind, qint64 certificateId,
                             const CertificateDetails &rows, const CertificateDetails &notes)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    DbTransaction transaction;
    writeDetails(info.rowsTable, certificateId, rows);
    writeDetails(info.notesTable, certificateId, notes);
    // Commit is reached only after both tables have been rewritten.
    transaction.commit();
}

qint64 SaveCertificate(CertificateKind kind, DataRecord &header, const CertificateDetails &rows,
                       const CertificateDetails &notes)
{
    // A failure rolls the header back with the rows: a new one stays new.
    DataRecordRestore restore(header);
    DbTransaction transaction;
    // post returns the header ID, new or existing, which keys the details.
    const qint64 id = header.post();
    WriteCertificateDetails(kind, id, rows, notes);
    transaction.commit();
    // The header's restore point is dropped only after the database commit has succeeded.
    restore.commit();
    return id;
}

void InitNewCertificate(CertificateKind kind, DataRecord &header)
{
    header.setValue(QStringLiteral("CLIENTNAME"), PoolValue(QStringLiteral("client.name")));
    header.setValue(QStringLiteral("TheDate"), QDate::currentDate());
    header.setValue(QStringLiteral("Status"), kNewStatus);
    // Only spd clears the two bank marks on a new certificate.
    if (kind == CertificateKind::Spd) {
        header.setValue(QStringLiteral("BANKRE1"), QString());
        header.setValue(QStringLiteral("BANKRE2"), QString());
    }
}

void ApplyCertificateCopyRules(DataRecord &header)
{
    header.setValue(QStringLiteral("Status"), kNewStatus);
    // The icon is cleared because SendCertificate refuses a certificate whose ICONNAME is not
    // blank; clearing it lets the copy be sent.
    header.clear(QStringLiteral("IconName"));
    header.clear(QStringLiteral("Color"));
    header.setValue(QStringLiteral("BANKRE1"), QString());
    header.setValue(QStringLiteral("BANKRE2"), QString());
}

qint64 CopyCertificate(CertificateKind kind, qint64 certificateId)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    // Called only to throw CertificateError when the source is missing; the query is discarded.
    openHeader(info, certificateId);
    DataRecord header(QStringLiteral("SELECT * FROM ") + info.table +
                      QStringLiteral(" WHERE ID=:ID"));
    header.open(0);
    header.append();
    // CopyRecordColumns copies the source row's columns into the appended record.
    CopyRecordColumns(header, certificateId);
    ApplyCertificateCopyRules(header);
    // The source's rows and notes are saved under the copy's new ID, which is returned.
    return SaveCertificate(kind, header, LoadCertificateDetails(info.rowsTable, certificateId),
                           LoadCertificateDetails(info.notesTable, certificateId));
}

QString CertificateMessage(CertificateKind kind, qint64 certificateId)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    const auto header = openHeader(info, certificateId);
    const QString id = IntToText(certificateId);
    QString message;
    // Message head: a marker line, the subject, a blank line, the heading, a blank line, the
    // record opening, then the header's attributes, each line ending in CRLF.
    for (const QString &line :
         {QStringLiteral("YZYZ"), info.subject, QString(), info.heading, QString(),
          QStringLiteral("<data><record id=\"") + id + QStringLiteral("\" >"),
          QStringLiteral("<rec ") + RecordAttrs(*header) + QStringLiteral(" />")})
        message += line + kCrLf;
    appendRecordLines(message, QStringLiteral("<rows>"), QStringLiteral("</rows>"),
                      QStringLiteral("row"),
                      detailsSql(info.rowsTable, QStringLiteral("docID"), certificateId));
    appendRecordLines(message, QStringLiteral("<notes>"), QStringLiteral("</notes>"),
                      QStringLiteral("note"),
                      detailsSql(info.notesTable, QStringLiteral("docID"), certificateId));
    for (const QString &line :
         {QStringLiteral("</record></data>"), QString(), QStringLiteral("NNNN")})
        message += line + kCrLf;
    return message;
}

CertificateSendResult SendCertificate(CertificateKind kind, qint64 certificateId)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    CertificateSendResult result;
    // ID 0 means the certificate was never saved; queued stays false.
    if (certificateId == 0) {
        result.reason = QStringLiteral("справка не записана");
        return result;
    }
    // The transaction spans the icon check and the queuing; the early returns leave without
    // committing.
    DbTransaction transaction;
    const auto header = OpenQuery(QStringLiteral("SELECT ICONNAME FROM ") + info.table +
                                  QStringLiteral(" WHERE ID=") + IntToText(certificateId));
    if (header->eof()) {
        result.reason = QStringLiteral("нет такой справки");
        return result;
    }
    const QString icon = header->field(0).asString().trimmed();
    // Any non-blank icon, for example "OK", blocks a second send.
    if (!icon.isEmpty()) {
        result.reason =
            QStringLiteral("справка уже отправляется или обработана (") + icon + QLatin1Char(')');
        return result;
    }
    const QString reference = DocumentReference(certificateId, info.refTab);
    const QString message = CertificateMessage(kind, certificateId);
    result.outBoxId =
        AddOutBoxMessage(0, 0, reference, message, info.outBoxType, 0, info.outBoxTitle);
    // Status and reference state are both moved to queued in the same transaction as the outbox
    // message.
    SetStatusByReference(reference, DocStatus::Queued(), DocStatus::QueuedColor, QString());
    SetReferenceState(reference, RefStateQueued);
    transaction.commit();
    result.queued = true;
    return result;
}

QString CertificateStampSection(const QString &bankMark1, const QString &bankMark2)
{
    // No first mark means no stamp section; the first mark alone gives stamp.1; both marks give
    // stamp.2.
    if (bankMark1.trimmed().isEmpty())
        return QString();
    return bankMark2.trimmed().isEmpty() ? QStringLiteral("stamp.1") : QStringLiteral("stamp.2");
}

void PrintCertificate(CertificateKind kind, qint64 certificateId, QPagedPaintDevice &device)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    const auto header = openHeader(info, certificateId);

    TFishProcessor processor;
    processor.OnReturnField = ReturnFieldValue;
    const QByteArray form = LoadPrintTemplate(info.printForm);
    // An empty template stops printing with PrintFormError before any section is added.
    if (form.isEmpty())
        throw PrintFormError(
            QStringLiteral("the installation has no printed form \"%1\"").arg(info.printForm));
    processor.LoadFromBytes(form);

    // Named pools the template reads fields from: DOCUMENT holds the header, and ROWS holds one
    // detail row at a time.
    ScopedPool document(std::make_unique<TDataPool>(QStringLiteral("DOCUMENT")));
    ScopedPool rows(std::make_unique<TDataPool>(QStringLiteral("ROWS")));
    FillPoolFromRecord(*document.pool(), *header);

    const auto addDetails = [&](const QString &table, const QString &section) {
        const auto details = OpenQuery(detailsSql(table, QStringLiteral("docID"), certificateId));
        for (; !details->eof(); details->next()) {
            // For each detail, ROWS is cleared and refilled with that single row (selected by its
            // id) before its section is added.
            rows.pool()->Clear();
            fillPool(*rows.pool(), detailsSql(table, QStringLiteral("id"),
                                              details->field(QStringLiteral("id")).asInteger()));
            processor.AddSection(section);
        }
    };
    // Section order: body.1, one row section per row, body.2, one note section per note, body.3,
    // then the optional stamp.
    processor.AddSection(QStringLiteral("body.1"));
    addDetails(info.rowsTable, QStringLiteral("row"));
    processor.AddSection(QStringLiteral("body.2"));
    addDetails(info.notesTable, QStringLiteral("note"));
    processor.AddSection(QStringLiteral("body.3"));
    const QString stamp =
        CertificateStampSection(header->field(QStringLiteral("BANKRE1")).asString(),
                                header->field(QStringLiteral("BANKRE2")).asString());
    if (!stamp.isEmpty())
        processor.AddSection(stamp);
    processor.Print(device);
}

bool IsAmountTextColumn(const CertificateColumn &column)
{
    // For example, spd's amount and contractamount are Text and qualify, while svo's are Money and
    // do not.
    return column.type == CertificateColumn::Type::Text &&
           column.name.endsWith(QStringLiteral("amount"), Qt::CaseInsensitive);
}
