#pragma once

#include "data/AppError.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class DataRecord;

// The rules of the four currency documents (transfer order 201, purchase 202,
// sale 203, transit-account debit 204) that do not need a window: the values
// of a new or copied document, the values written on save, the SWIFT-text
// rules of the transfer order and its check before saving. The dialogs and
// taliron-cli call the same functions. Database errors propagate as DbError.

// The characters a SWIFT-text field of the transfer order may hold (the list
// begins with a blank).
const QString &SwiftCharacters();
bool IsSwiftCharacter(QChar c);
// What a key typed into a SWIFT-text field enters: the Latin capital for a
// small Latin letter, the character itself when allowed, CR and Backspace as
// they are; a null QChar for a key that is dropped.
QChar SwiftKey(QChar typed);
// Limits of a SWIFT-text field.
constexpr int SwiftLineLength = 35;
constexpr int SwiftTextLength = 200;
// After a change of a SWIFT-text field (lines separated by '\n'): when the
// line holding the caret is longer than 35 characters, the character before
// the caret is removed and the line cut to 35. Returns whether it changed
// the text; the caret is moved with it.
bool CutSwiftLine(QString &text, int &caret);

// The explanation shown beside the charges code ("OUR", "BEN", "SHA").
QString ChargesExplanation(const QString &charges);

// The first character of a transfer order that may not be sent.
struct SwiftTextFailure
{
    QString column;    // the record's column ("PayThru")
    QString fieldName; // the name the user is told ("Pay Thru")
    int line = 0;      // from 1
    int position = 0;  // from 1, within the line
    QChar character;
    QString word; // from the blank before it to the blank after it, trimmed

    static QString heading(); // "Недопустимый символ"
    QString message() const;  // the board's text, "\r" between its lines
};
// Checks the five SWIFT-text fields of a transfer order in the order
// Originator, Intermediary, PayThru, Beneficiary, Details, line by line and
// character by character; nothing when all pass.
std::optional<SwiftTextFailure> CheckMT100(const DataRecord &record);
// The same over a single text, for one field.
std::optional<SwiftTextFailure> CheckSwiftText(const QString &text, const QString &column,
                                               const QString &fieldName);

// The letter code of an account's currency (its characters 6 to 8); empty
// when the code has no row in Currency or the number is too short.
QString AccountCurrency(const QString &designation);
// The originator of a new transfer order: the client's name, taxpayer number
// and address, each transliterated, in capitals, each on lines of at most 35
// characters (WrapSwiftLine).
QString MT100Originator();
// One line of text as lines of a SWIFT field (CR LF between them): broken at
// the last blank that leaves at most 35 characters, a longer word cut.
QString WrapSwiftLine(const QString &line);
// The account numbers for the account lists of the currency orders, in the
// order of the numbers.
struct AccountLists
{
    QStringList rouble;   // currency "810"
    QStringList currency; // every other account
};
AccountLists ClientAccountLists();
// The rouble accounts of the purchase and sale orders with "нет" after them.
QString NoAccountText(); // "нет"
QStringList RoubleAccountChoices();

// The class's values of a new document after the common header (the account
// given is the list's account): currency, originator, contact data of the
// client, the rouble account, the sign, the amount mode.
void InitCurrencyDocument(DataRecord &record, int docClass, qint64 accountId);
// The class's values of a copied document after the common copy rules.
void CopyCurrencyDocument(DataRecord &record, int docClass);
// Values a loaded document shows recomputed: the sale order's Currency from
// its current account, the debit order's Subdoccurrency from its transit
// account. Only for a record being edited.
void RecomputeCurrencyDocument(DataRecord &record, int docClass);
// The values written on save: the caption, and for the debit order the
// transit account and currency; the transfer order also stores its
// originator as the setting "MT100.ORIGINATOR".
void PrepareCurrencyDocumentSave(DataRecord &record, int docClass);

// The amount modes of the purchase and sale orders (OperType): 0 the amount
// is given in currency (Amount), 1 in roubles (AmountRub); the other amount
// is cleared.
void SetCurrencyAmountMode(DataRecord &record, int mode);

// A currency document refused before it was saved.
class CurrencyDocumentRefused : public AppError
{
public:
    CurrencyDocumentRefused(const SwiftTextFailure &failure);
    SwiftTextFailure failure;
};

bool IsCurrencyDocumentClass(int docClass);
// Creates a currency document of the class for the account as the dialog's
// OK does: the common header and number, the class's values, the given
// column values over them, the transfer order's check, the values of the
// save and the history row. Returns the new id. Throws
// CurrencyDocumentRefused when the check fails (nothing is written), AppError
// for an unknown column or class, DbError.
qint64 CreateCurrencyDocument(qint64 accountId, int docClass,
                              const QList<QPair<QString, QString>> &values,
                              const QDate &date = {});
