/*
 * Runs the render command from its argument list: typed values go into a fresh data pool, the
 * template file is loaded, the named sections are added in order and the print list is printed to
 * a PDF writer. Errors of the command itself travel as RenderError carrying their exit code, and
 * one catch turns each into a single line on err; the engine's field-format and busy errors are
 * caught beside it with code 1. With --dump and no --pdf the PDF is written into a memory buffer
 * that is dropped, so only the drawing operations reach out.
 */
#include "print/FishRender.h"

#include "data/DataPool.h"
#include "print/FieldFunctions.h"
#include "print/FishProcessor.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QPdfWriter>
#include <QTextStream>

namespace {

// Thrown only inside RunFishRender; code becomes the exit status, 1 for a user error and 2 for a
// usage error.
struct RenderError
{
    QString message;
    int code;
};

QPair<QString, QString> nameValue(const QString &option, const QString &word)
{
    const qsizetype eq = word.indexOf(u'=');
    // eq <= 0 rejects both a word without '=' and an empty name, so "=x" fails while "a=" gives an
    // empty value; "a=b=c" splits at the first '=' into "a" and "b=c".
    if (eq <= 0)
        throw RenderError{QStringLiteral("%1 wants NAME=VALUE, not \"%2\"").arg(option, word), 2};
    return {word.left(eq), word.mid(eq + 1)};
}

double number(const QString &option, const QString &text)
{
    bool ok = false;
    // The C locale makes "1.5" parse whatever the system locale is, while "1,5" fails with code 1.
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw RenderError{QStringLiteral("%1: \"%2\" is not a number").arg(option, text), 1};
    return v;
}

} // namespace

QString FishRenderUsage()
{
    return QStringLiteral("TEMPLATE.fsh [--value NAME=TEXT] [--int NAME=N] [--money NAME=X] "
                          "[--float NAME=X] [--date NAME=YYYY-MM-DD[THH:MM:SS]] [--dpi N] "
                          "(--pdf OUT.pdf | --dump) SECTION...");
}

int RunFishRender(const QStringList &args, QTextStream &out, QTextStream &err)
{
    try {
        // The pool is filled while the arguments are read but only made current after the template
        // loads, so value options may stand before or after TEMPLATE.
        auto pool = std::make_unique<TDataPool>(QStringLiteral("RENDER"));
        QString templatePath, pdfPath;
        bool dump = false;
        int dpi = 600;
        QStringList sections;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &a = args[i];
            // next() consumes the following argument by advancing the loop index i; an option
            // given as the last word, such as a bare "--pdf", throws a usage error.
            auto next = [&]() {
                if (i + 1 >= args.size())
                    throw RenderError{a + QStringLiteral(" wants a value"), 2};
                return args[++i];
            };
            if (a == u"--dump") {
                dump = true;
            } else if (a == u"--pdf") {
                pdfPath = next();
            } else if (a == u"--dpi") {
                bool ok = false;
                dpi = next().toInt(&ok);
                if (!ok || dpi < 10 || dpi > 4800)
                    throw RenderError{QStringLiteral("--dpi wants a resolution from 10 to 4800"), 2};
            } else if (a == u"--value") {
                const auto [name, text] = nameValue(a, next());
                pool->SetValue(name, DataValue(text));
            } else if (a == u"--int") {
                const auto [name, text] = nameValue(a, next());
                bool ok = false;
                const qint64 v = text.toLongLong(&ok);
                if (!ok)
                    throw RenderError{QStringLiteral("--int: \"%1\" is not a whole number").arg(text), 1};
                pool->SetValue(name, DataValue::integer(v));
            } else if (a == u"--money" || a == u"--float") {
                const auto [name, text] = nameValue(a, next());
                const double v = number(a, text);
                pool->SetValue(name, a == u"--money" ? DataValue::money(v) : DataValue::real(v));
            } else if (a == u"--date") {
                const auto [name, text] = nameValue(a, next());
                // A full ISO date-time is tried first; a plain YYYY-MM-DD falls back to the start
                // of that day.
                QDateTime v = QDateTime::fromString(text, Qt::ISODate);
                if (!v.isValid())
                    v = QDate::fromString(text, Qt::ISODate).startOfDay();
                if (!v.isValid())
                    throw RenderError{QStringLiteral("--date: \"%1\" is not YYYY-MM-DD[THH:MM:SS]").arg(text), 1};
                pool->SetValue(name, DataValue::date(v));
            } else if (a.startsWith(u"--")) {
                throw RenderError{QStringLiteral("unknown option ") + a, 2};
            } else if (templatePath.isEmpty()) {
                templatePath = a;
            } else {
                sections << a;
            }
        }
        // At least one of --pdf and --dump is required; with both, the PDF file is written and the
        // operations are dumped too.
        if (templatePath.isEmpty() || (pdfPath.isEmpty() && !dump))
            throw RenderError{QStringLiteral("usage: ") + FishRenderUsage(), 2};

        QFile file(templatePath);
        if (!file.open(QIODevice::ReadOnly))
            throw RenderError{QStringLiteral("%1: %2").arg(templatePath, file.errorString()), 1};
        const QByteArray data = file.readAll();
        TFishProcessor fish;
        try {
            // The signature is checked first because, as the engine documents, loading a stream
            // without it changes nothing and would end in an empty print.
            if (!ReadFishTemplate(data))
                throw RenderError{templatePath + QStringLiteral(": not a print template"), 1};
            fish.LoadFromBytes(data);
        } catch (const FishFormatError &e) {
            throw RenderError{templatePath + QStringLiteral(": ") + e.message(), 1};
        }
        fish.OnReturnField = ReturnFieldValue;

        // The pool is made available through DataPools() while the sections are added, since each
        // AddSection takes the field values at that moment.
        ScopedPool scoped(DataPools(), std::move(pool));
        for (const QString &s : std::as_const(sections))
            fish.AddSection(s);

        // Section names the template lacks, or sections that yield no entries, leave the print
        // list empty; this is reported instead of writing an empty PDF.
        if (fish.PrintList().empty())
            throw RenderError{QStringLiteral("nothing to print: the template has none of these "
                                             "sections, or they print nothing"),
                              1};
        QBuffer sink;
        std::unique_ptr<QPdfWriter> writer;
        if (pdfPath.isEmpty()) {
            sink.open(QIODevice::WriteOnly);
            writer = std::make_unique<QPdfWriter>(&sink);
        } else {
            writer = std::make_unique<QPdfWriter>(pdfPath);
        }
        writer->setResolution(dpi);
        writer->setPageSize(QPageSize(QPageSize::A4));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer->setCreator(QStringLiteral("Taliron"));
        std::vector<FishDrawOp> operations;
        // Only --dump passes a vector, so only then are the drawing operations collected.
        fish.Print(*writer, dump ? &operations : nullptr);
        // The writer is destroyed before the file is checked, so the check sees the finished
        // output.
        writer.reset();
        if (!pdfPath.isEmpty() && !QFile::exists(pdfPath))
            throw RenderError{pdfPath + QStringLiteral(": cannot be written"), 1};
        for (const FishDrawOp &op : operations)
            out << op.toLine() << '\n';
        out.flush();
        return 0;
    } catch (const RenderError &e) {
        err << e.message << '\n';
        err.flush();
        return e.code;
    } catch (const FieldFormatError &e) {
        err << e.message() << '\n';
        return 1;
    } catch (const PrinterBusyError &e) {
        err << e.message() << '\n';
        return 1;
    }
}
