// A payment order from the payment QR code of an invoice (a picture or a PDF),
// made and checked as "document new" makes it.
#include "Cli.h"

#include "data/Settings.h"
#include "documents/PaymentOrder.h"
#include "documents/PaymentQr.h"

// In PaymentCommands.cpp.
int ReportNewPaymentOrder(const NewPaymentResult &result);
void OpenForNewPaymentOrder(const CliArgs &args, qint64 accountId);

namespace {

void dumpCode(const PaymentQrCode &code)
{
    for (const auto &[key, value] : code.fields)
        cliOut(key + QLatin1Char('=') + value);
    for (const QString &note : code.notes)
        cliOut(QStringLiteral("# ") + note);
}

// The code the user means: the only one, or the one --code names (1-based).
const PaymentQrCode &chosenCode(const CliArgs &args, const PaymentQrScan &scan)
{
    if (args.has(QStringLiteral("code"))) {
        const qint64 number = args.requiredId(QStringLiteral("code"));
        if (number > scan.codes.size())
            throw UserError(QStringLiteral("there are %1 payment codes in the file; --code %2 "
                                           "names none")
                                .arg(scan.codes.size())
                                .arg(number));
        return scan.codes.at(number - 1);
    }
    if (scan.codes.size() > 1) {
        for (qsizetype i = 0; i < scan.codes.size(); ++i)
            cliErr(QStringLiteral("%1\t%2\t%3")
                       .arg(i + 1)
                       .arg(scan.codes.at(i).payee(), scan.codes.at(i).amountText()));
        throw UserError(QStringLiteral("the file holds %1 different payment codes: choose one "
                                       "with --code N")
                            .arg(scan.codes.size()));
    }
    return scan.codes.first();
}

} // namespace

int DocumentFromQr(const QStringList &words)
{
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("user"),
                        QStringLiteral("code")},
                       {QStringLiteral("dump")});
    args.expectPositional(1, 1);
    const QString path = args.positional().first();
    if (args.has(QStringLiteral("dump"))) {
        const PaymentQrScan scan = ScanPaymentQrFile(path);
        for (const QString &note : scan.notes)
            cliOut(QStringLiteral("# ") + note);
        for (qsizetype i = 0; i < scan.codes.size(); ++i) {
            if (scan.codes.size() > 1)
                cliOut(QStringLiteral("[%1]").arg(i + 1));
            dumpCode(scan.codes.at(i));
        }
        return 0;
    }
    NewPaymentOrder order;
    order.accountId = args.requiredId(QStringLiteral("account"));
    // The file is read before the database is opened: reading the
    // database's own file by mistake then costs none of its locks.
    const PaymentQrScan scan = ScanPaymentQrFile(path);
    OpenForNewPaymentOrder(args, order.accountId);
    PaymentQrCode code = chosenCode(args, scan);
    AddPaymentQrNotes(code, PoolValue(QStringLiteral("client.inn")));
    for (const QString &note : scan.notes + code.notes)
        cliErr(note);
    order.columns = code.columns;
    return ReportNewPaymentOrder(CreatePaymentOrder(order));
}
