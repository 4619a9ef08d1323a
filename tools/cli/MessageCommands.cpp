// Commands over messages: fill a template file, read an envelope, build the
// message of a document.
#include "Cli.h"

#include "app/MainData.h"

#include "data/Codepage.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MetaParser.h"
#include "exchange/TemplateError.h"
#include "exchange/TextTemplate.h"
#include "exchange/XmlTemplate.h"

#include <QFile>
#include <QLocale>

namespace {

// A text file in Windows-1251 or UTF-8.
// Output with plain line ends, without the last one (cliOut adds it).
void printMessage(const QString &text)
{
    // CRLF becomes LF, and only one trailing line feed is dropped: "a\r\nb\r\n" prints as "a\nb".
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    cliOut(out);
}

// Splits at the first '='. No '=' or an empty name is a usage error, while "N=" gives an empty
// value.
QPair<QString, QString> nameAndValue(const QString &word)
{
    const qsizetype eq = word.indexOf(QLatin1Char('='));
    if (eq <= 0)
        throw UsageError();
    return {word.left(eq), word.mid(eq + 1)};
}

int templateFill(const QStringList &words)
{
    // Each of --value, --int, --money and --date may be given many times; each occurrence adds one
    // named value to the pool.
    const CliArgs args(words,
                       {QStringLiteral("value"), QStringLiteral("int"), QStringLiteral("money"),
                        QStringLiteral("date"), QStringLiteral("db")},
                       {QStringLiteral("wide"), QStringLiteral("xml")});
    args.expectPositional(2, 2);
    // The first positional word must be "fill"; the second is the template file.
    if (args.positional().first() != u"fill")
        throw UsageError();
    const QStringList lines = TemplateLines(readCliTextFile(args.positional()[1]));

    // The pool is filled from the options before any database is opened.
    auto pool = std::make_unique<TDataPool>(QStringLiteral("TEMPLATE"));
    for (const QString &word : args.values(QStringLiteral("value"))) {
        const auto [name, value] = nameAndValue(word);
        pool->SetValue(name, DataValue(value));
    }
    for (const QString &word : args.values(QStringLiteral("int"))) {
        const auto [name, value] = nameAndValue(word);
        bool ok = false;
        // Surrounding spaces are trimmed, so " 42 " is accepted as 42.
        const qint64 number = value.trimmed().toLongLong(&ok);
        if (!ok)
            throw UserError(QStringLiteral("--int %1: not an integer: %2").arg(name, value));
        pool->SetValue(name, DataValue::integer(number));
    }
    for (const QString &word : args.values(QStringLiteral("money"))) {
        const auto [name, value] = nameAndValue(word);
        bool ok = false;
        // Parsed with the C locale, so a point is the decimal separator whatever the system locale
        // is.
        const double number = QLocale::c().toDouble(value.trimmed(), &ok);
        if (!ok)
            throw UserError(QStringLiteral("--money %1: not an amount: %2").arg(name, value));
        pool->SetValue(name, DataValue::money(number));
    }
    for (const QString &word : args.values(QStringLiteral("date"))) {
        const auto [name, value] = nameAndValue(word);
        // Only the ISO form YYYY-MM-DD is accepted, after trimming.
        const QDate date = QDate::fromString(value.trimmed(), Qt::ISODate);
        if (!date.isValid())
            throw UserError(
                QStringLiteral("--date %1: not a date YYYY-MM-DD: %2").arg(name, value));
        pool->SetValue(name, DataValue::date(date));
    }

    // --db is optional; with it, the settings pool is loaded as well.
    if (args.has(QStringLiteral("db"))) {
        openCliDatabase(args);
        LoadSettingsPool();
    }
    // Ownership of the pool moves into scoped, which lives until the function returns; pool is not
    // used after this point.
    const ScopedPool scoped(std::move(pool));
    try {
        // --xml takes precedence over --wide when both are given.
        if (args.has(QStringLiteral("xml")))
            printMessage(FillXmlTemplate(lines));
        else if (args.has(QStringLiteral("wide")))
            printMessage(FillTextTemplateWide(lines));
        else
            printMessage(FillTextTemplate(lines));
    } catch (const TemplateError &e) {
        // The template error is reported with the file name in front.
        throw UserError(args.positional()[1] + QStringLiteral(": ") + e.message());
    }
    return 0;
}

int envelope(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("key")});
    args.expectPositional(1, 1);
    const TMetaParser parser = TMetaParser::fromText(readCliTextFile(args.positional().first()));
    // Prints EnvelopeFound and Subject, then one tab-separated line for each --key, in the order
    // given.
    cliOut(QStringLiteral("EnvelopeFound\t") +
           (parser.EnvelopeFound() ? QStringLiteral("true") : QStringLiteral("false")));
    cliOut(QStringLiteral("Subject\t") + parser.EnvelopeSubject());
    for (const QString &key : args.values(QStringLiteral("key")))
        cliOut(key + QLatin1Char('\t') + parser.KeyValue(key));
    return 0;
}

int message(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("document")});
    args.expectPositional(0, 0);
    const qint64 id = args.requiredId(QStringLiteral("document"));
    openCliDatabase(args);
    LoadSettingsPool();

    // The ID is bound as a parameter rather than joined into the SQL text.
    Query query(QStringLiteral("SELECT DocClass, AccountID FROM Documents WHERE ID=:id"));
    query.bind(QStringLiteral("id"), id);
    query.open();
    // A query that is at its end right after open found no document.
    if (query.eof())
        throw UserError(QStringLiteral("there is no document %1").arg(id));
    const int docClass = int(query.field(0).asInteger());
    // The template choice depends on the class and on whether the document's account is a rouble
    // account.
    const bool rouble = IsRoubleAccount(query.field(1).asInteger());
    const QString sid = TemplateSidForDocClass(docClass, rouble);
    // An empty SID means this class has no template.
    if (sid.isEmpty())
        throw UserError(QStringLiteral("document class %1 has no message template").arg(docClass));

    QString text;
    try {
        // A false return and a TemplateError both end as a UserError that names the template.
        if (!BuildDocumentMessage(id, sid, text))
            throw UserError(QStringLiteral("the message was not built: template \"%1\" is missing "
                                           "or not of type 1 or 2")
                                .arg(sid));
    } catch (const TemplateError &e) {
        throw UserError(QStringLiteral("template \"%1\": %2").arg(sid, e.message()));
    }
    // The built message is printed with plain line ends.
    printMessage(text);
    return 0;
}

const CliRegistration templateCommand(
    QStringLiteral("template"),
    QStringLiteral("template fill [--wide] [--xml] FILE [--value NAME=TEXT] [--int NAME=N] "
                   "[--money NAME=X] [--date NAME=YYYY-MM-DD] [--db PATH]"),
    templateFill);
const CliRegistration envelopeCommand(QStringLiteral("envelope"),
                                      QStringLiteral("envelope FILE [--key KEY]..."), envelope);
const CliRegistration messageCommand(QStringLiteral("message"),
                                     QStringLiteral("message --db PATH --document ID"), message);

} // namespace
