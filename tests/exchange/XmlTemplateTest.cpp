// The XML layout template engine.
#include "common/TestInstallation.h"

#include "data/Settings.h"
#include "exchange/TemplateError.h"
#include "exchange/TextTemplate.h"
#include "exchange/XmlTemplate.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The picture rows are split at the literal backslash-n, which gives 8 rows. Each field places a
// value at row r1 and column c1 (both count from 1), in nr rows of nc characters. The second
// Amount, at row 9, lies past the last row and leaves no trace. Missing has no value and leaves
// "Sum:" untouched. The quoted, space-padded name with entities is still expected to take the bank
// name.
const char16_t *const Layout = uR"(<?xml version="1.0" encoding="UTF-8"?>
<template>
<text>YZYZ\nFrom:\nTo:\nDoc:      Date:\n|          |\n|          |\nSum:\nNNNN</text>
<fields>
  <field name="from" r1="2" c1="7" nr="1" nc="60"/>
  <field name='&quot;TO&quot; ' r1="3" c1="5" nr="1" nc="30"/>
  <field name="DocumentID" r1="4" c1="6" nr="1" nc="5"/>
  <field name="DocDate" r1="4" c1="17" nr="1" nc="8"/>
  <field name="Details" r1="5" c1="2" nr="2" nc="10"/>
  <field name="Amount" r1="7" c1="6" nr="1" nc="20"/>
  <field name="Missing" r1="7" c1="1" nr="1" nc="3"/>
  <field name="Amount" r1="9" c1="1" nr="1" nc="20"/>
  <field name="Today" r1="1" c1="6" nr="1" nc="10"/>
  <field name="Short" r1="8" c1="6" nr="3" nc="5"/>
</fields>
</template>)";

} // namespace

TEST(XmlTemplate, PlacesValuesByRowAndColumn)
{
    TestInstallation inst;
    // These settings feed the From and To rows. The expected "From:" row joins the client name and
    // the number in brackets.
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
    SetSetting(QStringLiteral("client.number"), QStringLiteral("0042"));
    SetSetting(QStringLiteral("bank.name"), QStringLiteral("Банк"));

    // Only one pool is pushed, so every value the fields read comes from it or from the settings
    // above.
    TDataPoolStack pools;
    TDataPool *pool = pools.Push(std::make_unique<TDataPool>(QStringLiteral("v_DocumentsData")));
    pool->SetValue(QStringLiteral("@ID"), DataValue::integer(12));
    pool->SetValue(QStringLiteral("TheDate"), DataValue::date(QDate(2024, 3, 5)));
    pool->SetValue(QStringLiteral("Details"), DataValue(u"first line\r\nsecond part is long"));
    pool->SetValue(QStringLiteral("Amount"), DataValue::real(1234.5));
    // A break right at the end of the width ends the row's part.
    pool->SetValue(QStringLiteral("Short"), DataValue(u"abcd\r\nefg"));

    // TemplateLines takes the layout as text, and FillXmlTemplate returns the filled picture with
    // CRLF after every row.
    const QString result = FillXmlTemplate(TemplateLines(QString::fromUtf16(Layout)), pools);
    // Today is filled with the current date at fill time, so the expected first row has to be
    // built the same way.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Worked rows: "Doc:" has 5 characters with its space, so DocumentID at column 6 gives "Doc:
    // 12". The picture row is 15 characters long, so DocDate at column 17 is padded with one
    // space, and the date is written as yyyyMMdd. Details fills columns 2 to 11: "first line"
    // takes exactly 10 characters, and "second par" is the next row cut to 10 characters. Amount
    // shows two decimals.
    const QStringList expected{
        QStringLiteral("YZYZ ") + today, QStringLiteral("From: ООО Ромашка [0042]"),
        QStringLiteral("To: Банк"),      QStringLiteral("Doc: 12   Date: 20240305"),
        QStringLiteral("|first line|"),  QStringLiteral("|second par|"),
        QStringLiteral("Sum: 1234.50"),  QStringLiteral("NNNN abcd"),
    };
    EXPECT_EQ(result, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // The fill also writes "now" into the top pool: eight digits, a space, and an hh:mm:ss time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{8} \d\d:\d\d:\d\d$)"))
                    .match(pool->GetValue(QStringLiteral("now")).toText())
                    .hasMatch());
    // The fill leaves the To value in the pool under the lower-case name "to".
    EXPECT_EQ(pool->GetValue(QStringLiteral("to")).toText(), QStringLiteral("Банк"));
}

TEST(XmlTemplate, MalformedTemplateNamesWhere)
{
    TDataPoolStack pools;
    pools.Push(std::make_unique<TDataPool>(QStringLiteral("TEST")));
    try {
        FillXmlTemplate({QStringLiteral("<template>"), QStringLiteral("<text>x</txet>")}, pools);
        FAIL() << "a malformed template must not fill";
    } catch (const TemplateError &e) {
        // If the message lacks the line, e.what() is printed with the failure.
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 2"))) << e.what();
    }
}

// Each field below has a row, column, row count or width near the int limit, or below zero. The
// fill must still finish quickly and produce output no bigger than the two-row picture.
TEST(XmlTemplate, HostileTemplatesCostNoMoreThanTheirPicture)
{
    TDataPoolStack pools;
    TDataPool *pool = pools.Push(std::make_unique<TDataPool>(QStringLiteral("TEST")));
    pool->SetValue(QStringLiteral("v"), DataValue(QStringLiteral("value")));
    QElapsedTimer clock;
    clock.start();
    // Rows, columns and counts far beyond the two-line picture.
    const QString result = FillXmlTemplate(
        {QStringLiteral("<t><text>A\\nB</text><fields>"
                        "<f name=\"v\" r1=\"1\" c1=\"2000000000\" nr=\"2000000000\" nc=\"5\"/>"
                        "<f name=\"v\" r1=\"-2000000000\" c1=\"1\" nr=\"2000000000\" "
                        "nc=\"2000000000\"/>"
                        "<f name=\"v\" r1=\"2\" c1=\"3\" nr=\"1\" nc=\"2000000000\"/>"
                        "</fields></t>")},
        pools);
    // The whole fill of the hostile fields must take under 5 seconds.
    EXPECT_LT(clock.elapsed(), 5000);
    // The picture has two rows, and each ends in CRLF. Fields far out of range add no rows.
    EXPECT_EQ(result.count(QStringLiteral("\r\n")), 2);
    EXPECT_LT(result.size(), 1000);
    // The third field writes at row 2, column 3. Row "B" is padded with one space, and then the
    // value is written with no padding toward the huge width.
    EXPECT_TRUE(result.contains(QStringLiteral("\r\nB value"))) << result.toStdString();

    // Each of these texts must make the fill throw TemplateError: 200 nested elements, entities
    // that expand into entities, a 2 MiB document, and a picture row 5000 characters wide.
    const struct
    {
        const char *what;
        QString text;
    } refused[] = {
        {"nesting", QString(200, u'x').replace(QStringLiteral("x"), QStringLiteral("<a>")) +
                        QString(200, u'x').replace(QStringLiteral("x"), QStringLiteral("</a>"))},
        {"entities", QStringLiteral("<!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                    "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><t><text>&b;</text></t>")},
        {"size", QStringLiteral("<t><text>") + QString(2 * 1024 * 1024, u'x') +
                     QStringLiteral("</text></t>")},
        {"picture width", QStringLiteral("<t><text>") + QString(5000, u'x') +
                              QStringLiteral("</text></t>")},
    };
    for (const auto &c : refused) {
        // The trace names the failing case in the output of EXPECT_THROW.
        SCOPED_TRACE(c.what);
        EXPECT_THROW(FillXmlTemplate({c.text}, pools), TemplateError);
    }
}
