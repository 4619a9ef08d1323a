#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// Reading what the bank writes in its replies, payment lists and
// statements: numbers, dates, texts for the screen, the XML of a message.

// A date as the bank writes it in a reply or a list: "YYYYMMDD[ HH:MM:SS]",
// "dd.mm.yyyy[ hh:mm:ss]" or ISO "yyyy-mm-dd[Thh:mm:ss]". Invalid when it is none.
QDateTime ParseBankDateTime(const QString &text);

// The text without control characters (escape sequences, bells, C1 codes),
// line breaks and tabs kept: what the bank writes reaches a terminal or a
// window only through this.
QString WithoutControlCharacters(const QString &text);

// A number as the bank writes it: "." for the decimal point, blanks between
// the thousands allowed. False (value untouched) when the text is not one.
bool ParseBankNumber(const QString &text, double *value);
// A whole number, blanks around it allowed. False (value untouched) when
// the text is not one.
bool ParseBankInteger(const QString &text, qint64 *value);

// What the bank may announce, at most: no account, payment or balance of a
// client comes near a thousand billion in any currency, and a document
// number has at most nine digits. A value beyond is a fault of the sender,
// and storing it would break sums, sorting and the client's numbering.
constexpr double kMaxBankAmount = 1e12;
constexpr qint64 kMaxBankDocNumber = 999999999;
constexpr qint64 kMaxBankPriority = 99;
// An amount an account can have: finite and below kMaxBankAmount.
bool IsRealBankAmount(double value);

// An element of a message's XML with its attributes in order and its child
// elements, as a small tree.
struct XmlNode
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    QList<XmlNode> children;

    // The attribute's value; empty when there is none such.
    QString attribute(const QString &attributeName) const;
    // The first child of that name; nullptr when there is none.
    const XmlNode *child(const QString &childName) const;
    // The text of the first child of that name; empty when there is none.
    QString childText(const QString &childName) const;
};

// The root element of an XML text; false when the text is not well formed.
bool ParseBankXml(const QString &xml, XmlNode &root);
