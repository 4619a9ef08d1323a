/*
 * Turns the bank's message texts into values. ParseBankXml reads a whole XML text into an XmlNode
 * tree through the recursive readNode, and the node's lookups then give attributes, first children
 * and their text. Dates, decimal numbers and whole numbers each have a parser that reports failure
 * instead of guessing, and IsRealBankAmount bounds amounts.
 */
#include "exchange/BankValues.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <cmath>

namespace {

// Must be called with the reader just past a StartElement. It reads up to the matching EndElement
// and recurses once per child element, so on return the reader sits on that end tag. The element's
// own character data is concatenated, including text between children; comments and processing
// instructions are dropped.
XmlNode readNode(QXmlStreamReader &reader)
{
    XmlNode node;
    node.name = reader.name().toString();
    for (const QXmlStreamAttribute &a : reader.attributes())
        node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            node.children.append(readNode(reader));
        else if (token == QXmlStreamReader::Characters)
            node.text += reader.text();
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    return node;
}

} // namespace

QDateTime ParseBankDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    // YYYYMMDD[ HH:MM[:SS]]
    if (t.size() >= 8 && t.left(8).toInt() > 0 && !t.left(8).contains(QLatin1Char('-'))) {
        const QDate date = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        if (date.isValid()) {
            if (t.size() == 8)
                return QDateTime(date, QTime(0, 0));
            const QString rest = t.mid(8).trimmed();
            QTime time = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
            if (!time.isValid())
                time = QTime::fromString(rest, QStringLiteral("HH:mm"));
            // A time is accepted only when a blank separates it from the date, so "yyyyMMddHH:mm"
            // returns invalid rather than falling through to the other forms.
            if (time.isValid() && t.at(8) == QLatin1Char(' '))
                return QDateTime(date, time);
            return QDateTime();
        }
    }
    // dd.mm.yyyy[ hh:mm[:ss]]
    if (t.size() >= 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.')) {
        const QDate date = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid())
            return QDateTime();
        if (t.size() == 10)
            return QDateTime(date, QTime(0, 0));
        const QString rest = t.mid(10).trimmed();
        QTime time = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("HH:mm"));
        return time.isValid() ? QDateTime(date, time) : QDateTime();
    }
    // ISO: yyyy-mm-dd, yyyy-mm-ddThh:mm:ss, yyyy-mm-dd hh:mm:ss
    QString iso = t;
    // A blank between date and time becomes the T that Qt::ISODate expects. A date alone fails the
    // date-time parse and is retried as a date at midnight.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime value = QDateTime::fromString(iso, Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    return value;
}

QString WithoutControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineBreakOrTab = u == u'\r' || u == u'\n' || u == u'\t';
        // Only the Unicode control category is removed; carriage return, line feed and tab
        // survive, so multi-line texts keep their layout.
        if (c.category() == QChar::Other_Control && !lineBreakOrTab)
            continue;
        out.append(c);
    }
    return out;
}

bool ParseBankNumber(const QString &text, double *value)
{
    QString clean = text.trimmed();
    // Blanks and no-break spaces used between thousands are removed before the C locale parse, so
    // "1 234.50" gives 1234.5. Infinities and NaN are refused.
    clean.remove(QLatin1Char(' '));
    clean.remove(QChar(0xA0));
    bool ok = false;
    const double parsed = QLocale::c().toDouble(clean, &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool ParseBankInteger(const QString &text, qint64 *value)
{
    bool ok = false;
    // Base ten only. A value outside the qint64 range also fails, leaving value as it was.
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    *value = parsed;
    return true;
}

bool IsRealBankAmount(double value)
{
    // The bound is strict and on the magnitude, so a negative amount passes and exactly
    // kMaxBankAmount does not.
    return std::isfinite(value) && std::fabs(value) < kMaxBankAmount;
}

QString XmlNode::attribute(const QString &attributeName) const
{
    for (const auto &pair : attributes) {
        if (pair.first == attributeName)
            return pair.second;
    }
    return QString();
}

const XmlNode *XmlNode::child(const QString &childName) const
{
    for (const XmlNode &node : children) {
        if (node.name == childName)
            return &node;
    }
    return nullptr;
}

QString XmlNode::childText(const QString &childName) const
{
    const XmlNode *node = child(childName);
    return node ? node->text : QString();
}

bool ParseBankXml(const QString &xml, XmlNode &root)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            root = readNode(reader);
            break;
        }
    }
    // Anything after the root is read too, so a broken tail is an error.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError() && !root.name.isEmpty();
}
