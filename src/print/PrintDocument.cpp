#include "print/PrintDocument.h"

#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "print/FieldFunctions.h"
#include "print/FishProcessor.h"

namespace {

const QString kDocumentPool = QStringLiteral("DOCUMENT");
const QString kListForm = QStringLiteral("{0011-000B-0000-0000}");

void LoadForm(TFishProcessor &processor, const QString &name)
{
    const QByteArray form = LoadPrintTemplate(name);
    if (form.isEmpty())
        throw PrintFormError(
            QStringLiteral("the installation has no printed form \"%1\"").arg(name));
    processor.LoadFromBytes(form);
    if (processor.Sections().empty())
        throw PrintFormError(
            QStringLiteral("the printed form \"%1\" is not a print template").arg(name));
}

void FillFromQuery(TDataPool &pool, const QString &sql)
{
    const auto query = OpenQuery(sql);
    FillPoolFromRecord(pool, *query);
}

// The date the bank executed the document: its comply date, else the newest
// "OK" event of its history (the reply's date, or the date written in a
// "Проведено банком dd.mm.yyyy" status).
QDate ComplyDate(qint64 documentId, const QString &complyText)
{
    const QDate comply = ParseDate(complyText.trimmed());
    if (comply.isValid())
        return comply;
    const auto events =
        OpenQuery(QStringLiteral("select * from docevents where documentID=") +
                  IntToText(documentId) + QStringLiteral(" and iconname='OK' order by id desc"));
    if (events->eof())
        return {};
    const Field messageDate = events->field(QStringLiteral("MessageDate"));
    if (!messageDate.isNull() && messageDate.asDateTime().isValid())
        return messageDate.asDateTime().date();
    const QString status = events->field(QStringLiteral("Status")).asString();
    const QString executed = QStringLiteral("Проведено банком ");
    if (status.startsWith(executed))
        return ParseDateDMY(status.mid(17, 10));
    return {};
}

} // namespace

QString DocumentFormName(int docClass)
{
    return QStringLiteral("%1").arg(docClass, 3, 10, QLatin1Char('0'));
}

void PrintDocument(qint64 documentId, QPagedPaintDevice &device)
{
    const auto document =
        OpenQuery(QStringLiteral("select * from documents where id=") + IntToText(documentId));
    if (document->eof())
        throw PrintFormError(QStringLiteral("there is no document with ID %1").arg(documentId));

    TFishProcessor processor;
    processor.OnReturnField = ReturnFieldValue;
    LoadForm(processor,
             DocumentFormName(int(document->field(QStringLiteral("DocClass")).asInteger())));

    const QDate receiveDate =
        ParseDate(document->field(QStringLiteral("receivedate")).asString().trimmed());
    const QDate complyDate =
        ComplyDate(documentId, document->field(QStringLiteral("complydate")).asString());
    const QString event = document->field(QStringLiteral("ev")).asString();
    const Field eventDate = document->field(QStringLiteral("evdate"));

    ScopedPool scoped(std::make_unique<TDataPool>(kDocumentPool));
    TDataPool &pool = *scoped.pool();
    FillFromQuery(pool, QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [@ID]=") +
                            IntToText(documentId));
    for (const char16_t *name : {u"PE.ComplyDate", u"PE.ReceiveDate", u"EventDate.1", u"Event.1"})
        pool.SetValue(QString::fromUtf16(name), DataValue(QString()));
    if (complyDate.isValid())
        pool.SetValue(QStringLiteral("PE.ComplyDate"), DataValue::date(complyDate));
    if (receiveDate.isValid())
        pool.SetValue(QStringLiteral("PE.ReceiveDate"), DataValue::date(receiveDate));

    bool stamp = true;
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    if (!event.isEmpty()) {
        const QDateTime when = eventDate.isNull() ? QDateTime() : eventDate.asDateTime();
        pool.SetValue(QStringLiteral("EventDate.1"),
                      DataValue(when.isValid() ? when.toString(dateFormat) : QString()));
        pool.SetValue(QStringLiteral("Event.1"), DataValue(event));
    } else if (complyDate.isValid()) {
        pool.SetValue(QStringLiteral("EventDate.1"), DataValue(complyDate.toString(dateFormat)));
        pool.SetValue(QStringLiteral("Event.1"), DataValue(QStringLiteral("Проведено банком")));
    } else {
        stamp = false;
    }

    processor.AddSection(QStringLiteral("Document.1"));
    processor.AddSection(stamp ? QStringLiteral("Document.Stamp.1")
                               : QStringLiteral("Document.NoStamp"));
    processor.Print(device);
}

void PrintDocumentList(const DocumentListPrint &list, QPagedPaintDevice &device)
{
    TFishProcessor processor;
    processor.OnReturnField = ReturnFieldValue;
    LoadForm(processor, kListForm);

    auto period = std::make_unique<TDataPool>(QStringLiteral("P1"));
    period->SetValue(QStringLiteral("DateBeg"), DataValue::date(list.dateBegin));
    period->SetValue(QStringLiteral("DateEnd"), DataValue::date(list.dateEnd));
    period->SetValue(QStringLiteral("Account"), DataValue(AccountDesignation(list.accountId)));
    ScopedPool periodPool(std::move(period));
    ScopedPool documentPool(std::make_unique<TDataPool>(kDocumentPool));

    // Each row is drawn as it is read, so the memory does not grow with the
    // list; its statement is compiled once for all of them.
    processor.BeginPrint(device);
    processor.AddSection(QStringLiteral("Header"));
    Query row(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID]=:id"));
    row.setKeepPrepared(true);
    for (const qint64 id : list.documentIds) {
        documentPool.pool()->Clear();
        row.bind(QStringLiteral("id"), id);
        row.open();
        FillPoolFromRecord(*documentPool.pool(), row);
        processor.AddSection(QStringLiteral("Body"));
    }
    // The totals under the list: how many documents, what came in, what went out.
    QStringList ids;
    for (const qint64 id : list.documentIds)
        ids.append(IntToText(id));
    const auto sumOf = [&ids](const QString &sign) {
        if (ids.isEmpty())
            return 0.0;
        const auto sum = OpenQuery(QStringLiteral("SELECT SUM([Amount]) FROM [Documents] WHERE [ID] "
                                                  "IN (") +
                                   ids.join(QLatin1Char(',')) + QStringLiteral(") AND [Sign]") +
                                   sign);
        return sum->eof() ? 0.0 : sum->field(0).asFloat();
    };
    TDataPool &totals = *periodPool.pool();
    totals.SetValue(QStringLiteral("Count"), DataValue::integer(list.documentIds.size()));
    totals.SetValue(QStringLiteral("TotalIn"), DataValue::money(sumOf(QStringLiteral(">0"))));
    totals.SetValue(QStringLiteral("TotalOut"), DataValue::money(sumOf(QStringLiteral("<0"))));
    processor.AddSection(QStringLiteral("Footer"));
    processor.EndPrint();
}
