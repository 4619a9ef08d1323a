// Currency-control certificates: taliron-cli certificate send|show, and the
// printed certificate (print --certificate KIND:ID).
#include "Cli.h"

#include "app/MainData.h"
#include "data/TextUtils.h"
#include "documents/Certificates.h"
#include "print/FieldFunctions.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QFile>
#include <QPdfWriter>

namespace {

// The Spd value is only a starting value for the out parameter; any text the parser rejects
// becomes a user error naming it.
CertificateKind kindOf(const QString &text)
{
    CertificateKind kind = CertificateKind::Spd;
    if (!ParseCertificateKind(text, kind))
        throw UserError(QStringLiteral("--kind: not spd or svo: ") + text);
    return kind;
}

// Each listed ID is sent in order and gets its own line: the ID, then "queued" with the outbox ID
// or "skipped" with the reason, so a skipped certificate does not stop the rest.
int send(const CliArgs &args)
{
    const CertificateKind kind = kindOf(args.required(QStringLiteral("kind")));
    const QList<qint64> ids = recordIds(args, QStringLiteral("id"));
    // Opened as the named user, so what the sending records carries that name.
    openCliDatabaseAsUser(args);
    for (const qint64 id : ids) {
        const CertificateSendResult result = SendCertificate(kind, id);
        cliOut(IntToText(id) + QLatin1Char('\t') +
               (result.queued ? QStringLiteral("queued\t") + IntToText(result.outBoxId)
                              : QStringLiteral("skipped\t") + result.reason));
    }
    return 0;
}

int show(const CliArgs &args)
{
    // The action word was already stripped in certificate(), so show takes no positional word at
    // all.
    args.expectPositional(0, 0);
    const CertificateKind kind = kindOf(args.required(QStringLiteral("kind")));
    const qint64 id = args.requiredId(QStringLiteral("id"));
    openCliDatabase(args);
    try {
        // The message as it would go: its own CR LF line ends.
        QString message = CertificateMessage(kind, id);
        // The two characters dropped are the message's final CR LF, since cliOut adds its own line
        // end.
        message.chop(2);
        cliOut(message);
    } catch (const CertificateError &e) {
        throw UserError(e.message());
    }
    return 0;
}

int certificate(const QStringList &words)
{
    if (words.isEmpty())
        throw UsageError();
    // The action word is dropped before parsing, so for send the positional words left over are
    // all record IDs.
    const CliArgs args(words.mid(1), {QStringLiteral("db"), QStringLiteral("user"),
                                      QStringLiteral("kind"), QStringLiteral("id")});
    if (words.first() == QStringLiteral("send"))
        return send(args);
    if (words.first() == QStringLiteral("show"))
        return show(args);
    throw UsageError();
}

const CliRegistration certificateCommand(
    QStringLiteral("certificate"),
    QStringLiteral("certificate send --db PATH --user NAME --kind spd|svo --id ID...\n"
                   "       certificate show --db PATH --kind spd|svo --id ID"),
    certificate);

} // namespace

// print --certificate KIND:ID: the print command hands the job here.
void PrintCertificateToPdf(const QString &certificate, const QString &out)
{
    // "spd:42" gives colon 3, ID 42 and kind "spd"; colon must be above 0, so ":42" or "42" leave
    // ok false and are rejected, as are a zero or negative ID.
    const qsizetype colon = certificate.indexOf(QLatin1Char(':'));
    bool ok = false;
    const qint64 id = colon > 0 ? certificate.mid(colon + 1).toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        throw UserError(QStringLiteral("--certificate: not spd:ID or svo:ID: ") + certificate);
    // The kind is checked only after the ID, so a bad ID is reported before a bad kind.
    const CertificateKind kind = kindOf(certificate.left(colon));
    try {
        const auto printer = CreatePdfPrinter(out, QStringLiteral("СПРАВКА"));
        PrintCertificate(kind, id, *printer);
    } catch (const CertificateError &e) {
        throw UserError(e.message());
    }
}
