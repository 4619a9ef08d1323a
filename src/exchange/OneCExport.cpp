/*
 * Builds the 1C export text from the "1C.EXPORT" template in the Templates table and writes it to
 * a file. The head is filled once while the "1C" pool is in scope. The body is then filled once
 * per document while that document's row of v_DocumentsData is also in scope, and the tail comes
 * last. Documents are fetched in batches, and their bodies follow the order of the caller's list.
 */
#include "exchange/OneCExport.h"

#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/TextTemplate.h"

#include <QDateTime>
#include <QHash>

namespace {

const QString kBodyBegin = QStringLiteral("---DOCUMENT.BODY.BEGIN---");
const QString kBodyEnd = QStringLiteral("---DOCUMENT.BODY.END---");

QString fill(const QStringList &lines)
{
    // Each part is filled from whatever DataPools() returns at the call. The head therefore sees
    // only the "1C" pool, and each body also sees the document pool created just before it.
    return FillTextTemplate(lines, DataPools(), TemplateRightLimitWide, TemplateValues::Plain);
}

// Documents read with one statement each: the view is costly to prepare.
constexpr qsizetype DocumentsPerQuery = 500;

QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint64 id : ids)
        texts.append(IntToText(id));
    // For the ids {5, 12} this gives "5,12", the list placed inside the IN clause.
    return texts.join(QLatin1Char(','));
}

} // namespace

QString BuildOneCExport(const QString &accountNumber, const QList<qint64> &documentIds)
{
    QStringList lines = TemplateLines(
        ScalarText(QStringLiteral("SELECT [Template] FROM [Templates] WHERE [SID]=\"1C.EXPORT\"")));
    // Trimming lets a marker with blanks around it still match, but every other template line also
    // loses its leading and trailing blanks.
    for (QString &line : lines)
        line = line.trimmed();
    const qsizetype begin = lines.indexOf(kBodyBegin);
    const qsizetype end = lines.indexOf(kBodyEnd);
    if (begin < 0 || end < 0)
        return {};

    auto pool = std::make_unique<TDataPool>(QStringLiteral("1C"));
    const QDateTime now = QDateTime::currentDateTime();
    pool->SetValue(QStringLiteral("@Account"), DataValue(accountNumber));
    pool->SetValue(QStringLiteral("@Date"), DataValue::date(now.date()));
    pool->SetValue(QStringLiteral("@Time"), DataValue::date(now));
    const ScopedPool exportPool(std::move(pool));

    // A body marker above the head marker leaves an empty body.
    const QStringList body = end > begin ? lines.mid(begin + 1, end - begin - 1) : QStringList();
    QString result = fill(lines.mid(0, qMin(begin, end)));
    // Each document's row as its own pool, in the order given.
    for (qsizetype first = 0; first < documentIds.size(); first += DocumentsPerQuery) {
        const QList<qint64> chunk = documentIds.mid(first, DocumentsPerQuery);
        Query rows(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID] IN (") +
                       idList(chunk) + QLatin1Char(')'),
                   QStringLiteral("v_DocumentsData"));
        rows.open();
        const int idColumn = rows.fieldIndex(QStringLiteral("Documents.ID"));
        QHash<qint64, int> rowOf;
        // Mapping each id to its row number lets the bodies follow the caller's order rather than
        // the query's order. If an id appears more than once, the last row read for it is kept.
        for (; !rows.eof(); rows.next())
            rowOf.insert(rows.field(idColumn).asInteger(), rows.recNo());
        for (const qint64 id : chunk) {
            const auto row = rowOf.constFind(id);
            // One missing document aborts the whole export. Because the file is written only after
            // the text is built, nothing reaches it.
            if (row == rowOf.cend())
                throw ExchangeFileError(QStringLiteral("Документ %1 не найден.").arg(id));
            rows.moveTo(*row);
            const ScopedPool document(PoolFromDataSet(rows));
            result += fill(body);
        }
    }
    result += fill(lines.mid(qMax(begin, end) + 1));
    return result;
}

void ExportOneCFile(const QString &path, qint64 accountId, const QList<qint64> &documentIds)
{
    WriteExchangeFile(
        path, EncodeExchangeText(BuildOneCExport(AccountDesignation(accountId), documentIds)));
}
