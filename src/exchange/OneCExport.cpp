#include "exchange/OneCExport.h"

#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/TextTemplate.h"

#include <QDateTime>

namespace {

const QString kBodyBegin = QStringLiteral("---DOCUMENT.BODY.BEGIN---");
const QString kBodyEnd = QStringLiteral("---DOCUMENT.BODY.END---");

QString fill(const QStringList &lines)
{
    return FillTextTemplate(lines, DataPools(), TemplateRightLimitWide, TemplateValues::Plain);
}

void checkDocumentsExist(const QList<qint64> &documentIds)
{
    for (const qint64 id : documentIds)
        if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [ID]=") +
                      IntToText(id)) == 0)
            throw ExchangeFileError(QStringLiteral("Документ %1 не найден.").arg(id));
}

} // namespace

QString BuildOneCExport(const QString &accountNumber, const QList<qint64> &documentIds)
{
    checkDocumentsExist(documentIds);
    QStringList lines = TemplateLines(
        ScalarText(QStringLiteral("SELECT [Template] FROM [Templates] WHERE [SID]=\"1C.EXPORT\"")));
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
    for (const qint64 id : documentIds) {
        const ScopedPool document(
            PoolFromQuery(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID]=") +
                          IntToText(id)));
        result += fill(body);
    }
    result += fill(lines.mid(qMax(begin, end) + 1));
    return result;
}

void ExportOneCFile(const QString &path, qint64 accountId, const QList<qint64> &documentIds)
{
    WriteExchangeFile(
        path, EncodeExchangeText(BuildOneCExport(AccountDesignation(accountId), documentIds)));
}
