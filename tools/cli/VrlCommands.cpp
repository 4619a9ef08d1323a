// The internet bank: vrl keygen, vrl send-key, vrl page, vrl statement.
#include "Cli.h"

#include "data/Settings.h"
#include "webbank/VrlKey.h"
#include "webbank/VrlKeyPair.h"
#include "webbank/VrlService.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Loads the access key of --key; a missing or empty key is a user error.
void loadCliKey(const CliArgs &args)
{
    const QString path = args.required(QStringLiteral("key"));
    if (!LoadKey(path))
        throw UserError(QStringLiteral("Нет ключа доступа в файле ") + path);
}

// The --out folder must exist before anything is generated. Fresh uid and net values come first,
// then a new signature pair; its private block goes into a key file named from the uid.
int keygen(const CliArgs &args)
{
    openCliDatabase(args);
    const QString folder = args.required(QStringLiteral("out"));
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("Нет папки ") + folder);
    const KeyFileFields ids = NewKeyFields();
    GenerateSignatureKey();
    const KeyBlocks blocks = ExportKeyBlocks();
    // An empty private block means the pair could not be exported; the message names the key
    // container's path.
    if (blocks.privateBlock.isEmpty())
        throw UserError(QStringLiteral("Ключ подписи не удалось выгрузить из ") +
                        KeyContainerPath());
    const QString path = QDir(folder).absoluteFilePath(KeyFileName(ids.uid));
    SaveKeyFile(path, CurrentKeyFields(ids.uid, ids.net), blocks.privateBlock);
    // The key file path and uid are stored as settings after the file is saved.
    SetSetting(QStringLiteral("vrl.filename"), path);
    SetSetting(QStringLiteral("vrl.uid"), ids.uid);
    cliOut(path);
    return 0;
}

int sendKey(const CliArgs &args)
{
    openCliDatabase(args);
    loadCliKey(args);
    // The public part comes from the key file's own pair, so the bank gets
    // the key of that file even if the pair was generated anew since.
    const TVIRELINEKEY &key = VirelineKey();
    const QByteArray publicBlock = PublicBlockOfPrivateBlock(key.key);
    if (publicBlock.isEmpty())
        throw UserError(QStringLiteral("В файле ключа нет ключа подписи"));
    // The queued message id is printed so that a script can refer to it.
    const qint64 id = QueueKeyMessage(KeyMessage(CurrentKeyFields(key.uid, key.net), publicBlock));
    cliOut(QString::number(id));
    return 0;
}

// Connects with the key of --key; a failure is a user error with the
// window's sentence.
VirelineConnection connectCli(const CliArgs &args)
{
    openCliDatabase(args);
    loadCliKey(args);
    VirelineConnection connection;
    connection.Connect();
    // Only connected() decides success after Connect; a failure becomes VrlConnectError.
    if (!connection.connected())
        throw VrlConnectError(QStringLiteral("сервер не сообщил версию"));
    return connection;
}

// Builds the statement request from --account, --from and --to, each of them required.
QString requestOf(const CliArgs &args)
{
    return StatementRequestXml(args.required(QStringLiteral("account")),
                               args.requiredDate(QStringLiteral("from")),
                               args.requiredDate(QStringLiteral("to")));
}

int page(const CliArgs &args)
{
    // Exactly one positional word picks the page. info needs no account or dates; statement builds
    // a request from all three.
    args.expectPositional(1, 1);
    const QString which = args.positional().first();
    if (which != QStringLiteral("info") && which != QStringLiteral("statement"))
        throw UsageError();
    VirelineConnection connection = connectCli(args);
    cliOut(which == QStringLiteral("info")
               ? connection.call(VrlOperation::AccountsPage)
               : connection.call(VrlOperation::StatementPage, requestOf(args)));
    return 0;
}

int statement(const CliArgs &args)
{
    // txt, xls and 1c map to the three statement operations; any other format is a usage error.
    const QString format = args.required(QStringLiteral("format"));
    VrlOperation operation;
    if (format == QStringLiteral("txt"))
        operation = VrlOperation::TextStatement;
    else if (format == QStringLiteral("xls"))
        operation = VrlOperation::XlsStatement;
    else if (format == QStringLiteral("1c"))
        operation = VrlOperation::OneCStatement;
    else
        throw UsageError();
    const QString out = args.required(QStringLiteral("out"));
    // The request is built before connecting, so a missing account or date fails before the
    // database is opened or the key is loaded.
    const QString request = requestOf(args);
    VirelineConnection connection = connectCli(args);
    const QString text = connection.call(operation, request);
    // An empty reply leaves the output file unwritten.
    if (text.isEmpty())
        throw UserError(QStringLiteral("Банк не прислал выписку; файл не записан"));
    SaveStatementFile(out, text);
    cliOut(out);
    return 0;
}

int vrl(const QStringList &words)
{
    if (words.isEmpty())
        throw UsageError();
    const QString what = words.first();
    const QStringList rest = words.mid(1);
    // All subcommands share one option list.
    const QStringList options = {QStringLiteral("db"),    QStringLiteral("out"),
                                 QStringLiteral("key"),   QStringLiteral("account"),
                                 QStringLiteral("from"),  QStringLiteral("to"),
                                 QStringLiteral("format")};
    const CliArgs args(rest, options);
    // Only page may have a positional word; every other subcommand must have none.
    if (what != QStringLiteral("page"))
        args.expectPositional(0, 0);
    if (what == QStringLiteral("keygen"))
        return keygen(args);
    if (what == QStringLiteral("send-key"))
        return sendKey(args);
    if (what == QStringLiteral("page"))
        return page(args);
    if (what == QStringLiteral("statement"))
        return statement(args);
    throw UsageError();
}

const CliRegistration vrlCommand(
    QStringLiteral("vrl"),
    QStringLiteral("vrl keygen --db PATH --out DIR | vrl send-key --db PATH --key FILE | "
                   "vrl page --db PATH --key FILE info|statement [--account A --from YYYY-MM-DD "
                   "--to YYYY-MM-DD] | vrl statement --db PATH --key FILE --account A --from "
                   "YYYY-MM-DD --to YYYY-MM-DD --format txt|xls|1c --out FILE"),
    vrl);

} // namespace
