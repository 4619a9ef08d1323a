/*
 * Fills a layout template: XML whose <text> element holds a fixed-width picture and whose <fields>
 * children place named values by row r1, column c1, nr rows and nc columns. readLayout checks
 * size, depth and the absence of a document type or entities, then parses the picture into padded
 * lines and clamps each field to them. FillXmlTemplate puts sender, receiver and time into the top
 * pool, writes every non-empty value over the picture, and returns the lines with trailing blanks
 * cut and CRLF endings. CheckXmlTemplateValues checks the same values instead of writing them.
 */
#include "exchange/XmlTemplate.h"

#include "data/Database.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/MessageValueCheck.h"
#include "exchange/TemplateError.h"
#include "exchange/TextTemplate.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

namespace {

struct XmlField
{
    QString name;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
};

// Double quotes are removed anywhere in the value, not only around it.
QString cleanAttribute(const QDomElement &element, const QString &name)
{
    QString value = element.attribute(name);
    value.remove(QLatin1Char('"'));
    return value.trimmed();
}

// A missing or non-numeric attribute gives 0: a missing nr or nc makes a field that writes
// nothing, and a missing c1 becomes column 1 after clamping.
int intAttribute(const QDomElement &element, const QString &name)
{
    bool ok = false;
    const int value = cleanAttribute(element, name).toInt(&ok);
    return ok ? value : 0;
}

// Layout templates of the bank use a few names of their own.
QString renamed(const QString &name)
{
    // Names arrive lower-cased from readLayout, so only lower-case spellings match.
    if (name == u"docdate")
        return QStringLiteral("thedate");
    if (name == u"documentid")
        return QStringLiteral("@id");
    if (name == u"inn")
        return QStringLiteral("originatorinn");
    if (name == u"kpp")
        return QStringLiteral("originatorkpp");
    return name;
}

// Dates are written as yyyyMMdd, so 5 March 2024 gives "20240305", and money goes through
// MoneyText. Only when the lookup gives an empty value does "today" fall back to the current date
// as dd.MM.yyyy; any other missing name gives an empty string.
QString layoutValue(const QString &name, const TDataPoolStack &pools)
{
    const DataValue value = pools.Lookup(name);
    switch (value.kind()) {
    case DataValue::Kind::Integer:
        return QString::number(value.toInteger());
    case DataValue::Kind::Double:
    case DataValue::Kind::Money:
        return MoneyText(value.toDouble());
    case DataValue::Kind::Date:
        return value.toDateTime().toString(QStringLiteral("yyyyMMdd"));
    case DataValue::Kind::Boolean:
    case DataValue::Kind::Text:
        if (!value.isEmpty())
            return value.toText();
        break;
    case DataValue::Kind::Empty:
        break;
    }
    if (name == u"today")
        return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    return QString();
}

// Writes the value over its rows, nc characters (or up to a CR) per row.
void placeField(QStringList &text, const XmlField &field, QString value)
{
    const int column = qMax(1, field.column);
    const int width = qMax(0, field.columns);
    for (int k = 1; k <= field.rows; ++k) {
        const qsizetype cr = value.indexOf(QLatin1Char('\r')) + 1; // 1-based, 0 if none
        // A break at the very end of the row's width ends the part as well,
        // so no CR is ever written into a row.
        const QString part = (cr > 0 && cr <= width) ? value.left(cr - 1) : value.left(width);
        const int row = field.row + k - 1;
        if (row >= 1 && row <= text.size()) {
            QString &line = text[row - 1];
            QString head = line.left(column - 1);
            if (head.size() < column - 1)
                head += QString(column - 1 - head.size(), QLatin1Char(' '));
            line = head + part + line.mid(column - 1 + part.size());
        }
        value.remove(0, part.size());
        if (value.startsWith(QLatin1Char('\r')))
            value.remove(0, 1);
    }
}

} // namespace

namespace {

struct Layout
{
    QStringList text; // the picture's lines, each padded
    QList<XmlField> fields;
};

// Limits of a layout template: its size, its depth of elements and its
// picture, so a small hostile template cannot take minutes or gigabytes.
constexpr qsizetype kMaxTemplateChars = 1024 * 1024;
constexpr int kMaxTemplateDepth = 16;
constexpr int kMaxPictureLines = 10000;
constexpr int kMaxPictureColumns = 4096;

// Runs as a streaming pass before any DOM is built, so deep nesting, a document type and entity
// references are refused before QDomDocument reads the text; depth rises at each start element and
// falls at each end element.
void checkTemplateShape(const QString &text)
{
    if (text.size() > kMaxTemplateChars)
        throw TemplateError(QStringLiteral("layout template larger than %1 characters")
                                .arg(kMaxTemplateChars));
    QXmlStreamReader xml(text);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxTemplateDepth)
            throw TemplateError(QStringLiteral("layout template nested deeper than %1 elements")
                                    .arg(kMaxTemplateDepth));
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            throw TemplateError(QStringLiteral("layout template with a document type or entities"));
    }
}

Layout readLayout(const QStringList &lines)
{
    checkTemplateShape(lines.join(QLatin1Char('\n')));
    QDomDocument document;
    QString error;
    int errorLine = 0;
    int errorColumn = 0;
    if (!document.setContent(lines.join(QLatin1Char('\n')), &error, &errorLine, &errorColumn))
        throw TemplateError(QStringLiteral("layout template, line %1, column %2: %3")
                                .arg(errorLine)
                                .arg(errorColumn)
                                .arg(error));
    const QDomElement root = document.documentElement();

    Layout layout;
    QString picture = root.firstChildElement(QStringLiteral("text")).text();
    // A literal backslash-n in the picture becomes a CR before the picture goes to TemplateLines.
    picture.replace(QStringLiteral("\\n"), QStringLiteral("\r"));
    layout.text = TemplateLines(picture);
    if (layout.text.size() > kMaxPictureLines)
        throw TemplateError(QStringLiteral("layout template picture longer than %1 lines")
                                .arg(kMaxPictureLines));
    int width = 0;
    for (QString &line : layout.text) {
        if (line.size() > kMaxPictureColumns)
            throw TemplateError(QStringLiteral("layout template picture wider than %1 columns")
                                    .arg(kMaxPictureColumns));
        // Padding lets fields write past the end of a short line; width, the longest padded line,
        // bounds the field columns below.
        line += QString(XmlTemplatePadding, QLatin1Char(' '));
        width = qMax(width, int(line.size()));
    }

    const QDomElement fields = root.firstChildElement(QStringLiteral("fields"));
    for (QDomElement e = fields.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        XmlField field;
        field.name = renamed(cleanAttribute(e, QStringLiteral("name")).toLower());
        field.row = intAttribute(e, QStringLiteral("r1"));
        field.column = intAttribute(e, QStringLiteral("c1"));
        field.rows = intAttribute(e, QStringLiteral("nr"));
        field.columns = intAttribute(e, QStringLiteral("nc"));
        // Fields stay inside the padded picture: rows and columns beyond it
        // would only be skipped or blank, after any amount of work.
        const int lineCount = int(layout.text.size());
        // With 20 picture lines r1 = 500 becomes 21, past the last line, and r1 = -5 becomes 0, so
        // that field's first row is skipped; c1 = 0 becomes 1.
        field.row = qBound(0, field.row, lineCount + 1);
        field.column = qBound(1, field.column, width + 1);
        field.rows = qBound(0, field.rows, lineCount);
        field.columns = qBound(0, field.columns, width);
        layout.fields.append(field);
    }
    return layout;
}

// Line feeds are removed and blanks trimmed, so only a CR in the value moves text to the field's
// next row.
QString fieldValue(const XmlField &field, const TDataPoolStack &pools)
{
    QString value = layoutValue(field.name, pools);
    value.remove(QLatin1Char('\n'));
    return value.trimmed();
}

} // namespace

QString FillXmlTemplate(const QStringList &lines, TDataPoolStack &pools)
{
    // Without an installation (a template checked from the command line)
    // sender and receiver stay empty.
    QString from;
    QString to;
    if (Database::hasCurrent()) {
        from = GetSetting(QStringLiteral("client.name")) + QStringLiteral(" [") +
               GetSetting(QStringLiteral("client.number")) + QLatin1Char(']');
        to = GetSetting(QStringLiteral("bank.name"));
    }
    // These go into the top pool before the layout is read so that fields named from, to and now
    // find them; they stay set even when readLayout throws.
    pools.SetTop(QStringLiteral("from"), DataValue(from));
    pools.SetTop(QStringLiteral("to"), DataValue(to));
    pools.SetTop(QStringLiteral("now"), DataValue(QDateTime::currentDateTime().toString(
                                            QStringLiteral("yyyyMMdd HH:mm:ss"))));

    Layout layout = readLayout(lines);
    for (const XmlField &field : std::as_const(layout.fields)) {
        const QString value = fieldValue(field, pools);
        // An empty value leaves the picture's own text under the field.
        if (!value.isEmpty())
            placeField(layout.text, field, value);
    }

    QString result;
    for (const QString &line : std::as_const(layout.text)) {
        // Trailing blanks, padding included, are cut from every line, and every line, the last one
        // too, ends with CRLF.
        qsizetype end = line.size();
        while (end > 0 && line[end - 1] == u' ')
            --end;
        result += line.left(end) + QStringLiteral("\r\n");
    }
    return result;
}

void CheckXmlTemplateValues(const QStringList &lines, const TDataPoolStack &pools)
{
    // Unlike FillXmlTemplate it sets no from, to or now, so those names are looked up as the pools
    // stand.
    const Layout layout = readLayout(lines);
    const QStringList keys = MessagePictureKeys(layout.text);
    for (const XmlField &field : layout.fields) {
        // A CR only moves the rest of the value to the field's next row.
        CheckMessageValue(field.name, fieldValue(field, pools), keys, field.rows > 1);
    }
}

QString FillXmlTemplate(const QStringList &lines)
{
    return FillXmlTemplate(lines, DataPools());
}
