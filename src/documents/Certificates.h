#pragma once

#include "data/AppError.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class DataRecord;
class QPagedPaintDevice;

// The two currency-control certificates a resident files with its bank: the
// certificate of supporting documents ("spd") and the certificate of currency
// operations ("svo"). Each is a header row with numbered rows and numbered
// notes kept in two detail tables keyed by docID. The editors, the lists and
// taliron-cli share the functions below.

enum class CertificateKind { Spd, Svo };

// A column of a detail table as the editor shows it.
struct CertificateColumn
{
    enum class Type { Integer, Text, Date, Money };
    QString name;
    Type type = Type::Text;
    int length = 0;    // the longest text a text column takes
    QString caption;   // the grid's column caption
    QString band;      // the caption over a group of columns, if any
    QString outerBand; // the caption over the band, if any
};

// An amount the bank reads as text ("1000.50" stays so): the amounts of the
// certificate of supporting documents.
bool IsAmountTextColumn(const CertificateColumn &column);

// What tells the two kinds apart.
struct CertificateKindInfo
{
    CertificateKind kind;
    QString code;        // "spd", "svo"
    QString table;       // header table
    QString rowsTable;   // numbered rows
    QString notesTable;  // numbered notes
    int refTab;          // refs.datatab of the certificate
    QString subject;     // the message's subject line
    QString heading;     // the message's heading line
    QString outBoxType;  // OutBox.MsgType
    QString outBoxTitle; // OutBox title
    QString printForm;   // the printed form's name
    QString dialogTitle; // the heading inside the editor
    QList<CertificateColumn> rowColumns;
};

const CertificateKindInfo &CertificateInfo(CertificateKind kind);
// The columns of the notes of either kind.
const QList<CertificateColumn> &CertificateNoteColumns();
// "spd" or "svo" (any case); false for anything else.
bool ParseCertificateKind(const QString &text, CertificateKind &kind);

// A certificate that is not there or cannot be handled as asked.
class CertificateError : public AppError
{
public:
    using AppError::AppError;
};

// One row or note in memory: values by lower-case column name.
using CertificateDetail = QVariantMap;
using CertificateDetails = QList<CertificateDetail>;

// The rows (or notes) of a certificate ordered by nrow, every column of the
// table by its lower-case name. Throws DbError.
CertificateDetails LoadCertificateDetails(const QString &detailTable, qint64 certificateId);

// The details sorted by nrow (rows without a number first, entry order kept
// among equal numbers).
CertificateDetails SortedByRowNumber(CertificateDetails details);

// Replaces the stored rows and notes of a certificate by the ones given,
// written in nrow order; columns the table does not have are left out.
// Runs inside the caller's transaction when there is one. Throws DbError.
void WriteCertificateDetails(CertificateKind kind, qint64 certificateId,
                             const CertificateDetails &rows, const CertificateDetails &notes);

// Writes the edited header record and its rows and notes in one transaction;
// returns the certificate's id. On error nothing is written and the record
// is as it was (a new one still new). Throws DbError.
qint64 SaveCertificate(CertificateKind kind, DataRecord &header, const CertificateDetails &rows,
                       const CertificateDetails &notes);

// The header values of a new certificate: the client's name, today, status
// "Новый" and (supporting documents only) empty bank marks.
void InitNewCertificate(CertificateKind kind, DataRecord &header);
// The header of a copy: status "Новый", no icon or colour, no bank marks.
void ApplyCertificateCopyRules(DataRecord &header);

// Copies a stored certificate with its rows and notes in one transaction;
// returns the new id. Throws CertificateError when there is no such
// certificate, DbError.
qint64 CopyCertificate(CertificateKind kind, qint64 certificateId);

// The message that sends the certificate to the bank (lines ended by CR LF,
// values escaped for XML). Throws CertificateError when there is no such
// certificate, DbError.
QString CertificateMessage(CertificateKind kind, qint64 certificateId);

// The outcome of queueing one certificate.
struct CertificateSendResult
{
    bool queued = false;
    qint64 outBoxId = 0;
    QString reason; // why it was skipped, in the user's words
};

// Puts the certificate into the send queue in one transaction: its reference,
// an OutBox row with its message (replacing one queued earlier), the status
// "На отправку" and reference state 1. Skipped, with nothing written, when
// the id is 0, there is no such certificate or it carries an icon.
CertificateSendResult SendCertificate(CertificateKind kind, qint64 certificateId);

// The stamp section of the printed certificate for the bank's marks:
// "stamp.1" with only the first mark, "stamp.2" with both, else none.
QString CertificateStampSection(const QString &bankMark1, const QString &bankMark2);

// Prints the certificate with its form: "body.1", a "row" per row, "body.2",
// a "note" per note, "body.3" and the stamp, with the pools "DOCUMENT" and
// "ROWS". Throws CertificateError (no such certificate), PrintFormError (no
// form), DbError and FieldFormatError.
void PrintCertificate(CertificateKind kind, qint64 certificateId, QPagedPaintDevice &device);
