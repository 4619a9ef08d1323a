#include "documents/DocumentTotals.h"

#include "data/Database.h"
#include "data/PgSchema.h"
#include "data/Query.h"
#include "data/TextUtils.h"

namespace {

// The sums hold money in ten-thousandths.
constexpr double kUnitsPerMoney = 10000.0;

double unitsSum(const QString &column, const QString &where)
{
    return double(ScalarInt(QStringLiteral("SELECT CAST(SUM([") + column +
                            QStringLiteral("]) AS BIGINT) FROM [DocumentDaySums] WHERE ") +
                            where)) /
           kUnitsPerMoney;
}

} // namespace

double DocumentListAmount(const DocumentListScope &scope)
{
    // The same conditions as the list's query, on the sums' own columns: the
    // date as stored, the direction (a document without one is in neither
    // filter) and the side the view shows as "Приход" or "Расход".
    QString where = QStringLiteral("[AccountID]=") + IntToText(scope.accountId) +
                    QStringLiteral(" AND [TheDate] BETWEEN ") + DateToSQL(scope.from) +
                    QStringLiteral(" AND ") + DateToSQL(scope.to);
    using Scope = DocumentListScope;
    if (scope.direction != Scope::Direction::All)
        where += scope.direction == Scope::Direction::Outgoing ? QStringLiteral(" AND [Direction]=0")
                                                               : QStringLiteral(" AND [Direction]=1");
    if (scope.side != Scope::Side::Both)
        where += scope.side == Scope::Side::Credit ? QStringLiteral(" AND [Credit]=1")
                                                   : QStringLiteral(" AND [Credit]=0");
    return unitsSum(QStringLiteral("AmountUnits"), where);
}

double SignedAmountAfter(qint64 accountId, const QDate &after, const QDate &to)
{
    return unitsSum(QStringLiteral("SignedUnits"),
                    QStringLiteral("[AccountID]=") + IntToText(accountId) +
                        QStringLiteral(" AND [TheDate]>") + DateToSQL(after) +
                        QStringLiteral(" AND [TheDate]<=") + DateToSQL(to));
}

bool DocumentDaySumsMissing()
{
    return DocumentDaySumsMissing(Database::current().tableNames());
}

bool DocumentDaySumsMissing(const QStringList &tables)
{
    return tables.contains(QStringLiteral("Documents"), Qt::CaseInsensitive) &&
           !tables.contains(kDocumentDaySumsTable, Qt::CaseInsensitive);
}

void BuildDocumentDaySums()
{
    DbTransaction transaction;
    // Looked at again inside the writing transaction: another workstation
    // opening the installation at the same instant may have built them.
    if (!DocumentDaySumsMissing())
        return;
    // The triggers come first: on a server they keep every other writer of
    // the documents waiting until the rows below are committed with them.
    for (const QString &statement : InstallationSchemaStatements(
             {kDocumentDaySumsTable, QStringLiteral("DocumentDaySums_Key"),
              QStringLiteral("DocumentDaySums_Insert"), QStringLiteral("DocumentDaySums_Delete"),
              QStringLiteral("DocumentDaySums_Update")}))
        ExecSQL(statement);
    // Each amount rounded as the triggers round it, so that what they add and
    // take away later meets exactly what is counted here.
    ExecSQL(QStringLiteral(
        "INSERT INTO [DocumentDaySums] ([AccountID], [TheDate], [Direction], [Credit], "
        "[DocCount], [AmountUnits], [SignedUnits]) "
        "SELECT [AccountID], [TheDate], COALESCE([Direction], -1), "
        "COALESCE(CAST([Sign] > 0 AS INTEGER), 0), COUNT(*), "
        "COALESCE(SUM(CAST(round([Amount] * 10000) AS BIGINT)), 0), "
        "COALESCE(SUM(CAST(round([Amount] * [Sign] * 10000) AS BIGINT)), 0) "
        "FROM [Documents] WHERE [AccountID] IS NOT NULL AND [TheDate] IS NOT NULL "
        "GROUP BY [AccountID], [TheDate], COALESCE([Direction], -1), "
        "COALESCE(CAST([Sign] > 0 AS INTEGER), 0)"));
    transaction.commit();
}
