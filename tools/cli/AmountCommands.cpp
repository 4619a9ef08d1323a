// Amounts as the printed forms write them: words, ppamount, grouped.
#include "Cli.h"

#include "data/AmountWords.h"

#include <QLocale>
#include <cmath>

namespace {

// Commas become dots and the C locale is used, so "1234,50" and "1234.50" both give 1234.5; text
// that does not parse, infinities, NaN and any magnitude of 1e12 or more (999999999999.99 passes,
// 1000000000000 fails) are user errors.
double parseAmount(const QString &text)
{
    QString normalised = text.trimmed();
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normalised, &ok);
    if (!ok || !std::isfinite(value))
        throw UserError(QStringLiteral("not an amount: ") + text);
    if (std::fabs(value) >= 1e12)
        throw UserError(QStringLiteral("the amount is too large for words: ") + text);
    return value;
}

// Takes an amount and an optional currency word; with the currency the words name that currency,
// without it the plain form is printed.
int words(const QStringList &args)
{
    const CliArgs parsed(args, {});
    parsed.expectPositional(1, 2);
    const double amount = parseAmount(parsed.positional()[0]);
    if (parsed.positional().size() == 2)
        cliOut(AmountInWordsCurrency(parsed.positional()[1], amount));
    else
        cliOut(AmountInWords(amount));
    return 0;
}

int ppamount(const QStringList &args)
{
    const CliArgs parsed(args, {});
    parsed.expectPositional(1, 1);
    cliOut(PaymentAmountText(parseAmount(parsed.positional()[0])));
    return 0;
}

int grouped(const QStringList &args)
{
    const CliArgs parsed(args, {});
    parsed.expectPositional(1, 1);
    cliOut(GroupedAmountText(parseAmount(parsed.positional()[0])));
    return 0;
}

// These objects are built at static initialisation and each adds its command to the registry
// before main runs.
const CliRegistration wordsCommand(QStringLiteral("words"),
                                   QStringLiteral("words AMOUNT [CURRENCY]"), words);
const CliRegistration ppamountCommand(QStringLiteral("ppamount"), QStringLiteral("ppamount AMOUNT"),
                                      ppamount);
const CliRegistration groupedCommand(QStringLiteral("grouped"), QStringLiteral("grouped AMOUNT"),
                                     grouped);

} // namespace
