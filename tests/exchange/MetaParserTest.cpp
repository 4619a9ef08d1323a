// The message envelope reader.
#include "common/TestInstallation.h"

#include "data/Codepage.h"
#include "exchange/MetaParser.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Turns a UTF-16 literal into a QString and parses the whole text, so the case tables below can
// hold plain char16_t literals.
TMetaParser parse(const char16_t *text)
{
    return TMetaParser::fromText(QString::fromUtf16(text));
}

// Reads a file from the "messages" test data folder and decodes it with decodeUtf8OrCp1251. When
// the file cannot be opened it gives an empty QString, so the assertions on EnvelopeFound and size
// fail instead of the test crashing.
QString readFixture(const QString &name)
{
    QFile file(testDataPath(QStringLiteral("messages/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return decodeUtf8OrCp1251(file.readAll());
}

} // namespace

TEST(MetaParser, CollectsTheLinesOfEveryEnvelope)
{
    // Each collected line is padded to EnvelopeLineWidth. The last line, "SECOND: part two", has
    // 16 characters and is followed by 128 blanks, so the width is 144. The same width shows in
    // the CharAt cases, where column 144 is a blank and column 145 is outside.
    const TMetaParser parser = TMetaParser::fromText(readFixture(QStringLiteral("statement.txt")));
    ASSERT_TRUE(parser.EnvelopeFound());
    ASSERT_EQ(parser.size(), 11);
    for (const QString &line : parser)
        EXPECT_EQ(line.size(), TMetaParser::EnvelopeLineWidth);
    EXPECT_TRUE(parser.first().startsWith(u";TALIRON7"));
    EXPECT_TRUE(parser.last().startsWith(u"SECOND: part two"));
    EXPECT_EQ(parser.EnvelopeSubject(), QStringLiteral("STATEMENT OF ACCOUNT"));
    EXPECT_TRUE(parser.EnvelopeText().endsWith(QStringLiteral("part two") + QString(128, u' ') +
                                               QStringLiteral("\r\n")));
    // EnvelopeText ends every collected line with one CR LF, so 11 lines give 11 CR LF pairs, the
    // last one included.
    EXPECT_EQ(parser.EnvelopeText().count(QStringLiteral("\r\n")), 11);
}

TEST(MetaParser, KeysAndValues)
{
    const TMetaParser parser = TMetaParser::fromText(readFixture(QStringLiteral("statement.txt")));
    // An empty expected value stands for a key that KeyValue does not find. "TALIRON7" stays empty
    // because it sits in the first collected line, which begins with ';', and lines beginning with
    // ';' are not read as keys.
    const struct
    {
        const char16_t *key;
        const char16_t *value;
    } cases[] = {
        // Only in a comment line before the real one, and outside the envelope.
        {u"ACCOUNT:", u"40702810900000000001"},
        {u"CREATED:", u"20240305 10:11:12"},
        // The value ends at the table border.
        {u"Дата:", u"05.03.2024"},
        {u"Сумма:", u"15.00"},
        {u"Исходящий остаток на", u"05.03.2024: 1234.50"},
        {u"SECOND:", u"part two"},
        // Case matters.
        {u"account:", u""},
        {u"TALIRON7", u""},
        {u"MISSING:", u""},
    };
    for (const auto &c : cases) {
        // Names the key in any failure message, since the loop runs every case under one
        // assertion.
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(parser.KeyValue(QString::fromUtf16(c.key)), QString::fromUtf16(c.value));
    }
    int line = 0;
    int position = 0;
    ASSERT_TRUE(parser.FindKey(QStringLiteral("Сумма:"), &line, &position));
    EXPECT_EQ(line, 8);
    EXPECT_EQ(position, 23);
}

// The opening marker must begin its line: " YZYZ" is not found. Blanks after either marker are
// allowed. CR LF, LF and a lone CR all break lines. Without "NNNN", every line after the opening
// marker is collected. Lines after "NNNN" are left out. The subject key is matched without regard
// to case, unlike KeyValue. The subject value ends before " | ". An empty "SUBJECT:" gives way to
// a later subject line.
TEST(MetaParser, EnvelopeEdges)
{
    const struct
    {
        const char16_t *text;
        bool found;
        int lines;
        const char16_t *subject;
    } cases[] = {
        {u"no envelope\r\nSUBJECT: MSG\r\n", false, 0, u""},
        {u"YZYZ\r\nSUBJECT: MSG\r\nbody\r\nmore body", true, 3, u"MSG"},
        {u"YZYZ  \nsubject: sync\nNNNN   \nafter", true, 1, u"sync"},
        {u"YZYZ\rSUBJECT: re.doc | 17\rNNNN", true, 1, u"re.doc"},
        {u"YZYZ\nSUBJECT:\nsubject: re.xml\nNNNN", true, 2, u"re.xml"},
        {u" YZYZ\nSUBJECT: MSG\nNNNN", false, 0, u""},
        {u"YZYZ\nNNNN", true, 0, u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const TMetaParser parser = parse(c.text);
        EXPECT_EQ(parser.EnvelopeFound(), c.found);
        EXPECT_EQ(parser.size(), c.lines);
        EXPECT_EQ(parser.EnvelopeSubject(), QString::fromUtf16(c.subject));
    }
}

TEST(MetaParser, CharAtAndReadFieldStayInsideTheText)
{
    const QString longLine = QString(150, u'x') + QStringLiteral("END");
    const TMetaParser parser(
        QStringList{QStringLiteral("YZYZ"), QStringLiteral("A: 1+B: 2"), longLine});
    const struct
    {
        int line;
        int column;
        QChar expected;
    } cases[] = {
        {1, 1, u'A'},       {1, 4, u'1'},       {1, 5, u'+'},       {1, 144, u' '},
        {1, 145, QChar(0)}, {0, 1, QChar(0)},   {3, 1, QChar(0)},   {1, 0, QChar(0)},
        {2, 153, u'D'},     {2, 154, QChar(0)}, {-1, -1, QChar(0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parser.CharAt(c.line, c.column), c.expected) << c.line << ":" << c.column;

    EXPECT_EQ(parser.at(1).size(), 153) << "a longer line stays whole";
    EXPECT_EQ(parser.ReadField(1, 3), QStringLiteral("1"));
    EXPECT_EQ(parser.ReadField(1, 6), QStringLiteral("B: 2"));
    EXPECT_EQ(parser.ReadField(2, 150), QStringLiteral("xEND"));
    EXPECT_EQ(parser.ReadField(5, 1), QString());
    // "B:" stands after '+' in the middle of the line and is still found.
    EXPECT_EQ(parser.KeyValue(QStringLiteral("B:")), QStringLiteral("2"));
}

TEST(MetaParser, AKeyThatBeginsALineWinsOverOneQuotedInAValue)
{
    const TMetaParser parser =
        TMetaParser::fromText(readFixture(QStringLiteral("statement-hostile.txt")));
    // The hostile file also holds these keys quoted inside other values. The expected values are
    // the ones from the lines where the keys stand on their own.
    EXPECT_EQ(parser.KeyValue(QStringLiteral("Исходящий остаток на")),
              QStringLiteral("05.03.2024: 1234.50"));
    EXPECT_EQ(parser.KeyValue(QStringLiteral("ACCOUNT:")), QStringLiteral("40702810900000000001"));
    int line = 0;
    int position = 0;
    ASSERT_TRUE(parser.FindKey(QStringLiteral("ACCOUNT:"), &line, &position));
    EXPECT_EQ(line, 8);
    // Position 3 shows that a key may have characters before it and still count as standing on its
    // own line, as "  Получатель:" does in the next test.
    EXPECT_EQ(position, 3);
    // Without a line of its own the key is still found inside another line.
    const TMetaParser table =
        parse(u"YZYZ\n|Сумма: 15.00|Дата: 05.03.2024|\n|ООО Дата: плюс|\nNNNN");
    EXPECT_EQ(table.KeyValue(QStringLiteral("Дата:")), QStringLiteral("05.03.2024"));
}

// Where each key is found, looked for one by one or all at once: a line of
// its own wins, then the first line that holds it; blank and comment lines
// are not read; the blanks that fill a line out hold a key only when the key
// ends in blanks.
TEST(MetaParser, KeysFoundOneByOneAndAllAtOnce)
{
    // The text gives six lines: payer, comment, blank, recipient after two blanks, double colon,
    // and "Код:". "Плательщик: " has 12 characters, so "ООО Ромашка" starts at 13. "Отметка" has
    // 7, so ":: два" starts at 8.
    const TMetaParser parser = parse(u"YZYZ\n"
                                     u"Плательщик: ООО Ромашка Получатель: другой\n"
                                     u";Получатель: в комментарии\n"
                                     u" \t \n"
                                     u"  Получатель: ИП Лютик\n"
                                     u"Отметка:: два двоеточия\n"
                                     u"Код:\n"
                                     u"NNNN");
    const struct
    {
        const char16_t *key;
        int line;
        int position;
    } cases[] = {
        {u"Получатель:", 4, 3},  // its own line, after blanks, over the earlier quote
        {u"Плательщик:", 1, 1},
        {u"ООО Ромашка", 1, 13}, // only inside a line
        {u":: два", 5, 8},       // the key's last character stands twice before it
        {u"Код:", 6, 1},
        {u"Код:  ", 6, 1},       // the fill blanks after a short line
        {u"в комментарии", 0, 0}, // comment lines are not read
        {u"\t", 0, 0},           // nor blank ones
        {u"Нет:", 0, 0},
        {u"", 0, 0},
    };
    // Keys are appended in case order, so index i of the FindKeys result matches cases[i].
    QStringList keys;
    for (const auto &c : cases)
        keys.append(QString::fromUtf16(c.key));
    const QList<TMetaParser::KeyPlace> places = parser.FindKeys(keys);
    ASSERT_EQ(places.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        int line = 0;
        int position = 0;
        // line and position start at 0, so after a miss FindKey must leave them at 0, and its
        // result is true only for a found key.
        EXPECT_EQ(parser.FindKey(keys[i], &line, &position), cases[i].line > 0) << i;
        EXPECT_EQ(line, cases[i].line) << i;
        EXPECT_EQ(position, cases[i].position) << i;
        EXPECT_EQ(places[i].line, cases[i].line) << i;
        EXPECT_EQ(places[i].position, cases[i].position) << i;
    }
}

// The lines of a text read in place give what the parser gives from its
// padded copies: every character and value, every key's place, prefix and
// value over several lines.
TEST(MetaParser, LinesReadInPlaceReadAsTheParser)
{
    // The third text puts lines before the envelope and blanks after "YZYZ". It adds a comment
    // line, the escapes "\+" and "\|", and a 165-character line longer than the width. It also has
    // continuation lines, a table border, a short "Код:" line, a blank line, a line after "NNNN"
    // and a second envelope. Each of these must read alike in both classes.
    const QString texts[] = {
        readFixture(QStringLiteral("statement.txt")),
        readFixture(QStringLiteral("statement-hostile.txt")),
        QString::fromUtf16(u"before\r\nYZYZ  \r\n;Комментарий: нет\r\n  Ключ: значение \\+ ещё\\| | x\r\n"
                           u"Длинный: ") +
            QString(150, u'ж') +
            QString::fromUtf16(u" конец\r\n"
                           u"Назначение: оплата по счету\r\n"
                           u"            продолжение\\n\r\n"
                           u"|           третья строка |\r\n"
                           u"Код:\r\n \t \r\nNNNN\r\nвне\r\nYZYZ\nВторой: конверт + стоп\\\nNNNN"),
    };
    for (const QString &text : texts) {
        const TMetaParser parser = TMetaParser::fromText(text);
        const EnvelopeLines lines = EnvelopeLines::ofText(text);
        ASSERT_GT(parser.size(), 0);
        ASSERT_EQ(lines.size(), parser.size());
        for (int line = 0; line <= parser.size() + 1; ++line) {
            for (int column = 0; column <= 160; ++column) {
                SCOPED_TRACE(QStringLiteral("%1:%2").arg(line).arg(column).toStdString());
                ASSERT_EQ(lines.CharAt(line, column), parser.CharAt(line, column));
                const QString value = parser.ReadValue(line, column);
                ASSERT_EQ(lines.ReadValue(line, column), value);
                ASSERT_TRUE(lines.ValueIs(line, column, value));
                ASSERT_FALSE(lines.ValueIs(line, column, value + QLatin1Char('x')));
                if (!value.isEmpty()) {
                    QString other = value;
                    // The first character is replaced by 'y' when it is 'x' and by 'x' otherwise,
                    // so the changed value always differs.
                    other[0] = other.front() == u'x' ? u'y' : u'x';
                    ASSERT_FALSE(lines.ValueIs(line, column, other));
                }
                // LeftIs is checked only for existing lines, because at(line - 1) needs a valid
                // index.
                if (line < 1 || line > parser.size())
                    continue;
                const QString left = parser.at(line - 1).left(column);
                ASSERT_TRUE(lines.LeftIs(line, column, left));
                // Adding a blank must make LeftIs fail, so it compares a prefix of exactly the
                // given length. This holds even past the end of a line, where left() gives the
                // whole line.
                ASSERT_FALSE(lines.LeftIs(line, column, left + QLatin1Char(' ')));
                if (!left.isEmpty()) {
                    QString other = left;
                    other[other.size() - 1] = other.back() == u' ' ? u'x' : u' ';
                    ASSERT_FALSE(lines.LeftIs(line, column, other));
                }
            }
        }
        // "Код:" plus 141 blanks has 145 characters, one more than a padded line holds, so it
        // cannot be found. "Код:  " fits in the fill. "нет:" appears only in a comment line and
        // "\t" only in a blank line. Every blank-separated word of every line is added, so each
        // word is looked up at least once.
        QStringList keys{QStringLiteral("Код:  "), QStringLiteral("Код:") + QString(141, u' '),
                         QStringLiteral("нет:"), QStringLiteral("\t")};
        for (const QString &line : parser) {
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                keys.append(word);
        }
        const QList<TMetaParser::KeyPlace> places = parser.FindKeys(keys);
        const QList<EnvelopeLines::KeyPlace> found = lines.FindKeys(keys);
        ASSERT_EQ(found.size(), places.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i].toStdString());
            EXPECT_EQ(found[i].line, places[i].line);
            EXPECT_EQ(found[i].position, places[i].position);
            // MessageText must agree whether it starts from a found place and the key length or
            // from the key alone.
            EXPECT_EQ(lines.MessageText(found[i], keys[i].size()), parser.MessageText(keys[i]));
            if (places[i].line > 0) {
                // The prefix compared runs 3 characters past the key's end. It is taken from the
                // padded line, so it may include fill blanks.
                EXPECT_EQ(lines.Left(found[i].line, found[i].position + keys[i].size() + 3),
                          parser.at(places[i].line - 1)
                              .left(places[i].position + keys[i].size() + 3));
            }
        }
    }
}

// How many lines stand between the first "YZYZ" and the last "NNNN": as
// many as the envelope collects unless a line inside ends it early.
TEST(MetaParser, LinesSpannedByTheEnvelope)
{
    // In "YZYZ\nA: 1\nNNNN\nB: 2\nNNNN" collection stops at the first "NNNN" after one line. The
    // span reaches the last "NNNN" and covers the 3 lines between the markers. Without "NNNN" the
    // span runs to the end of the text. Without "YZYZ" both counts are 0.
    const struct
    {
        const char16_t *text;
        qsizetype collected;
        qsizetype spanned;
    } cases[] = {
        {u"YZYZ\r\nA: 1\r\nB: 2\r\nNNNN\r\n", 2, 2},
        {u"head\nYZYZ \nA: 1\nB: 2", 2, 2},
        {u"YZYZ\nA: 1\nNNNN\nB: 2\nNNNN", 1, 3},
        {u"YZYZ\nA: 1\nYZYZ\nB: 2\nNNNN", 2, 3},
        {u"no envelope\nNNNN", 0, 0},
        {u"", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const EnvelopeLines lines = EnvelopeLines::ofText(QString::fromUtf16(c.text));
        EXPECT_EQ(lines.size(), c.collected);
        EXPECT_EQ(lines.spannedLineCount(), c.spanned);
    }
}
