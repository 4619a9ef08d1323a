#include "documents/InstallationMend.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/References.h"
#include "documents/DocumentTotals.h"

namespace {

// The classes of the documents typed in the program.
const QString kTypedClasses = QStringLiteral("(101,201,202,203,204)");

bool documentRowsToMend()
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [Direction]=0 AND "
                                    "[DocClass] IN ") +
                     kTypedClasses +
                     QStringLiteral(" AND ([Sign] IS NULL OR [Status] IS NULL OR [Status]='' OR "
                                    "([DocClass]=204 AND [Amount] IS NULL AND ([amountsell] IS "
                                    "NOT NULL OR [amountmove] IS NOT NULL)))")) > 0;
}

void mendDocumentRows()
{
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Sign]=-1 WHERE [Sign] IS NULL AND "
                           "[Direction]=0 AND [DocClass] IN (101,201,203,204)"));
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Sign]=1 WHERE [Sign] IS NULL AND "
                           "[Direction]=0 AND [DocClass]=202"));
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Amount]=COALESCE([amountsell],0)+"
                           "COALESCE([amountmove],0) WHERE [DocClass]=204 AND [Amount] IS NULL "
                           "AND ([amountsell] IS NOT NULL OR [amountmove] IS NOT NULL)"));
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Status]='Новый' WHERE ([Status] IS NULL OR "
                           "[Status]='') AND [Direction]=0 AND [DocClass] IN ") +
            kTypedClasses);
}

bool certificateAmountsAreMoney()
{
    const auto probe =
        OpenQuery(QStringLiteral("SELECT [amount] FROM [v138_spdrows] WHERE [id]=0"));
    return probe->fieldDef(0).kind == FieldKind::Money;
}

// The table made anew with text amounts; its rows, ids and autonumber kept.
void retypeCertificateAmounts()
{
    Database &database = Database::current();
    const qint64 lastKey = database.lastKey(QStringLiteral("v138_spdrows"));
    const QString columns = QStringLiteral(
        "id, docID, nrow, docnumber, docdate, doccode, amountcurrency, amount, "
        "contractcurrency, contractamount, supplycode, estmateddate, countrycode, korr");
    // One statement at a time through the connection, so that each engine
    // makes the table with its own types.
    const QStringList statements{
        QStringLiteral("CREATE TABLE v138_spdrows_text (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "docID INTEGER, nrow INTEGER, docnumber TEXT, docdate DATETEXT, doccode "
                       "TEXT, amountcurrency TEXT, amount TEXT, contractcurrency TEXT, "
                       "contractamount TEXT, supplycode TEXT, estmateddate DATETEXT, countrycode "
                       "TEXT, korr TEXT)"),
        QStringLiteral("INSERT INTO v138_spdrows_text (%1) SELECT %1 FROM v138_spdrows")
            .arg(columns),
        QStringLiteral("DROP TABLE v138_spdrows"),
        QStringLiteral("ALTER TABLE v138_spdrows_text RENAME TO v138_spdrows"),
        QStringLiteral("CREATE INDEX v138_spdrows_docID ON v138_spdrows (docID, nrow)"),
    };
    for (const QString &statement : statements)
        ExecSQL(statement);
    database.setLastKey(QStringLiteral("v138_spdrows"),
                        qMax(lastKey, ScalarInt(QStringLiteral(
                                          "SELECT MAX([id]) FROM [v138_spdrows]"))));
}

// Whether the database has the table with those columns (a database made for
// another purpose, or by a much older version, is left alone).
bool hasColumns(Database &database, const QStringList &tables, const QString &table,
                const QStringList &columns)
{
    if (!tables.contains(table, Qt::CaseInsensitive))
        return false;
    const QStringList present = database.columnNames(table);
    for (const QString &column : columns) {
        if (!present.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Out-box messages queued by an earlier version without a reference; they
// are sent under the reference they get here, however often they go.
const QString kUnreferencedOutBox =
    QStringLiteral("SELECT [ID] FROM [OutBox] WHERE [ReferenceID] IS NULL OR [ReferenceID]=''");

bool outBoxToMend(Database &database, const QStringList &tables)
{
    if (!tables.contains(QStringLiteral("OutBox"), Qt::CaseInsensitive))
        return false;
    return !hasColumns(database, tables, QStringLiteral("OutBox"), {QStringLiteral("WrittenAt")}) ||
           ScalarInt(kUnreferencedOutBox) > 0;
}

void mendOutBox(Database &database)
{
    if (!hasColumns(database, database.tableNames(), QStringLiteral("OutBox"),
                    {QStringLiteral("WrittenAt")}))
        database.executeScript(QStringLiteral("ALTER TABLE OutBox ADD COLUMN WrittenAt DATETEXT"));
    QList<qint64> ids;
    const auto rows = OpenQuery(kUnreferencedOutBox);
    for (; !rows->eof(); rows->next())
        ids.append(rows->field(0).asInteger());
    for (const qint64 id : ids) {
        Query set(QStringLiteral("UPDATE [OutBox] SET [ReferenceID]=:ref WHERE [ID]=:id"));
        set.bind(QStringLiteral("ref"), NewReference());
        set.bind(QStringLiteral("id"), id);
        set.exec();
    }
}

} // namespace

void MendInstallation()
{
    Database &database = Database::current();
    // Looked at first: a current installation is opened without a write,
    // and the catalog is read once for all the looks.
    const QStringList tables = database.tableNames();
    const bool documents =
        hasColumns(database, tables, QStringLiteral("Documents"),
                   {QStringLiteral("Sign"), QStringLiteral("Status"), QStringLiteral("Direction"),
                    QStringLiteral("DocClass"), QStringLiteral("Amount"),
                    QStringLiteral("amountsell"), QStringLiteral("amountmove")}) &&
        documentRowsToMend();
    const bool certificates =
        hasColumns(database, tables, QStringLiteral("v138_spdrows"), {QStringLiteral("amount")}) &&
        certificateAmountsAreMoney();
    const bool outBox = outBoxToMend(database, tables);
    const bool daySums = DocumentDaySumsMissing(tables);
    if (!documents && !certificates && !outBox && !daySums)
        return;
    DbTransaction transaction;
    if (documents)
        mendDocumentRows();
    if (certificates)
        retypeCertificateAmounts();
    // Looked at again inside the writing transaction: another process
    // opening the installation at the same instant may have added the column.
    if (outBox && outBoxToMend(database, database.tableNames()))
        mendOutBox(database);
    // After the rows above are mended: the sums count them as they now are.
    if (daySums)
        BuildDocumentDaySums();
    transaction.commit();
}
