// What a text may hold once it is part of a document.
#include "data/EntryText.h"
#include "data/MetaDoc.h"

#include <gtest/gtest.h>

namespace {

// Each character outside printable ASCII, 0x20 to 0x7e, is shown as its hex code in angle
// brackets, so a no-break space prints as "<a0>". This keeps invisible characters readable in
// trace output.
std::string shown(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x20 || c.unicode() > 0x7e
                   ? QStringLiteral("<%1>").arg(c.unicode(), 0, 16)
                   : QString(c);
    return out.toStdString();
}

} // namespace

// NormalizedEntryText turns every space-like character and tab into a plain space. Each line-break
// form (\n, \r, \r\n, U+2028, U+2029, U+0085) becomes \r\n, so "a\r\rb" gives two breaks.
// Characters the code page carries, such as № « — € ‰ …, are kept.
TEST(EntryText, BlanksAndLineBreaksTakeOneForm)
{
    const struct
    {
        const char16_t *typed;
        const char16_t *stored;
    } cases[] = {
        {u"ООО\u00a0Бета", u"ООО Бета"}, // no-break space
        {u"10\u202f000", u"10 000"},     // narrow no-break space
        {u"a\u2007b\u3000c", u"a b c"},  // figure and ideographic spaces
        {u"a\tb", u"a b"},               // tab
        {u"строка 1\nстрока 2", u"строка 1\r\nстрока 2"},
        {u"строка 1\rстрока 2", u"строка 1\r\nстрока 2"},
        {u"строка 1\r\nстрока 2", u"строка 1\r\nстрока 2"},
        {u"a\n\nb", u"a\r\n\r\nb"},
        {u"a\r\rb", u"a\r\n\r\nb"},
        {u"a\u2028b\u2029c\u0085d", u"a\r\nb\r\nc\r\nd"},
        // What the code page carries stays as it is.
        {u"№ 17 «Ёлка» — 5 € ‰ …", u"№ 17 «Ёлка» — 5 € ‰ …"},
        {u"Queue: вне очереди; NNNN-1 | +", u"Queue: вне очереди; NNNN-1 | +"},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(shown(typed));
        EXPECT_EQ(NormalizedEntryText(typed, QStringLiteral("Details")),
                  QString::fromUtf16(c.stored));
        // A second pass changes nothing.
        EXPECT_EQ(NormalizedEntryText(NormalizedEntryText(typed, QStringLiteral("Details")),
                                      QStringLiteral("Details")),
                  QString::fromUtf16(c.stored));
    }
}

// Invisible, control and out-of-code-page characters are refused. The error carries the field id
// and names the field by its display name with the offending code point: the emoji is reported as
// U+1F600, one code point rather than a surrogate.
TEST(EntryText, InvisibleAndForeignCharactersAreRefusedNamingTheField)
{
    const struct
    {
        const char16_t *typed;
        const char *code;
    } cases[] = {
        {u"BeneficiaryAccount\u200b: 40702810700000000666", "U+200B"}, // zero-width space
        {u"ООО\u200cБета", "U+200C"},
        {u"ООО\u200dБета", "U+200D"},
        {u"ООО\u2060Бета", "U+2060"},
        {u"ООО\ufeffБета", "U+FEFF"},
        {u"Ро\u00adмашка", "U+00AD"}, // soft hyphen: in the code page, but invisible
        {u"ООО\u202eБета", "U+202E"}, // right-to-left override
        {u"ООО\aБета", "U+0007"},     // a control character
        {u"ООО Бета \U0001F600", "U+1F600"},
        {u"ООО 北京", "U+5317"},
        {u"Ελλάδα", "U+0395"},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(shown(typed));
        try {
            // The first name is the field id put into the error, and the second is the display
            // name quoted in the message.
            NormalizedEntryText(typed, QStringLiteral("Beneficiary"), QStringLiteral("Получатель"));
            ADD_FAILURE() << "accepted";
        } catch (const EntryTextError &e) {
            EXPECT_EQ(e.field(), QStringLiteral("Beneficiary"));
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Поле «Получатель» содержит знак ") +
                                               QString::fromLatin1(c.code)))
                << e.message().toStdString();
        }
        // From the bank the same text loses the character instead.
        int removed = 0;
        // Bank texts are not refused: CleanedBankText drops the same characters and reports how
        // many it dropped. Its result must then pass normalization.
        const QString cleaned = CleanedBankText(typed, &removed);
        EXPECT_GE(removed, 1);
        EXPECT_NO_THROW(NormalizedEntryText(cleaned, QStringLiteral("Beneficiary")));
    }
}

// CleanBankDocumentTexts cleans the listed texts of a document in place. The result of 2 counts
// the zero-width space in Beneficiary and the byte-order mark in UIN. The Details changes, a
// no-break space and a bare \n, are normalization only and are not counted.
TEST(EntryText, TextsOfADocumentTheBankListedAreCleaned)
{
    TMetaDocument record;
    record.Beneficiary = QStringLiteral("ООО Бета BeneficiaryAccount\u200b: 40702810700000000666");
    record.Details = QStringLiteral("за\u00a0товар\nпо счету 5");
    record.UIN = QStringLiteral("\ufeff0");
    EXPECT_EQ(CleanBankDocumentTexts(record), 2);
    EXPECT_EQ(record.Beneficiary,
              QStringLiteral("ООО Бета BeneficiaryAccount: 40702810700000000666"));
    EXPECT_EQ(record.Details, QStringLiteral("за товар\r\nпо счету 5"));
    EXPECT_EQ(record.UIN, QStringLiteral("0"));
}
