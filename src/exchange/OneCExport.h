#pragma once

#include <QList>
#include <QString>

// Export of documents into the 1C exchange file through the "1C.EXPORT"
// message template: its lines "---DOCUMENT.BODY.BEGIN---" and
// "---DOCUMENT.BODY.END---" split it into a head, a body filled once per
// document and a tail. The head and tail read the pool "1C" ("@Account",
// "@Date", "@Time"); each body also reads the document's row of
// v_DocumentsData. Values are written as they stand (no escaping).

// The filled text (CR LF lines); empty when the template lacks a marker.
// Throws DbError; ExchangeFileError when a document does not exist.
QString BuildOneCExport(const QString &accountNumber, const QList<qint64> &documentIds);

// Writes the export of the documents for the account into the file in
// Windows-1251 with CR LF lines (an empty file when the template lacks a
// marker). Throws DbError or ExchangeFileError; the file is then unchanged.
void ExportOneCFile(const QString &path, qint64 accountId, const QList<qint64> &documentIds);
