// Printing documents and the documents list into PDF files: taliron-cli print ...
#include "Cli.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/FieldFunctions.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QFile>
#include <QPdfWriter>

namespace {

// The documents of the account dated within the period, in the list's order.
DocumentListPrint listOfAccount(const CliArgs &args)
{
    DocumentListPrint list;
    list.accountId = args.requiredId(QStringLiteral("account"));
    list.dateBegin = args.requiredDate(QStringLiteral("from"));
    list.dateEnd = args.requiredDate(QStringLiteral("to"));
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
                        QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("pdf")});
    args.expectPositional(0, 0);
    const QString out = args.required(QStringLiteral("pdf"));
    const bool oneDocument = args.has(QStringLiteral("document"));
    if (oneDocument == args.has(QStringLiteral("account")))
        throw UsageError();
    if (!oneDocument && !(args.has(QStringLiteral("from")) && args.has(QStringLiteral("to"))))
        throw UsageError();
    openCliDatabase(args);
    LoadSettingsPool();

    QFile::remove(out);
    try {
        const auto printer = CreatePdfPrinter(out, QStringLiteral("ДОКУМЕНТ"));
        if (oneDocument)
            PrintDocument(args.requiredId(QStringLiteral("document")), *printer);
        else
            PrintDocumentList(listOfAccount(args), *printer);
    } catch (const PrintFormError &e) {
        throw UserError(e.message());
    } catch (const FieldFormatError &e) {
        throw UserError(QStringLiteral("a field of the printed form: ") + e.message());
    }
    if (!QFile::exists(out))
        throw UserError(QStringLiteral("nothing was printed into ") + out);
    cliOut(out);
    return 0;
}

const CliRegistration printCommand(
    QStringLiteral("print"),
    QStringLiteral(
        "print --db PATH (--document ID | --account ID --from YYYY-MM-DD --to YYYY-MM-DD) "
        "--pdf OUT.pdf"),
    print);

} // namespace
