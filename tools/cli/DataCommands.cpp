// Commands over the installation database: init-db, sql, setting, check-user.
#include "Cli.h"

#include "app/Demo.h"
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Database.h"
#include "data/DatabaseUrl.h"
#include "data/Query.h"
#include "data/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

int initDb(const QStringList &words)
{
    // There is no --db here: the positional word is the database to create, a file path or a
    // connection string.
    const CliArgs args(
        words, {QStringLiteral("admin"), QStringLiteral("password-file"), QStringLiteral("seed")},
        {QStringLiteral("demo")});
    args.expectPositional(1, 1);
    const QString path = args.positional().first();
    const bool demo = args.has(QStringLiteral("demo"));
    // With --demo the administrator's name defaults to "Admin"; without it, --admin is required.
    const QString admin = demo ? args.value(QStringLiteral("admin"), QStringLiteral("Admin"))
                               : args.required(QStringLiteral("admin"));
    // A name of spaces only counts as empty.
    if (admin.trimmed().isEmpty())
        throw UserError(QStringLiteral("the administrator's name must not be empty"));
    const bool server = DatabaseUrl::isConnectionString(path);
    // Only a file path is tested for existence here; a server database is checked by
    // Database::create below.
    if (!server && QFileInfo::exists(path))
        throw UserError(QStringLiteral("the file already exists, nothing was changed: ") + path);
    // A server database is tried before the administrator's password is
    // asked for: a password inside the string, a server that does not answer
    // or a database that is not empty is refused at once.
    if (server)
        Database::create(path);

    QString password;
    bool generated = false;
    // The password comes from --password-file first, is generated for a demo without one, and is
    // otherwise typed twice at the terminal.
    if (args.has(QStringLiteral("password-file"))) {
        password = passwordFromFile(args.value(QStringLiteral("password-file")));
    } else if (demo) {
        password = GenerateDemoPassword();
        generated = true;
    } else {
        password = askHidden(QStringLiteral("Password for %1: ").arg(admin));
        if (askHidden(QStringLiteral("Repeat the password: ")) != password)
            throw UserError(QStringLiteral("the two passwords differ"));
    }
    // This test covers every source, so an empty password file is refused too.
    if (password.isEmpty())
        throw UserError(QStringLiteral("the password must not be empty"));
    if (!IsPasswordEncodable(password))
        throw UserError(QStringLiteral("the password holds characters outside Windows-1251 "
                                       "(Cyrillic and Latin letters, digits and signs are fine)"));

    // The --seed value is split on the platform's list separator (':' on Unix, ';' on Windows),
    // and empty parts are dropped: "a::b" gives two folders.
    const QStringList seeds =
        args.has(QStringLiteral("seed"))
            ? args.value(QStringLiteral("seed")).split(QDir::listSeparator(), Qt::SkipEmptyParts)
            : DefaultSeedFolders();
    if (args.has(QStringLiteral("seed"))) {
        // A --seed made of separators only leaves no folder, which is refused rather than silently
        // falling back to the defaults.
        if (seeds.isEmpty())
            throw UserError(QStringLiteral("--seed names no folder, nothing was created"));
        for (const QString &folder : seeds) {
            // Every folder is checked before anything is created, so one bad name leaves nothing
            // half built; the default folders are not checked here.
            if (!QFileInfo(folder).isDir())
                throw UserError(QStringLiteral("the seed folder does not exist, nothing was "
                                               "created: ") +
                                folder);
        }
    }
    // The plain installation ends here; the demo branch below also reports its configuration file
    // and any generated password.
    if (!demo) {
        CreateInstallation(path, admin, password, seeds);
        cliOut(QStringLiteral("created ") + (server ? DatabaseUrl::displayName(path)
                                                    : QFileInfo(path).absoluteFilePath()));
        return 0;
    }
    CreateDemoInstallation(path, admin, password, seeds);
    cliOut(QStringLiteral("created the demo installation ") +
           (server ? DatabaseUrl::displayName(path) : QFileInfo(path).absoluteFilePath()));
    cliOut(QStringLiteral("the demo bank's configuration: ") + DemoBankConfigPath(path));
    // The one place a password is shown: a generated one exists nowhere else.
    if (generated)
        cliOut(QStringLiteral("user %1, password %2 (shown only now)").arg(admin, password));
    return 0;
}

// Tabs, line breaks and backslashes inside a value are escaped (backslash-t,
// backslash-n, double backslash)
// so every row stays one line.
QString cell(const Field &field)
{
    QString text = field.asString();
    // Backslashes are doubled first; doing it last would double the backslashes just added,
    // turning a tab's "\t" into "\\t".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    // CRLF goes before lone CR and LF, so the pair becomes one \n and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    return text;
}

int sql(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    args.expectPositional(1, 1);
    openCliDatabase(args);
    Query query(args.positional().first());
    query.open();
    // A statement with no result columns prints only the count of affected rows.
    if (query.fieldCount() == 0) {
        cliOut(QString::number(query.rowsAffected()));
        return 0;
    }
    QStringList header;
    for (const FieldDef &def : query.fieldDefs())
        header.append(def.name);
    // The header line holds the column names in query order, tab-separated like the rows.
    cliOut(header.join(QLatin1Char('\t')));
    for (query.first(); !query.eof(); query.next()) {
        QStringList row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row.append(cell(query.field(i)));
        cliOut(row.join(QLatin1Char('\t')));
    }
    return 0;
}

int setting(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("user")},
                       {QStringLiteral("reveal")});
    // Two or three positional words: the action, the key and an optional value.
    args.expectPositional(2, 3);
    const QString action = args.positional()[0];
    const QString key = args.positional()[1];
    // Whether the key is secret decides the behaviour of both get and set below.
    const bool secret = IsSecretSettingKey(key);
    if (action == u"get" && args.positional().size() == 2) {
        openCliDatabase(args);
        const QString value = GetSetting(key);
        // An empty secret is printed as it is, since there is nothing to hide.
        if (!secret || value.isEmpty()) {
            cliOut(value);
            return 0;
        }
        if (!args.has(QStringLiteral("reveal"))) {
            // Without --reveal a secret is masked and the exit code is still 0.
            cliOut(QStringLiteral("********"));
            return 0;
        }
        // A secret is shown only to a user who may change the settings; the
        // password comes on standard input.
        const QString user = args.required(QStringLiteral("user"));
        TData &data = TData::instance();
        // One message covers both a failed login and a missing settings right, so the output does
        // not tell which one failed.
        if (!data.CheckUser(user, readStdinLine()) || !data.login().acSettings)
            throw UserError(QStringLiteral("the user name or the password is wrong, or the user "
                                           "may not change settings"));
        cliOut(value);
        return 0;
    }
    if (action == u"set" && args.positional().size() == 3) {
        // A secret value on the command line is refused before the database is even opened.
        if (secret)
            throw UserError(QStringLiteral("the value of %1 is a secret: give it on standard "
                                           "input, not on the command line")
                                .arg(key));
        openCliDatabase(args);
        SetSetting(key, args.positional()[2]);
        return 0;
    }
    if (action == u"set" && args.positional().size() == 2) {
        // Leaving out the value is allowed only for a secret, which is then read from standard
        // input; a plain key without a value is a usage error.
        if (!secret)
            throw UsageError();
        openCliDatabase(args);
        SetSetting(key, readStdinLine());
        return 0;
    }
    // Any other action or word count is a usage error.
    throw UsageError();
}

int checkUser(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    args.expectPositional(1, 1);
    openCliDatabase(args);
    // The password line is read only after the database has opened.
    const QString password = readStdinLine();
    TData &data = TData::instance();
    if (!data.CheckUser(args.positional().first(), password)) {
        // A wrong password learns nothing about the user's rights.
        cliErr(QStringLiteral("taliron-cli: the user name or the password is wrong"));
        return 1;
    }
    // Prints the two rights as 0 or 1; this line is reached only after a successful login.
    cliOut(QStringLiteral("acPost=%1 acSettings=%2")
               .arg(data.login().acPost ? 1 : 0)
               .arg(data.login().acSettings ? 1 : 0));
    return 0;
}

const CliRegistration
    initDbCommand(QStringLiteral("init-db"),
                  QStringLiteral("init-db PATH|CONNECTION (--admin NAME | --demo [--admin NAME]) "
                                 "[--password-file F] [--seed DIR[:DIR...]]"),
                  initDb);
const CliRegistration sqlCommand(QStringLiteral("sql"),
                                 QStringLiteral("sql --db PATH \"STATEMENT\""), sql);
const CliRegistration settingCommand(QStringLiteral("setting"),
                                     QStringLiteral("setting get --db PATH KEY [--reveal --user NAME]  |  "
                                                    "setting set --db PATH KEY [VALUE]   (a secret "
                                                    "value and the password on standard input)"),
                                     setting);
const CliRegistration
    checkUserCommand(QStringLiteral("check-user"),
                     QStringLiteral("check-user --db PATH NAME   (password on standard input)"),
                     checkUser);

} // namespace
