#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The program's own document file: whole rows of Documents in INI form, to
// carry documents from one installation to another. One section "DOC" + id
// per document, one key per column holding a value; ID and AccountID are
// never written (the account is found again from OriginatorAccount). In
// values a CR is written as backslash-n and an LF as a blank. Windows-1251,
// CR LF lines.

// The file's text for the documents. Throws DbError; ExchangeFileError when
// a document does not exist.
QString BuildIniDocuments(const QList<qint64> &documentIds);
// Writes the documents into the file, replacing whatever it held. Throws
// DbError or ExchangeFileError; the file is then unchanged.
void ExportIniDocuments(const QString &path, const QList<qint64> &documentIds);

struct IniImportResult
{
    int added = 0;        // sections stored as new documents
    QString error;        // set when the file stopped on a bad value or could not be read
    bool deleted = false; // the file was deleted after the import ("1C.DELETEALTERIMPORT")
    bool stopped() const { return !error.isEmpty(); }
};

// Stores every section of the file's bytes as a new row of Documents, in one
// transaction, with a history row each: a value that cannot become its
// column's type stops the file, keeping the rows stored before it. Throws
// DbError when the database fails (then nothing of the file is stored).
IniImportResult ImportIniDocumentBytes(const QByteArray &bytes, const QString &fileName);
// The same for a file, deleted afterwards when rows were stored, nothing
// stopped it and "1C.DELETEALTERIMPORT" is true.
IniImportResult ImportIniDocuments(const QString &path);
