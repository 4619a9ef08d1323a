// Reading a print template's source form: JSON text into records, checked
// as the binary reader checks them.
#include "print/FishSource.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

// An empty where gives the bare message, as for whole-template and syntax errors; otherwise the
// JSON path comes first, as in "fonts[2].size: a whole number is expected".
FishSourceError::FishSourceError(const QString &where, const QString &what)
    : AppError(where.isEmpty() ? what : where + QStringLiteral(": ") + what)
{
}

namespace {

// Turns the source JSON into template records; m_path holds the JSON path of the value being read
// so every fail names it, and m_base resolves picture paths.
class SourceReader
{
public:
    explicit SourceReader(const QDir &base) : m_base(base) {}

    [[noreturn]] void fail(const QString &what) const { throw FishSourceError(m_path, what); }

    // Walks into a key or index; restores the path when it goes out of scope.
    struct Scope
    {
        SourceReader &r;
        QString saved;
        // Each key or index call appends one step and the destructor puts the old path back, so
        // nested reads build paths like "sections[0].objects[1].table". Callers keep the returned
        // Scope in a named local such as s; the step lasts exactly as long as that local.
        Scope(SourceReader &reader, const QString &step) : r(reader), saved(reader.m_path)
        {
            r.m_path += step;
        }
        ~Scope() { r.m_path = saved; }
    };
    // The root key gets no leading dot, so the first step reads "fonts" and not ".fonts".
    Scope key(const QString &k) { return Scope(*this, m_path.isEmpty() ? k : u'.' + k); }
    Scope index(qsizetype i) { return Scope(*this, QStringLiteral("[%1]").arg(i)); }

    // Every key of o must be among allowed; the first unknown one fails with the path pointing at
    // that key.
    void checkKeys(const QJsonObject &o, std::initializer_list<const char *> allowed)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char *a : allowed)
                known = known || it.key() == QLatin1String(a);
            if (!known) {
                auto s = key(it.key());
                fail(QStringLiteral("unknown key"));
            }
        }
    }

    // Accepts a JSON number or a string in decimal or 0x hex, from INT_MIN to UINT_MAX; values
    // above INT_MAX wrap into the signed field, so 4294967295 and "0xFFFFFFFF" both give -1.
    qint32 toInt(const QJsonValue &v)
    {
        if (v.isString()) {
            bool ok = false;
            const QString t = v.toString().trimmed();
            const qint64 n = t.startsWith(u"0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                      : t.toLongLong(&ok, 10);
            if (ok && n >= INT_MIN && n <= qint64(UINT_MAX))
                return qint32(quint32(n));
            fail(QStringLiteral("\"%1\" is not a whole number").arg(t));
        }
        if (!v.isDouble())
            fail(QStringLiteral("a whole number is expected"));
        const double d = v.toDouble();
        // JSON numbers are doubles, so 1.5 is rejected and the range is checked before casting
        // through qint64.
        if (d != std::floor(d) || d < INT_MIN || d > double(UINT_MAX))
            fail(QStringLiteral("%1 is not a 32-bit whole number").arg(d));
        return qint32(quint32(qint64(d)));
    }

    qint32 intAt(const QJsonObject &o, const char *k, qint32 def = 0)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        // A missing key returns def without entering the path.
        if (v.isUndefined())
            return def;
        auto s = key(QLatin1String(k));
        return toInt(v);
    }

    // Plain JSON text goes through FishString::fromText; {"hex": "..."} gives the raw bytes.
    FishString toString(const QJsonValue &v)
    {
        if (v.isString())
            return FishString::fromText(v.toString());
        if (v.isObject() && v.toObject().value(QStringLiteral("hex")).isString()) {
            const QByteArray hex = v.toObject().value(QStringLiteral("hex")).toString().toLatin1();
            FishString s;
            s.bytes = QByteArray::fromHex(hex);
            // Re-encoding the decoded bytes and comparing with the lowercased input rejects any
            // character fromHex would have skipped.
            if (s.bytes.toHex() != hex.toLower())
                fail(QStringLiteral("\"hex\" holds characters that are not hexadecimal digits"));
            return s;
        }
        fail(QStringLiteral("a text is expected"));
    }

    FishString stringAt(const QJsonObject &o, const char *k)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        // A missing text is the empty text, not an error.
        if (v.isUndefined())
            return FishString::fromText(QString());
        auto s = key(QLatin1String(k));
        return toString(v);
    }

    QJsonObject objectAt(const QJsonValue &v)
    {
        if (!v.isObject())
            fail(QStringLiteral("an object is expected"));
        return v.toObject();
    }

    // A missing optional list is an empty array; a missing required one fails with the path at the
    // key.
    QJsonArray arrayAt(const QJsonObject &o, const char *k, bool required)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isUndefined()) {
            if (required) {
                auto s = key(QLatin1String(k));
                fail(QStringLiteral("missing"));
            }
            return {};
        }
        if (!v.isArray()) {
            auto s = key(QLatin1String(k));
            fail(QStringLiteral("a list is expected"));
        }
        return v.toArray();
    }

    // A missing list becomes count zeros (none for a negative count), so an absent "paper" gives 0
    // by 0; a given list must have exactly count entries, each read under its own index.
    std::vector<qint32> intList(const QJsonObject &o, const char *k, qint32 count)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isUndefined())
            return std::vector<qint32>(size_t(std::max(0, count)), 0);
        auto s = key(QLatin1String(k));
        if (!v.isArray())
            fail(QStringLiteral("a list is expected"));
        const QJsonArray a = v.toArray();
        if (a.size() != count)
            fail(QStringLiteral("%1 values are expected, %2 are given").arg(count).arg(a.size()));
        std::vector<qint32> out;
        for (qsizetype i = 0; i < a.size(); ++i) {
            auto si = index(i);
            out.push_back(toInt(a[i]));
        }
        return out;
    }

    qint32 colorAt(const QJsonObject &o, const char *k, qint32 def)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isUndefined())
            return def;
        auto s = key(QLatin1String(k));
        // "#RRGGBB" is stored with red in the low byte: "#FF8000" gives 0x0080FF. A shorter form
        // such as "#fff" fails the length check.
        if (v.isString() && v.toString().startsWith(u'#')) {
            const QString t = v.toString();
            bool ok = false;
            const uint rgb = t.mid(1).toUInt(&ok, 16);
            if (!ok || t.size() != 7)
                fail(QStringLiteral("\"%1\" is not a colour #RRGGBB").arg(t));
            return qint32(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        }
        return toInt(v);
    }

    // A known name gives its value; any other string falls through to toInt, so a numeric string
    // or plain number is still accepted and an unknown word fails there.
    qint32 namedAt(const QJsonObject &o, const char *k,
                   std::initializer_list<std::pair<const char *, qint32>> names)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isUndefined())
            return 0;
        auto s = key(QLatin1String(k));
        if (v.isString()) {
            for (const auto &[name, value] : names)
                if (v.toString() == QLatin1String(name))
                    return value;
        }
        return toInt(v);
    }

    FishTemplate readTemplate(const QJsonObject &o);
    FishFontRecord readFont(const QJsonObject &o);
    FishSectionRecord readSection(const QJsonObject &o, qint32 version);
    FishParagraphRecord readParagraph(const QJsonObject &o, qint32 version);
    FishRunRecord readRun(const QJsonObject &o, qint32 version);
    FishTableRecord readTable(const QJsonObject &o, qint32 version);
    FishCellRecord readCell(const QJsonObject &o, qint32 version);
    QByteArray readPicture(const QJsonObject &o);
    void range(const QJsonObject &o, const char *single, const char *pair, qint32 &first,
               qint32 &last);

private:
    QDir m_base;
    QString m_path;
};

// The version, defaulting to the current one, is read first and passed down so version-gated
// values in sections, runs and tables are checked against it.
FishTemplate SourceReader::readTemplate(const QJsonObject &o)
{
    checkKeys(o, {"version", "reserved", "orientation", "paper", "margins", "fonts", "sections"});
    FishTemplate t;
    t.version = intAt(o, "version", FishVersion::Current);
    t.reserved = intAt(o, "reserved");
    t.orientation = namedAt(o, "orientation", {{"portrait", 1}, {"landscape", 2}});
    const std::vector<qint32> paper = intList(o, "paper", 2);
    t.paperWidth = paper[0];
    t.paperHeight = paper[1];
    if (o.contains(QStringLiteral("margins"))) {
        auto s = key(QStringLiteral("margins"));
        const QJsonObject m = objectAt(o.value(QStringLiteral("margins")));
        checkKeys(m, {"top", "left", "right", "bottom"});
        t.topMargin = intAt(m, "top");
        t.leftMargin = intAt(m, "left");
        t.rightMargin = intAt(m, "right");
        t.bottomMargin = intAt(m, "bottom");
    }
    const QJsonArray fonts = arrayAt(o, "fonts", false);
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        // The "fonts" step is rebuilt each iteration so the path reads "fonts[i]" and is cleared
        // between entries.
        auto s = key(QStringLiteral("fonts"));
        auto si = index(i);
        t.fonts.push_back(readFont(objectAt(fonts[i])));
    }
    const QJsonArray sections = arrayAt(o, "sections", false);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        auto s = key(QStringLiteral("sections"));
        auto si = index(i);
        t.sections.push_back(readSection(objectAt(sections[i]), t.version));
    }
    return t;
}

FishFontRecord SourceReader::readFont(const QJsonObject &o)
{
    // Styles are either space-separated words, e.g. "bold italic" giving 1|2 = 3, or a plain
    // number; charset defaults to 204, color to 0 and background to 0xFFFFFF.
    checkKeys(o, {"face", "size", "style", "charset", "color", "background"});
    FishFontRecord f;
    f.face = stringAt(o, "face");
    f.size = intAt(o, "size");
    const QJsonValue style = o.value(QStringLiteral("style"));
    if (style.isString()) {
        auto s = key(QStringLiteral("style"));
        const QStringList words = style.toString().split(u' ', Qt::SkipEmptyParts);
        for (const QString &w : words) {
            int bit = 0;
            // The index of the matching word is the style bit; reaching 4 means no word matched.
            while (bit < 4 && w != QLatin1String(kFishStyleWords[bit]))
                ++bit;
            if (bit == 4)
                fail(QStringLiteral("\"%1\" is not one of bold, italic, underline, strikeout")
                         .arg(w));
            f.style |= 1 << bit;
        }
    } else {
        f.style = intAt(o, "style");
    }
    f.charset = intAt(o, "charset", 204);
    f.color = colorAt(o, "color", 0);
    f.background = colorAt(o, "background", 0xFFFFFF);
    return f;
}

FishSectionRecord SourceReader::readSection(const QJsonObject &o, qint32 version)
{
    checkKeys(o, {"name", "second", "newPageBefore", "breakMode", "reserved", "objects"});
    FishSectionRecord s;
    s.name = stringAt(o, "name");
    s.second = stringAt(o, "second");
    s.newPageBefore = intAt(o, "newPageBefore");
    s.breakMode = intAt(o, "breakMode");
    // reserved defaults to 1, and each value that differs from its default needs a template
    // version high enough to store it.
    s.reserved = intAt(o, "reserved", 1);
    if ((s.newPageBefore != 0 && version < FishVersion::NewPageBefore) ||
        (s.breakMode != 0 && version < FishVersion::BreakMode) ||
        (s.reserved != 1 && version < FishVersion::SectionReserved))
        fail(QStringLiteral("the template version 0x%1 has no place for these section values")
                 .arg(version, 0, 16));
    const QJsonArray objects = arrayAt(o, "objects", false);
    auto sk = key(QStringLiteral("objects"));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        auto si = index(i);
        const QJsonObject obj = objectAt(objects[i]);
        // Each object is a one-key wrapper naming its kind, so {"paragraph": ..., "table": ...} or
        // an empty object fails.
        if (obj.size() != 1 ||
            !(obj.contains(QStringLiteral("paragraph")) || obj.contains(QStringLiteral("table"))))
            fail(QStringLiteral("an object is {\"paragraph\": {...}} or {\"table\": {...}}"));
        if (obj.contains(QStringLiteral("table"))) {
            auto st = key(QStringLiteral("table"));
            s.objects.emplace_back(
                readTable(objectAt(obj.value(QStringLiteral("table"))), version));
        } else {
            auto sp = key(QStringLiteral("paragraph"));
            s.objects.emplace_back(
                readParagraph(objectAt(obj.value(QStringLiteral("paragraph"))), version));
        }
    }
    return s;
}

FishParagraphRecord SourceReader::readParagraph(const QJsonObject &o, qint32 version)
{
    checkKeys(o, {"tag", "left", "right", "firstLine", "before", "after", "spacing", "align",
                  "bullet", "runs"});
    FishParagraphRecord p;
    p.tag = intAt(o, "tag", 1);
    // Tag 3 is refused for a paragraph because that tag marks a table record.
    if (p.tag == 3) {
        auto s = key(QStringLiteral("tag"));
        fail(QStringLiteral("3 is the tag of a table"));
    }
    p.leftIndent = intAt(o, "left");
    p.rightIndent = intAt(o, "right");
    p.firstLineIndent = intAt(o, "firstLine");
    p.spaceBefore = intAt(o, "before");
    p.spaceAfter = intAt(o, "after");
    p.lineSpacing = intAt(o, "spacing");
    p.alignment = namedAt(o, "align", {{"left", 0}, {"right", 1}, {"center", 2}});
    p.bullet = intAt(o, "bullet");
    const QJsonArray runs = arrayAt(o, "runs", false);
    auto sk = key(QStringLiteral("runs"));
    for (qsizetype i = 0; i < runs.size(); ++i) {
        auto si = index(i);
        p.runs.push_back(readRun(objectAt(runs[i]), version));
    }
    return p;
}

FishRunRecord SourceReader::readRun(const QJsonObject &o, qint32 version)
{
    checkKeys(o, {"font", "text", "field", "format", "flags", "default", "note", "unused", "bmp",
                  "picture", "width", "height", "kind"});
    FishRunRecord r;
    r.font = intAt(o, "font");
    // "bmp" and "picture" count as one kind together, so a run holding both passes here and
    // readPicture then takes "bmp".
    const int kinds =
        int(o.contains(QStringLiteral("text"))) + int(o.contains(QStringLiteral("field"))) +
        int(o.contains(QStringLiteral("bmp")) || o.contains(QStringLiteral("picture"))) +
        int(o.contains(QStringLiteral("kind")));
    if (kinds != 1)
        fail(QStringLiteral("a run has exactly one of \"text\", \"field\", \"picture\"/\"bmp\", "
                            "\"kind\""));
    // Keys such as "format" or "width" are allowed by checkKeys on any run but read only for the
    // matching kind; on other kinds they are ignored.
    if (o.contains(QStringLiteral("text"))) {
        r.kind = FishLiteral;
        r.text = stringAt(o, "text");
    } else if (o.contains(QStringLiteral("field"))) {
        r.kind = FishField;
        r.field.name = stringAt(o, "field");
        r.field.format = stringAt(o, "format");
        r.field.flags = intAt(o, "flags");
        r.field.defaultText = stringAt(o, "default");
        r.field.note = stringAt(o, "note");
        r.field.unused = intAt(o, "unused");
        // Field flags and default texts are refused when the template version cannot store them.
        if ((r.field.flags != 0 && version < FishVersion::FieldFlags) ||
            (!r.field.defaultText.text().isEmpty() && version < FishVersion::FieldDefault))
            fail(QStringLiteral("the template version 0x%1 has no place for field flags or "
                                "default texts")
                     .arg(version, 0, 16));
    } else if (o.contains(QStringLiteral("kind"))) {
        r.kind = intAt(o, "kind");
        // Kinds 0 to 2 must use their named form, keeping one source spelling per record.
        if (r.kind == FishLiteral || r.kind == FishField || r.kind == FishPicture) {
            auto s = key(QStringLiteral("kind"));
            fail(QStringLiteral("kinds 0, 1 and 2 are written as \"text\", \"field\" and "
                                "\"picture\""));
        }
    } else {
        r.kind = FishPicture;
        r.bitmap = readPicture(o);
        r.pictureWidth = intAt(o, "width");
        r.pictureHeight = intAt(o, "height");
    }
    return r;
}

QByteArray SourceReader::readPicture(const QJsonObject &o)
{
    QByteArray bmp;
    if (o.contains(QStringLiteral("bmp"))) {
        auto s = key(QStringLiteral("bmp"));
        // Strict decoding makes any non-base64 character fail instead of being skipped.
        const auto decoded =
            QByteArray::fromBase64Encoding(o.value(QStringLiteral("bmp")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("not base64"));
        bmp = *decoded;
    } else {
        auto s = key(QStringLiteral("picture"));
        const QString path = m_base.absoluteFilePath(o.value(QStringLiteral("picture")).toString());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        bmp = file.readAll();
        bool storedAsIs = false;
        // A file starting with "BM" whose headers give exactly its length is stored byte for byte;
        // a header error from FishBitmapLength just means it is converted like any other image.
        if (bmp.startsWith("BM")) {
            try {
                storedAsIs = FishBitmapLength(bmp, 0) == bmp.size();
            } catch (const FishFormatError &) {
            }
        }
        if (!storedAsIs) {
            // Other files, including a BMP whose length does not match, are decoded by QImage and
            // stored as a 24-bit BMP.
            const QImage image = QImage::fromData(bmp);
            if (image.isNull())
                fail(QStringLiteral("%1 is not a picture").arg(path));
            bmp = FishImageToBmp(image);
        }
    }
    // This check covers embedded and file pictures alike; the key scopes have ended here, so a
    // failure names the run's path.
    try {
        if (FishBitmapLength(bmp, 0) != bmp.size())
            fail(QStringLiteral("the bitmap's headers do not match its length"));
    } catch (const FishFormatError &e) {
        fail(e.message());
    }
    return bmp;
}

void SourceReader::range(const QJsonObject &o, const char *single, const char *pair, qint32 &first,
                         qint32 &last)
{
    // The single key wins when both are present: "row": 2 gives first = last = 2.
    if (o.contains(QLatin1String(single))) {
        first = last = intAt(o, single);
        return;
    }
    const std::vector<qint32> v = intList(o, pair, 2);
    // With neither key, intList has returned zeros and the cell fails as missing under the single
    // key's name; a pair of the wrong length has already failed inside intList.
    if (!o.contains(QLatin1String(pair))) {
        auto s = key(QLatin1String(single));
        fail(QStringLiteral("missing"));
    }
    first = v[0];
    last = v[1];
}

FishTableRecord SourceReader::readTable(const QJsonObject &o, qint32 version)
{
    checkKeys(o, {"rows", "columns", "before", "after", "indent", "rightIndent", "padding",
                  "unused1", "unused2", "borders", "columnWidths", "rowHeights", "cells"});
    FishTableRecord t;
    t.rows = intAt(o, "rows");
    t.columns = intAt(o, "columns");
    // A table may hold at most 1 << 20 cells, so 1024 by 1024 passes and 1024 by 1025 fails.
    if (t.rows < 0 || t.columns < 0 || qint64(t.rows) * t.columns > (1 << 20))
        fail(QStringLiteral("a table of %1 rows and %2 columns").arg(t.rows).arg(t.columns));
    t.spaceBefore = intAt(o, "before");
    t.spaceAfter = intAt(o, "after");
    t.leftIndent = intAt(o, "indent");
    t.rightIndent = intAt(o, "rightIndent");
    t.padding = intAt(o, "padding");
    t.unused1 = intAt(o, "unused1");
    t.unused2 = intAt(o, "unused2");
    if (t.unused2 != 0 && version < FishVersion::TableExtra)
        fail(QStringLiteral("the template version 0x%1 has no place for \"unused2\"")
                 .arg(version, 0, 16));
    // n is the number of border widths the table's size requires, and the runs must produce
    // exactly n.
    const qint64 n = t.borderCount();
    const QJsonValue borders = o.value(QStringLiteral("borders"));
    {
        auto s = key(QStringLiteral("borders"));
        // Absent borders give one run of n zero widths, a number gives one run of n at that width,
        // and a list of [count, width] pairs must sum to n, e.g. n = 10 with [[4, 1], [6, 0]].
        if (borders.isUndefined()) {
            if (n > 0)
                t.borderRuns.emplace_back(qint32(n), 0);
        } else if (borders.isArray()) {
            const QJsonArray runs = borders.toArray();
            qint64 produced = 0;
            for (qsizetype i = 0; i < runs.size(); ++i) {
                auto si = index(i);
                if (!runs[i].isArray() || runs[i].toArray().size() != 2)
                    fail(QStringLiteral("a border run is [count, width]"));
                const qint32 count = toInt(runs[i].toArray()[0]);
                const qint32 width = toInt(runs[i].toArray()[1]);
                if (count < 0)
                    fail(QStringLiteral("negative count"));
                t.borderRuns.emplace_back(count, width);
                produced += count;
            }
            if (produced != n)
                fail(QStringLiteral("the runs give %1 widths; a %2 x %3 table has %4")
                         .arg(produced)
                         .arg(t.rows)
                         .arg(t.columns)
                         .arg(n));
        } else {
            const qint32 width = toInt(borders);
            if (n > 0)
                t.borderRuns.emplace_back(qint32(n), width);
        }
    }
    // The list lengths follow the table's size: one width per column and one height per row.
    t.columnWidths = intList(o, "columnWidths", t.columns);
    t.rowHeights = intList(o, "rowHeights", t.rows);
    const QJsonArray cells = arrayAt(o, "cells", false);
    auto sk = key(QStringLiteral("cells"));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        auto si = index(i);
        t.cells.push_back(readCell(objectAt(cells[i]), version));
    }
    return t;
}

FishCellRecord SourceReader::readCell(const QJsonObject &o, qint32 version)
{
    checkKeys(o, {"row", "rows", "column", "columns", "valign", "unused", "paragraphs"});
    FishCellRecord c;
    range(o, "row", "rows", c.firstRow, c.lastRow);
    range(o, "column", "columns", c.firstColumn, c.lastColumn);
    // Value 1 has no name, so it can only be written as a number.
    c.verticalAlignment =
        namedAt(o, "valign", {{"top", 0}, {"center", 2}, {"belowBorder", 3}, {"bottom", 4}});
    c.unused = intAt(o, "unused");
    const QJsonArray paragraphs = arrayAt(o, "paragraphs", false);
    auto sk = key(QStringLiteral("paragraphs"));
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        auto si = index(i);
        c.paragraphs.push_back(readParagraph(objectAt(paragraphs[i]), version));
    }
    return c;
}

} // namespace

FishTemplate FishTemplateFromSource(const QJsonObject &source, const QDir &baseDir)
{
    SourceReader reader(baseDir);
    FishTemplate fish = reader.readTemplate(source);
    // The stream reader checks what only the whole table shows (cells covering
    // the grid exactly once).
    try {
        // Writing the template and reading it back applies the binary reader's whole-table checks;
        // such errors carry no JSON path.
        ReadFishTemplate(WriteFishTemplate(fish));
    } catch (const FishFormatError &e) {
        throw FishSourceError(QString(), e.message());
    }
    return fish;
}

QJsonObject ParseFishSource(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = int(text.left(error.offset).count('\n')) + 1;
        throw FishSourceError(QStringLiteral("line %1").arg(line), error.errorString());
    }
    if (!doc.isObject())
        throw FishSourceError(QString(), QStringLiteral("the source is not a JSON object"));
    return doc.object();
}

QByteArray FishImageToBmp(const QImage &image)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB888 first makes the saved BMP 24 bits per pixel.
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bmp;
}
