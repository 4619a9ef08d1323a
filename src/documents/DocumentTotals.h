#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Sums over an account's documents read from the per-day sums the database
// keeps beside them (DocumentDaySums, see db/schema.sql): their cost follows
// the days asked about, not the number of documents. Each sum is exactly the
// one over the documents themselves, each amount taken as money (four
// decimals).

// The table of the per-day sums; a copy of an installation leaves it to the
// database's own triggers.
inline const QString kDocumentDaySumsTable = QStringLiteral("DocumentDaySums");

// Which documents a documents list shows: those of one account dated from
// `from` to `to` ([TheDate] BETWEEN, the day itself when they are equal),
// of a direction ([#Direction]=0 outgoing, =1 incoming) and of a side
// ([Sign]='Приход' a positive sign, 'Расход' any other).
struct DocumentListScope
{
    enum class Direction { All, Outgoing, Incoming };
    enum class Side { Both, Credit, Debit };

    qint64 accountId = 0;
    QDate from;
    QDate to;
    Direction direction = Direction::All;
    Side side = Side::Both;
};

// SUM([Amount]) over the rows of the list. Throws DbError.
double DocumentListAmount(const DocumentListScope &scope);

// SUM([Amount]*[Sign]) of the account's documents dated after `after` up to
// `to`: [TheDate]>after AND [TheDate]<=to. Throws DbError.
double SignedAmountAfter(qint64 accountId, const QDate &after, const QDate &to);

// Gives an installation made before the sums were kept their table, its
// triggers and its rows, in one transaction. Whether it is needed is one
// look at the catalog: opening an installation that has the table reads no
// document. Throws DbError.
bool DocumentDaySumsMissing();
// The same, from the installation's table names read by the caller.
bool DocumentDaySumsMissing(const QStringList &tables);
void BuildDocumentDaySums();
