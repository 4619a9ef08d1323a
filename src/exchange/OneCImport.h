#pragma once

#include "data/MetaDoc.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Import of payment orders from the 1C exchange file: "Key=Value" lines,
// document sections from "СекцияДокумент" to "КонецДокумента".

// One payment order section of a file.
struct OneCPayment
{
    TMetaDocument record;
    int line = 0; // 1-based line of its "СекцияДокумент"
};

// What a file holds, read without touching the database.
struct OneCFileContents
{
    QList<OneCPayment> payments; // closed "Платежное поручение" sections, in file order
    QStringList notes;           // sections skipped for a fault of the file, with their line
    QString error; // set when reading stopped (a bad "Дата"); payments before it are kept
};

// Reads the payment orders of a 1C file's bytes (encoding as
// DecodeExchangeLines). Never throws; any bytes are safe to give it.
OneCFileContents ReadOneCPayments(const QByteArray &bytes);

// The outcome of importing one file.
struct OneCImportResult
{
    int stored = 0;       // documents added to Documents
    QStringList warnings; // one per document dropped ("Лицевой счет ...") or not stored
    QStringList notes;    // skipped sections (see OneCFileContents)
    QString error;        // set when the file stopped; then the next files are not read
    bool deleted = false; // the file was deleted after the import ("1C.DELETEALTERIMPORT")
    bool stopped() const { return !error.isEmpty(); }
};

// The warning for a payment whose payer account is not in Accounts.
QString OneCUnknownAccountWarning(const QString &account);
// The warning for a payment whose payer account is a currency account: a 1C
// payment order is a rouble one and is not stored there.
QString OneCCurrencyAccountWarning(const QString &account);

// Imports the payment orders of one file as new documents of the accounts
// their payer accounts name, in one transaction: a file that stops on a bad
// value keeps the documents read before it, each with its history row. The
// file is deleted afterwards when documents were stored, nothing stopped it
// and "1C.DELETEALTERIMPORT" is true. A file that cannot be read is a
// stopped file. Throws DbError when the database fails (then nothing of the
// file is stored).
OneCImportResult ImportOneCFile(const QString &path);
