// Printing documents and the documents list into PDF files: taliron-cli print ...
#include "Cli.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/FieldFunctions.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <QPdfWriter>

// In CertificateCommands.cpp.
void PrintCertificateToPdf(const QString &certificate, const QString &out);

namespace {

// The documents of the account dated within the period, in the list's order.
DocumentListPrint listOfAccount(const CliArgs &args)
{
    DocumentListPrint list;
    list.accountId = args.requiredId(QStringLiteral("account"));
    list.dateBegin = args.requiredDate(QStringLiteral("from"));
    list.dateEnd = args.requiredDate(QStringLiteral("to"));
    // The end date goes through DayEndToSQL, so documents at any time on the last day are
    // included. The rows are ordered by date and then by ID.
    const auto rows =
        OpenQuery(QStringLiteral("SELECT [ID] FROM [Documents] WHERE [AccountID]=") +
                  IntToText(list.accountId) + QStringLiteral(" AND [TheDate] BETWEEN ") +
                  DateToSQL(list.dateBegin) + QStringLiteral(" AND ") + DayEndToSQL(list.dateEnd) +
                  QStringLiteral(" ORDER BY [TheDate],[ID]"));
    for (; !rows->eof(); rows->next())
        list.documentIds.append(rows->field(0).asInteger());
    return list;
}

int print(const QStringList &words)
{
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("document"), QStringLiteral("account"),
                        QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("pdf"),
                        QStringLiteral("certificate")});
    args.expectPositional(0, 0);
    const QString out = args.required(QStringLiteral("pdf"));
    const bool oneDocument = args.has(QStringLiteral("document"));
    const bool certificate = args.has(QStringLiteral("certificate"));
    // Exactly one of --document, --account and --certificate must be given; for example,
    // --document together with --certificate sums to 2 and is a usage error.
    if (int(oneDocument) + int(args.has(QStringLiteral("account"))) + int(certificate) != 1)
        throw UsageError();
    // The account form also needs both --from and --to.
    if (!oneDocument && !certificate &&
        !(args.has(QStringLiteral("from")) && args.has(QStringLiteral("to"))))
        throw UsageError();
    openCliDatabase(args);
    LoadSettingsPool();

    // The job prints into a file beside the target, which replaces an
    // existing file only once the job has worked.
    const QFileInfo target(out);
    // For example, "/tmp/a.pdf" gives "/tmp/.a.pdf.printing", a file in the same directory as the
    // target.
    const QString partial = target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() +
                                                          QStringLiteral(".printing"));
    // A file left over from an earlier job is removed before printing starts.
    QFile::remove(partial);
    try {
        {
            const auto printer = CreatePdfPrinter(partial, QStringLiteral("ДОКУМЕНТ"));
            if (certificate)
                PrintCertificateToPdf(args.value(QStringLiteral("certificate")), partial);
            else if (oneDocument)
                PrintDocument(args.requiredId(QStringLiteral("document")), *printer);
            else
                PrintDocumentList(listOfAccount(args), *printer);
        }
        // If no partial file exists after the printer is gone, the job produced nothing, and the
        // old target is left untouched.
        if (!QFile::exists(partial))
            throw UserError(QStringLiteral("nothing was printed into ") + out);
        // The finished file is renamed over the target only after every print step has returned.
        if (std::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(out).constData()) != 0)
            throw UserError(QStringLiteral("cannot write ") + out);
    } catch (const PrintFormError &e) {
        // Each error path removes the partial file, so no half-printed PDF stays beside the
        // target.
        QFile::remove(partial);
        throw UserError(e.message());
    } catch (const FieldFormatError &e) {
        QFile::remove(partial);
        throw UserError(QStringLiteral("a field of the printed form: ") + e.message());
    } catch (...) {
        QFile::remove(partial);
        // Any other exception is passed on unchanged once the file has been removed.
        throw;
    }
    // On success, only the target path is printed.
    cliOut(out);
    return 0;
}

const CliRegistration printCommand(
    QStringLiteral("print"),
    QStringLiteral(
        "print --db PATH (--document ID | --account ID --from YYYY-MM-DD --to YYYY-MM-DD | "
        "--certificate spd|svo:ID) --pdf OUT.pdf"),
    print);

} // namespace
