#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Query;

// The messages the workstation sends to the bank, built from the message
// templates of the Templates table (type 1: text template, type 2: XML
// layout template). Every builder pushes its own data pool and pops it
// again, also when it throws, so the pool stack is left as it was found.
// A builder refuses (MessageValueError, a TemplateError) a message the bank
// would read otherwise than its document says: every text message is read
// back from its Windows-1251 bytes with the bank's reader before it is
// handed out (CheckMessageReadBack); a layout template's values are checked
// for the keys of its picture. Database errors propagate as DbError.

// A message to the bank from a text template over the data pool stack,
// refused as above.
QString FillMessageToBank(const QStringList &lines);

// The template name and the OutBox message type of a document class; the
// rouble flag matters only for classes 0 and 1. Empty for an unknown class.
QString TemplateSidForDocClass(int docClass, bool rouble);
QString MessageTypeForDocClass(int docClass, bool rouble);

// The tax fields 104 to 110 of a payment as one table row; its separators
// are character code 3 so that the text engine writes them unescaped.
QString TaxString(const Query &document);

// The message of a document with the named template. False (and an empty
// message) when the template is missing or of an unknown type, or when there
// is no such document. Throws TemplateError for a malformed layout template.
bool BuildDocumentMessage(qint64 documentId, const QString &sid, QString &message);
// The stop-payment request for a document, quoting the document's own
// message in place of a "{SourceDocument}" line. Always succeeds.
bool BuildStopPaymentMessage(qint64 documentId, QString &message);
// Statement and document requests for an account and a period. Always succeed.
bool BuildStatementRequest(qint64 accountId, const QDate &first, const QDate &last,
                           QString &message);
bool BuildSyncRequest(qint64 accountId, const QDate &first, const QDate &last, QString &message);
// A free text message to the bank (template "MSG"). Always succeeds.
bool BuildTextMessage(const QString &text, QString &message);

// Loads a text template from a file (Windows-1251 or UTF-8) under the name
// of the file without its extension, in capitals, replacing a template of
// that name; keeps a copy of the statement in the program folder. Returns
// the template's name. Throws TemplateError when a file cannot be read or
// written, DbError from the database; the stored template is then unchanged.
QString UpdateTemplateFromFile(const QString &path);
