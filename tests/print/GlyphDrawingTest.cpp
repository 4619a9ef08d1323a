// Texts drawn from the glyphs their layout shaped (and several texts of a
// table row drawn as one run of glyphs) read and look as the same texts drawn
// by QPainter::drawText at the same places: poppler extracts the same words at
// the same boxes and renders the same pixels.
#include "FishTestSupport.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextLayout>

namespace {

// Each word pdftotext finds, with its box to a hundredth of a point.
QStringList wordBoxes(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed>")};
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QStringList out;
    for (auto it = word.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(m.captured(5))
                   .arg(m.captured(1).toDouble(), 0, 'f', 2)
                   .arg(m.captured(2).toDouble(), 0, 'f', 2)
                   .arg(m.captured(3).toDouble(), 0, 'f', 2)
                   .arg(m.captured(4).toDouble(), 0, 'f', 2);
    }
    return out;
}

// The first page rendered at 100 dpi in grey, as poppler draws it.
QByteArray pagePixels(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "<pdftoppm failed>";
    return process.readAllStandardOutput();
}

TEST(glyphDrawing, TextsReadAndLookAsDrawnAsText)
{
    // Cyrillic with signs, ligature and kerning pairs, a long text that
    // breaks over lines, a right-aligned amount, and texts the engine leaves
    // to drawText (a tab, right-to-left letters, another script's font); then
    // a date, an amount and words as a list has them.
    const QStringList texts = {
        QStringLiteral("Платёж № 17 «ООО Вектор» — 1 234,56 ₽"),
        QStringLiteral("office fluffy affluent fiords ffl"),
        QStringLiteral("AVATAR To Wa Ty LT Yo Av"),
        QStringLiteral("ИП Иванов Иван Иванович, получатель платежа по договору поставки "
                       "№ 17/2024 от 01.03.2024 (без НДС)"),
        QStringLiteral("1 234 567,89"),
        QStringLiteral("Итого:\tсумма"),
        QStringLiteral("שלום мир"),
        QStringLiteral("漢字 and Latin"),
        QStringLiteral("01.03.2024"),
        QStringLiteral("15 000,00"),
        QStringLiteral("Отправлен Иванов Иван Иванович"),
    };
    const struct
    {
        const char *font; // the template's font
        QFont qfont;
    } fonts[] = {
        {R"({"face": "Arial", "size": 11})",
         [] {
             QFont f(QStringLiteral("Arial"));
             f.setPointSize(11);
             return f;
         }()},
        {R"({"face": "Times New Roman", "size": 9, "style": "bold italic"})",
         [] {
             QFont f(QStringLiteral("Times New Roman"));
             f.setPointSize(9);
             f.setWeight(QFont::Bold);
             f.setItalic(true);
             return f;
         }()},
        {R"({"face": "Arial", "size": 10, "style": "underline"})",
         [] {
             QFont f(QStringLiteral("Arial"));
             f.setPointSize(10);
             f.setUnderline(true);
             return f;
         }()},
    };
    for (const auto &font : fonts) {
        QString paragraphs;
        QMap<QString, QString> values;
        // Each text once more without its last character after them all: a
        // new text made of pairs of characters the job has shaped already,
        // which it places without shaping.
        for (qsizetype i = 0; i < 2 * texts.size(); ++i) {
            const qsizetype k = i % texts.size();
            const QString name = QStringLiteral("T%1").arg(i);
            values.insert(name, i == k ? texts[k] : texts[k].chopped(1));
            // The long text in a narrow column, the amount to the right.
            paragraphs += QStringLiteral(R"(%1{"paragraph": {"right": %2, "align": "%3",
                              "runs": [{"field": "%4"}]}})")
                              .arg(i ? QStringLiteral(",") : QString())
                              .arg(k == 3 ? 12000 : 0)
                              .arg(k == 4 ? QStringLiteral("right") : QStringLiteral("left"))
                              .arg(name);
        }
        // A table row of short texts too: its cells' texts go out together.
        const QString row = QStringLiteral(R"(,{"table": {"rows": 1, "columns": 4, "borders": 0,
            "columnWidths": [2000, 3000, 4000, 3000], "cells": [
            {"row": 0, "column": 0, "paragraphs": [{"runs": [{"field": "T4"}]}]},
            {"row": 0, "column": 1, "paragraphs": [{"runs": [{"field": "T2"}]}]},
            {"row": 0, "column": 2, "paragraphs": [{"runs": [{"field": "T1"}]}]},
            {"row": 0, "column": 3, "paragraphs": [{"align": "right", "runs": [{"field": "T4"}]}]}
            ]}})");
        const QByteArray json =
            QStringLiteral(R"({"fonts": [%1], "sections": [{"name": "P", "objects": [%2]}]})")
                .arg(QString::fromLatin1(font.font), paragraphs + row)
                .toUtf8();
        auto fish = std::make_unique<TFishProcessor>();
        fish->LoadFromTemplate(templateFromJson(json.constData()));
        fish->OnReturnField = mapHandler(values);
        fish->AddSection(QStringLiteral("P"));

        QTemporaryDir dir;
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        const QString drawn = dir.filePath(QStringLiteral("drawn.pdf"));
        std::vector<FishDrawOp> ops;
        {
            auto writer = a4Writer(printed);
            fish->Print(*writer, &ops);
        }
        // The same texts drawn as text where the engine placed them, on an
        // opaque white background as a template font with one asks.
        {
            auto writer = a4Writer(drawn);
            QPainter painter(writer.get());
            painter.setFont(font.qfont);
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(Qt::white);
            const int ascent = QFontMetrics(font.qfont, writer.get()).ascent();
            for (const FishDrawOp &op : ops)
                if (op.kind == FishDrawOp::Kind::Text)
                    painter.drawText(QPoint(op.rect.x(), op.rect.y() + ascent), op.text);
        }
        ASSERT_GT(ops.size(), size_t(texts.size())) << font.font << ": the long text breaks";
        const QStringList words = wordBoxes(printed);
        EXPECT_GT(words.size(), 30) << font.font;
        EXPECT_EQ(words, wordBoxes(drawn)) << font.font;
        EXPECT_TRUE(pagePixels(printed) == pagePixels(drawn)) << font.font;
    }
}

// A text made only of pairs of characters the job has shaped before is placed
// without shaping, yet with the glyphs, places, width and cell a layout gives
// it; a text with a pair never seen, a pair the shaper joins or letters of two
// scripts is shaped.
TEST(glyphDrawing, TextsOfSeenPairsArePlacedAsShaped)
{
    enum Placed { No, Yes, UnlessJoined };
    const struct
    {
        QString seen; // shaped first
        QString text;
        Placed placed;
    } cases[] = {
        {QStringLiteral("1 234 567,89"), QStringLiteral("4 567,8"), Yes},
        {QStringLiteral("01.03.2024 12.11.2025"), QStringLiteral("11.03.2025"), Yes},
        {QStringLiteral("Отправлен Иванов Иван Иванович"), QStringLiteral("Иван Иванов"), Yes},
        {QStringLiteral("AVATAR To Wa Ty LT Yo Av"), QStringLiteral("Yo AVATAR"), Yes},
        {QStringLiteral("№ 17 «ООО Вектор» — 1 234,56"), QStringLiteral("«ООО Вектор» — 1"), Yes},
        {QStringLiteral("Иванов Иван"), QStringLiteral("Иванович"), No},
        {QStringLiteral("fluffy office fluffy"), QStringLiteral("office fluffy"), UnlessJoined},
        {QStringLiteral("Ivanov Иванов"), QStringLiteral("Иванов Ivanov"), No},
    };
    QTemporaryDir dir;
    auto writer = a4Writer(dir.filePath(QStringLiteral("unused.pdf")));
    for (const char *face : {"Arial", "Times New Roman"}) {
        QFont font(QString::fromLatin1(face));
        font.setPointSize(10);
        const QFontMetrics metrics(font, writer.get());
        for (const auto &c : cases) {
            ShapedTexts shapedTexts;
            shapedTexts.shape(0, font, metrics, writer.get(), c.seen);
            const auto shaped = shapedTexts.shapeForDrawing(0, font, metrics, writer.get(), c.text);
            const QString what = QString::fromLatin1(face) + u' ' + c.text;
            QTextLayout layout(c.text, font, writer.get());
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = line.glyphRuns();
            const bool joined =
                runs.size() == 1 && runs.front().glyphIndexes().size() != c.text.size();
            EXPECT_EQ(!shaped->offsets.empty(),
                      c.placed == Yes || (c.placed == UnlessJoined && !joined))
                << qPrintable(what);
            EXPECT_EQ(shaped->width, metrics.horizontalAdvance(c.text)) << qPrintable(what);
            if (runs.size() != 1) {
                EXPECT_FALSE(shaped->drawnByGlyphs()) << qPrintable(what);
                continue;
            }
            QList<QPointF> positions = runs.front().positions();
            for (QPointF &p : positions)
                p.ry() -= line.ascent();
            EXPECT_EQ(shaped->glyphs.glyphIndexes(), runs.front().glyphIndexes())
                << qPrintable(what);
            EXPECT_EQ(shaped->glyphs.positions(), positions) << qPrintable(what);
            EXPECT_EQ(shaped->glyphs.rawFont(), runs.front().rawFont()) << qPrintable(what);
            EXPECT_EQ(shaped->cell, QRectF(0, -line.ascent(), line.horizontalAdvance(),
                                           line.ascent() + line.descent()))
                << qPrintable(what);
        }
    }
}

} // namespace
