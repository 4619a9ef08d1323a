// Writing a print template's source form: the records as JSON and the JSON
// as text in the order of the records.
#include "print/FishSource.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kFace = QStringLiteral("face");

QJsonValue stringValue(const FishString &s)
{
    if (s.isCanonical())
        return s.text();
    return QJsonObject{{QStringLiteral("hex"), QString::fromLatin1(s.bytes.toHex())}};
}

QJsonValue colorValue(qint32 c)
{
    if ((quint32(c) & 0xFF000000u) != 0)
        return c;
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QChar(u'0'))
        .arg(g, 2, 16, QChar(u'0'))
        .arg(b, 2, 16, QChar(u'0'))
        .toUpper();
}

QJsonValue styleValue(qint32 style)
{
    if (style & ~0xF)
        return style;
    QStringList words;
    for (int bit = 0; bit < 4; ++bit)
        if (style & (1 << bit))
            words << QString::fromLatin1(kFishStyleWords[bit]);
    return words.join(u' ');
}

QJsonValue alignValue(qint32 align)
{
    switch (align) {
    case 1:
        return QStringLiteral("right");
    case 2:
        return QStringLiteral("center");
    default:
        return align;
    }
}

QJsonValue valignValue(qint32 align)
{
    switch (align) {
    case 2:
        return QStringLiteral("center");
    case 3:
        return QStringLiteral("belowBorder");
    case 4:
        return QStringLiteral("bottom");
    default:
        return align;
    }
}

void putInt(QJsonObject &o, const QString &key, qint32 v, qint32 def = 0)
{
    if (v != def)
        o.insert(key, v);
}

void putString(QJsonObject &o, const QString &key, const FishString &s)
{
    if (s.bytes.size() == 1 && s.bytes.at(0) == '\0')
        return; // the empty text is the default
    o.insert(key, stringValue(s));
}

QJsonArray intArray(const std::vector<qint32> &v)
{
    QJsonArray a;
    for (qint32 x : v)
        a.append(x);
    return a;
}

class SourceWriter
{
public:
    explicit SourceWriter(const FishPictureSink &sink) : m_sink(sink) {}

    QJsonObject paragraph(const FishParagraphRecord &p)
    {
        QJsonObject o;
        putInt(o, QStringLiteral("tag"), p.tag, 1);
        putInt(o, QStringLiteral("left"), p.leftIndent);
        putInt(o, QStringLiteral("right"), p.rightIndent);
        putInt(o, QStringLiteral("firstLine"), p.firstLineIndent);
        putInt(o, QStringLiteral("before"), p.spaceBefore);
        putInt(o, QStringLiteral("after"), p.spaceAfter);
        putInt(o, QStringLiteral("spacing"), p.lineSpacing);
        if (p.alignment != 0)
            o.insert(QStringLiteral("align"), alignValue(p.alignment));
        putInt(o, QStringLiteral("bullet"), p.bullet);
        QJsonArray runs;
        for (const FishRunRecord &r : p.runs)
            runs.append(run(r));
        o.insert(QStringLiteral("runs"), runs);
        return o;
    }

    QJsonObject run(const FishRunRecord &r)
    {
        QJsonObject o;
        putInt(o, QStringLiteral("font"), r.font);
        switch (r.kind) {
        case FishLiteral:
            o.insert(QStringLiteral("text"), stringValue(r.text));
            break;
        case FishField:
            o.insert(QStringLiteral("field"), stringValue(r.field.name));
            putString(o, QStringLiteral("format"), r.field.format);
            putInt(o, QStringLiteral("flags"), r.field.flags);
            putString(o, QStringLiteral("default"), r.field.defaultText);
            putString(o, QStringLiteral("note"), r.field.note);
            putInt(o, QStringLiteral("unused"), r.field.unused);
            break;
        case FishPicture: {
            ++m_pictures;
            const QString path = m_sink ? m_sink(m_pictures, r.bitmap) : QString();
            if (path.isEmpty())
                o.insert(QStringLiteral("bmp"), QString::fromLatin1(r.bitmap.toBase64()));
            else
                o.insert(QStringLiteral("picture"), path);
            o.insert(QStringLiteral("width"), r.pictureWidth);
            o.insert(QStringLiteral("height"), r.pictureHeight);
            break;
        }
        default:
            o.insert(QStringLiteral("kind"), r.kind);
            break;
        }
        return o;
    }

    QJsonObject table(const FishTableRecord &t)
    {
        QJsonObject o;
        o.insert(QStringLiteral("rows"), t.rows);
        o.insert(QStringLiteral("columns"), t.columns);
        putInt(o, QStringLiteral("before"), t.spaceBefore);
        putInt(o, QStringLiteral("after"), t.spaceAfter);
        putInt(o, QStringLiteral("indent"), t.leftIndent);
        putInt(o, QStringLiteral("rightIndent"), t.rightIndent);
        putInt(o, QStringLiteral("padding"), t.padding);
        putInt(o, QStringLiteral("unused1"), t.unused1);
        putInt(o, QStringLiteral("unused2"), t.unused2);
        const qint64 n = t.borderCount();
        if (t.borderRuns.size() == 1 && t.borderRuns[0].first == n) {
            if (t.borderRuns[0].second != 0)
                o.insert(QStringLiteral("borders"), t.borderRuns[0].second);
        } else if (!(t.borderRuns.empty() && n == 0)) {
            QJsonArray runs;
            for (const auto &[count, width] : t.borderRuns)
                runs.append(QJsonArray{count, width});
            o.insert(QStringLiteral("borders"), runs);
        }
        o.insert(QStringLiteral("columnWidths"), intArray(t.columnWidths));
        if (std::any_of(t.rowHeights.begin(), t.rowHeights.end(), [](qint32 h) { return h != 0; }))
            o.insert(QStringLiteral("rowHeights"), intArray(t.rowHeights));
        QJsonArray cells;
        for (const FishCellRecord &c : t.cells) {
            QJsonObject co;
            if (c.firstRow == c.lastRow)
                co.insert(QStringLiteral("row"), c.firstRow);
            else
                co.insert(QStringLiteral("rows"), QJsonArray{c.firstRow, c.lastRow});
            if (c.firstColumn == c.lastColumn)
                co.insert(QStringLiteral("column"), c.firstColumn);
            else
                co.insert(QStringLiteral("columns"), QJsonArray{c.firstColumn, c.lastColumn});
            if (c.verticalAlignment != 0)
                co.insert(QStringLiteral("valign"), valignValue(c.verticalAlignment));
            putInt(co, QStringLiteral("unused"), c.unused);
            QJsonArray paragraphs;
            for (const FishParagraphRecord &p : c.paragraphs)
                paragraphs.append(paragraph(p));
            co.insert(QStringLiteral("paragraphs"), paragraphs);
            cells.append(co);
        }
        o.insert(QStringLiteral("cells"), cells);
        return o;
    }

private:
    const FishPictureSink &m_sink;
    int m_pictures = 0;
};

int keyRank(const QString &k)
{
    static const char *const order[] = {
        "version",    "orientation", "paper",      "margins", "reserved",    "top",
        "left",       "right",       "bottom",     "face",    "size",        "style",
        "charset",    "color",       "background", "name",    "second",      "newPageBefore",
        "breakMode",  "objects",     "paragraph",  "table",   "tag",         "firstLine",
        "before",     "after",       "spacing",    "align",   "bullet",      "font",
        "text",       "field",       "format",     "flags",   "default",     "note",
        "bmp",        "picture",     "width",      "height",  "kind",        "rows",
        "row",        "columns",     "column",     "indent",  "rightIndent", "padding",
        "unused1",    "unused2",     "valign",     "unused",  "borders",     "columnWidths",
        "rowHeights", "fonts",       "sections",   "runs",    "cells",       "paragraphs",
        "hex"};
    for (size_t i = 0; i < std::size(order); ++i)
        if (k == QLatin1String(order[i]))
            return int(i);
    return int(std::size(order));
}

QByteArray scalarText(const QJsonValue &v)
{
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QStringList orderedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString &a, const QString &b) { return keyRank(a) < keyRank(b); });
    return keys;
}

// The value on one line.
QByteArray flatText(const QJsonValue &v)
{
    QByteArray out;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        const QStringList keys = orderedKeys(o);
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += (i ? ", " : "") + scalarText(keys[i]) + ": " + flatText(o.value(keys[i]));
        }
        out += '}';
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        out += '[';
        for (qsizetype i = 0; i < a.size(); ++i)
            out += (i ? ", " : "") + flatText(a[i]);
        out += ']';
    } else {
        out += scalarText(v);
    }
    return out;
}

// Values that fit on a line stay on one; others open one line per member.
void writeValue(const QJsonValue &v, int indent, QByteArray &out)
{
    constexpr int LineWidth = 100;
    const QByteArray flat = flatText(v);
    if ((!v.isObject() && !v.isArray()) || indent + QString::fromUtf8(flat).size() <= LineWidth) {
        out += flat;
        return;
    }
    const QByteArray pad(indent, ' ');
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        const QStringList keys = orderedKeys(o);
        out += "{\n";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += pad + "  " + scalarText(keys[i]) + ": ";
            writeValue(o.value(keys[i]), indent + 2, out);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += pad + "}";
    } else {
        const QJsonArray a = v.toArray();
        out += "[\n";
        for (qsizetype i = 0; i < a.size(); ++i) {
            out += pad + "  ";
            writeValue(a[i], indent + 2, out);
            out += i + 1 < a.size() ? ",\n" : "\n";
        }
        out += pad + "]";
    }
}

} // namespace

QJsonObject FishTemplateToSource(const FishTemplate &fish, const FishPictureSink &pictures)
{
    QJsonObject o;
    o.insert(QStringLiteral("version"),
             QStringLiteral("0x") + QString::number(quint32(fish.version), 16).toUpper());
    if (fish.orientation == 1)
        o.insert(QStringLiteral("orientation"), QStringLiteral("portrait"));
    else if (fish.orientation == 2)
        o.insert(QStringLiteral("orientation"), QStringLiteral("landscape"));
    else if (fish.orientation != 0)
        o.insert(QStringLiteral("orientation"), fish.orientation);
    if (fish.paperWidth != 0 || fish.paperHeight != 0)
        o.insert(QStringLiteral("paper"), QJsonArray{fish.paperWidth, fish.paperHeight});
    QJsonObject margins;
    putInt(margins, QStringLiteral("top"), fish.topMargin);
    putInt(margins, QStringLiteral("left"), fish.leftMargin);
    putInt(margins, QStringLiteral("right"), fish.rightMargin);
    putInt(margins, QStringLiteral("bottom"), fish.bottomMargin);
    if (!margins.isEmpty())
        o.insert(QStringLiteral("margins"), margins);
    putInt(o, QStringLiteral("reserved"), fish.reserved);

    QJsonArray fonts;
    for (const FishFontRecord &f : fish.fonts) {
        QJsonObject fo;
        fo.insert(kFace, stringValue(f.face));
        putInt(fo, QStringLiteral("size"), f.size);
        if (f.style != 0)
            fo.insert(QStringLiteral("style"), styleValue(f.style));
        putInt(fo, QStringLiteral("charset"), f.charset, 204);
        if (f.color != 0)
            fo.insert(QStringLiteral("color"), colorValue(f.color));
        if (f.background != 0xFFFFFF)
            fo.insert(QStringLiteral("background"), colorValue(f.background));
        fonts.append(fo);
    }
    o.insert(QStringLiteral("fonts"), fonts);

    SourceWriter writer(pictures);
    QJsonArray sections;
    for (const FishSectionRecord &s : fish.sections) {
        QJsonObject so;
        so.insert(QStringLiteral("name"), stringValue(s.name));
        putString(so, QStringLiteral("second"), s.second);
        putInt(so, QStringLiteral("newPageBefore"), s.newPageBefore);
        putInt(so, QStringLiteral("breakMode"), s.breakMode);
        putInt(so, QStringLiteral("reserved"), s.reserved, 1);
        QJsonArray objects;
        for (const FishObjectRecord &obj : s.objects) {
            if (const auto *p = std::get_if<FishParagraphRecord>(&obj))
                objects.append(QJsonObject{{QStringLiteral("paragraph"), writer.paragraph(*p)}});
            else
                objects.append(QJsonObject{
                    {QStringLiteral("table"), writer.table(std::get<FishTableRecord>(obj))}});
        }
        so.insert(QStringLiteral("objects"), objects);
        sections.append(so);
    }
    o.insert(QStringLiteral("sections"), sections);
    return o;
}

QByteArray FishSourceText(const QJsonObject &source)
{
    QByteArray out;
    writeValue(source, 0, out);
    out += '\n';
    return out;
}
