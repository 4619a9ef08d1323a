#pragma once

#include "data/AppError.h"

#include <QDate>
#include <QList>
#include <QString>

class QPagedPaintDevice;

// A print job that cannot start: the document or its printed form is missing.
class PrintFormError : public AppError
{
public:
    using AppError::AppError;
};

// The name of the printed form of a document class: three digits ("101", "001").
QString DocumentFormName(int docClass);

// Prints one document of the Documents table on the device as one job: its
// form by class, a "DOCUMENT" pool with the row of v_DocumentsData, the
// receive and comply dates and the bank's stamp, then "Document.1" and
// "Document.Stamp.1" or "Document.NoStamp". The pool is popped again, also on
// error. Throws PrintFormError (no such document, no such form), DbError and
// FieldFormatError.
void PrintDocument(qint64 documentId, QPagedPaintDevice &device);

// The documents list of one account as the documents module prints it.
struct DocumentListPrint
{
    qint64 accountId = 0;
    QDate dateBegin;
    QDate dateEnd;
    QList<qint64> documentIds; // in list order
};

// Prints the list with the form "{0011-000B-0000-0000}": "Header", one "Body"
// per document, "Footer", with the pools "P1" (DateBeg, DateEnd, Account) and
// "DOCUMENT". Throws PrintFormError (no form), DbError and FieldFormatError.
void PrintDocumentList(const DocumentListPrint &list, QPagedPaintDevice &device);
