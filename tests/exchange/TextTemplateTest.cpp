// The text template engine: markers, areas, inline and block placement,
// escaping and value formats.
#include "exchange/TextTemplate.h"
#include "exchange/ValueFormats.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Turns UTF-16 literals, Cyrillic included, into template lines.
QStringList lines(std::initializer_list<const char16_t *> texts)
{
    QStringList out;
    for (const char16_t *t : texts)
        out.append(QString::fromUtf16(t));
    return out;
}

// Each line, the last included, ends with CRLF, the form the fill functions return.
QString joined(const QStringList &outLines)
{
    QString text;
    for (const QString &line : outLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// A stack with one pool of the given values.
struct Pools
{
    TDataPoolStack stack;
    TDataPool *pool;
    // The stack owns the pool. Push hands back the pool it now holds, which set uses to store
    // values.
    Pools() : pool(stack.Push(std::make_unique<TDataPool>(QStringLiteral("TEST")))) {}
    // Returns itself so that calls can be chained on a temporary, as in Pools().set(...).
    Pools &set(const char16_t *name, const DataValue &value)
    {
        pool->SetValue(QString::fromUtf16(name), value);
        return *this;
    }
};

// Fills with the normal right limit unless the test asks for the wide one.
QString fill(const QStringList &templ, const Pools &pools, int limit = TemplateRightLimit)
{
    return FillTextTemplate(templ, pools.stack, limit);
}

} // namespace

TEST(TextTemplate, MarkersAndTheirAreas)
{
    const QStringList templ = lines({
        u"Name: <Name>      Acc: <Acc>", // 0
        u"      more text",              // 1
        u"| <Cell>  | x |",              // 2
        u"|         |   |",              // 3
        u"+---------+---+",              // 4
        u"<$ [2]> tail",                 // 5
        u"a > b <After>",                // 6
        u"x < y",                        // 7
    });
    const struct
    {
        const char16_t *name;
        const char16_t *format;
        int line, column, lastLine, right, rightWide;
        bool boxed;
    } expected[] = {
        {u"Name", u"", 0, 7, 0, 18, 18, false},    {u"Acc", u"", 0, 24, 7, 78, 1024, false},
        {u"Cell", u"", 2, 3, 3, 10, 10, true},     {u"Currency", u"[2]", 5, 1, 5, 8, 8, false},
        {u"After", u"", 6, 7, 7, 78, 1024, false},
    };
    // Only RightColumn of fields that reach the end of their line depends on the limit.
    for (const bool wide : {false, true}) {
        QStringList work = templ;
        const QList<TTemplateField> fields =
            FindTemplateFields(work, wide ? TemplateRightLimitWide : TemplateRightLimit);
        // "$" in "<$ [2]>" comes back as the name Currency with the format "[2]".
        ASSERT_EQ(fields.size(), std::size(expected));
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const auto &e = expected[i];
            const TTemplateField &f = fields[i];
            SCOPED_TRACE(f.ValueName.toStdString());
            EXPECT_EQ(f.ValueName, QString::fromUtf16(e.name));
            EXPECT_EQ(f.ValueFormat, QString::fromUtf16(e.format));
            EXPECT_EQ(f.MarkerLine, e.line);
            EXPECT_EQ(f.MarkerColumn, e.column);
            EXPECT_EQ(f.LastLine, e.lastLine);
            EXPECT_EQ(f.RightColumn, wide ? e.rightWide : e.right);
            EXPECT_EQ(f.Boxed, e.boxed);
        }
        // Markers are blanked out; a "<" without a ">" becomes a blank.
        EXPECT_EQ(work[0], QStringLiteral("Name:             Acc:      "));
        EXPECT_EQ(work[7], QStringLiteral("x   y"));
    }
}

TEST(TextTemplate, Placement)
{
    const struct
    {
        const char *what;
        QStringList templ;
        std::vector<std::pair<const char16_t *, DataValue>> values;
        QStringList expected;
    } cases[] = {
        {"inline value runs into the following text, the later marker moves with it",
         lines({u"Name: <Name>      Acc: <Acc>"}),
         {{u"Name", u"ООО Ромашка"}, {u"Acc", u"40702"}},
         lines({u"Name: ООО РомашкаAcc: 40702"})},
        {"a value longer than its area inline still pushes the text right",
         lines({u"<A> end"}),
         {{u"A", u"abcdefgh"}},
         lines({u"abcdefghend"})},
        {"a short value in a table cell is laid out in the cell",
         lines({u"| <Cell>  | x |"}),
         {{u"Cell", u"ab"}},
         lines({u"| ab      | x |"})},
        {"table characters in a value are escaped",
         lines({u"| <Cell>  | x |", u"Sum: <V>"}),
         {{u"Cell", u"a+b|c"}, {u"V", u" 1+1|2 "}},
         lines({u"| a\\+b\\|c | x |", u"Sum: 1\\+1\\|2"})},
        {"a long value is cut at the last line of its area",
         lines({u"+----------------+", u"|<Details>       |", u"|                |",
                u"+----------------+"}),
         {{u"Details", u"one two three four five six seven eight"}},
         lines({u"+----------------+", u"|one two three   |", u"|four five six   |",
                u"+----------------+"})},
        {"lines of a block value are marked with backslash-n",
         lines({u"|<Details>       |", u"|                |", u"|                |"}),
         {{u"Details", u"first line\r\nsecond"}},
         lines({u"|first line\\n    |", u"|second          |", u"|                |"})},
        {"a word wider than the area gets a row of its own",
         lines({u"|<D>   |", u"|      |"}),
         {{u"D", u"ab 1234567890 c"}},
         lines({u"|ab    |", u"|1234567890"})},
        {"a marker on the last line gets one line",
         lines({u"text", u"|<D>   |"}),
         {{u"D", u"ab cd ef"}},
         lines({u"text", u"|ab cd |"})},
        {"a line break in an inline value becomes backslash-n and a new line",
         lines({u"Text: <Msg>"}),
         {{u"Msg", u"a\r\nb"}},
         lines({u"Text: a\\n", u"b"})},
        {"names without a value leave the field blank, the text stays",
         lines({u"Missing: <Nothing> |", u"Empty: <E>"}),
         {{u"E", u""}},
         lines({u"Missing:           |", u"Empty:"})},
        {"a > before the marker is text; a < without > becomes a blank",
         lines({u"a > b <After>", u"x < y"}),
         {{u"After", u"v"}},
         lines({u"a > b v", u"x   y"})},
        {"the separators of a value marked with code 3 pass unescaped and untrimmed",
         lines({u"<Tax>end"}),
         {{u"Tax", QStringLiteral("182 ") + QChar(3) + QStringLiteral("45+ ") + QChar(3) +
                       QStringLiteral("  ")}},
         lines({u"182 |45\\+ |  end"})},
        {"integer as a check box",
         lines({u"<Kind =2> <Kind =3> <Zero =x> <Kind %.4d>"}),
         {{u"Kind", DataValue::integer(2)}, {u"Zero", DataValue::integer(0)}},
         lines({u"[X][ ][X]0002"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pool per case keeps one case's values out of the next.
        Pools pools;
        for (const auto &[name, value] : c.values)
            pools.set(name, value);
        EXPECT_EQ(fill(c.templ, pools), joined(c.expected));
    }
}

TEST(TextTemplate, LiteralTextIsCutAtColumn120AlsoWhenWide)
{
    // The literal is longer than 120 columns, while the value starts at column 102 and would end
    // at 131, which lies beyond the normal limit but within the wide one.
    const QString longLiteral(130, u'x');
    const QString marker = QString(100, u'.') + QStringLiteral(" <V>");
    const QString value(30, u'v');
    Pools pools;
    pools.set(u"V", value);
    const QStringList templ{longLiteral, marker};

    const QString wide = fill(templ, pools, TemplateRightLimitWide);
    // In wide mode the value stays inline after the dots, and the literal loses its last 10
    // characters.
    EXPECT_EQ(wide, joined({QString(120, u'x'), QString(100, u'.') + u' ' + value}));

    // At the normal limit the value does not fit its line and is laid out as
    // a block from its column; the literal text is cut the same way.
    const QString narrow = fill(templ, pools, TemplateRightLimit);
    EXPECT_EQ(narrow.section(QStringLiteral("\r\n"), 0, 0), QString(120, u'x'));
    EXPECT_EQ(narrow.section(QStringLiteral("\r\n"), 1, 1), QString(100, u'.') + u' ' + value);
}

TEST(TextTemplate, ValueFormatsByKind)
{
    const QDateTime stamp(QDate(2024, 3, 5), QTime(9, 7, 3));
    // Integer formats follow printf, with only the first directive used and hex in uppercase. "=N"
    // makes a check box. "#,##0.00" groups with a space and rounds 1234567.456 to .46. Sections
    // split by ";" give the negative and zero forms. In dates "mm" after "hh" means minutes, and
    // "/" prints as ".". "[n]" picks line n counting from 1, with out-of-range giving empty text.
    // "%nocrlf" joins lines with blanks.
    const struct
    {
        DataValue value;
        const char16_t *format;
        const char16_t *expected;
    } cases[] = {
        {DataValue::integer(42), u"", u"42"},
        {DataValue::integer(42), u"%.6d", u"000042"},
        {DataValue::integer(42), u"No.%-4d|", u"No.42  |"},
        {DataValue::integer(255), u"%x", u"FF"},
        {DataValue::integer(42), u"%s", u"42"},
        {DataValue::integer(42), u"%d %d", u"42"},
        {DataValue::integer(42), u"=42", u"[X]"},
        {DataValue::integer(42), u"= 41", u"[ ]"},
        {DataValue::real(1234.5), u"", u"1234.5"},
        {DataValue::money(1234.5), u"#,##0.00", u"1 234.50"},
        {DataValue::money(1234567.456), u"#,##0.00", u"1 234 567.46"},
        {DataValue::real(-1234.5), u"0.00", u"-1234.50"},
        {DataValue::real(0.5), u"#.##", u".5"},
        {DataValue::real(5), u"0.##", u"5"},
        {DataValue::real(7), u"000", u"007"},
        {DataValue::real(-3), u"0.00;(0.00)", u"(3.00)"},
        {DataValue::real(0), u"0.00;-0.00;ноль", u"ноль"},
        {DataValue::money(12), u"0.00 руб.", u"12.00 руб."},
        {DataValue::date(QDate(2024, 3, 5)), u"", u"05.03.2024"},
        {DataValue::date(stamp), u"", u"05.03.2024 09:07:03"},
        {DataValue::date(stamp), u"dd.mm.yyyy", u"05.03.2024"},
        {DataValue::date(stamp), u"yyyymmdd hh:nn:ss", u"20240305 09:07:03"},
        {DataValue::date(stamp), u"d mmmm yyyy 'г.'", u"5 Март 2024 г."},
        {DataValue::date(stamp), u"hh:mm", u"09:07"},
        {DataValue::date(stamp), u"dd/mm/yy", u"05.03.24"},
        {DataValue::boolean(true), u"=1", u"True"},
        {DataValue(u"first\r\nsecond\r\nthird"), u"[2]", u"second"},
        {DataValue(u"first\r\nsecond"), u"[3]", u""},
        {DataValue(u"first\r\nsecond"), u"[0]", u""},
        {DataValue(u"a\r\nb\nc"), u"%nocrlf", u"a b c"},
        {DataValue(u"text"), u"#,##0.00", u"text"},
    };
    // The format names the case in a failure, since values repeat across cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.format).toStdString());
        EXPECT_EQ(FormatTemplateValue(c.value, QString::fromUtf16(c.format)),
                  QString::fromUtf16(c.expected));
    }
}

TEST(TextTemplate, TodayUnlessThePoolsHaveIt)
{
    // The blank right after a marker belongs to its area, so the comma is
    // what keeps the two values apart.
    const QStringList templ = lines({u"<TODAY>, <today yyyy>"});
    // The default form of TODAY is day.month.year.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString year = QString::number(QDate::currentDate().year());
    // TODAY is matched regardless of case, and the second marker's format gives only the year.
    EXPECT_EQ(fill(templ, Pools()), today + QStringLiteral(", ") + year + QStringLiteral("\r\n"));
    // A "Today" value in the pools replaces the built-in date for both markers, and the text value
    // ignores the "yyyy" format.
    EXPECT_EQ(fill(templ, Pools().set(u"Today", u"вчера")), QStringLiteral("вчера, вчера\r\n"));
}

TEST(TextTemplate, FillsFromTheProgramsPoolsAndLeavesThemAlone)
{
    // Starts from an empty global stack and pushes a settings pool, as the program has.
    DataPools().Clear();
    DataPools()
        .Push(std::make_unique<TDataPool>(QStringLiteral("Settings")))
        ->SetValue(QStringLiteral("CLIENT.NAME"), DataValue(u"ООО Ромашка"));
    {
        // ScopedPool pushes the record pool for this block and takes it off at the end.
        ScopedPool record(std::make_unique<TDataPool>(QStringLiteral("v_DocumentsData")));
        record.pool()->SetValue(QStringLiteral("DocNumber"), DataValue::integer(12));
        // "client.name" finds the value stored as "CLIENT.NAME", and the two pools are searched
        // together.
        EXPECT_EQ(FillTextTemplate(lines({u"<client.name>, No.<DocNumber>"})),
                  QStringLiteral("ООО Ромашка, No.12\r\n"));
        EXPECT_EQ(FillTextTemplateWide(lines({u"<client.name>"})),
                  QStringLiteral("ООО Ромашка\r\n"));
    }
    // Only the settings pool is left: neither fill pushed a pool that stayed, and the scoped one
    // is gone.
    EXPECT_EQ(DataPools().Count(), 1);
    // Leaves the global stack empty for other tests.
    DataPools().Clear();
}
