// taliron-seedgen: writes the generated part of an installation's seed (the
// currency and country lists and the pictures) from system packages.
#include "SeedWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

namespace {

// Printed to stderr when the options are incomplete or malformed; exit code 2 separates this case
// from a failed write, which returns 1.
const char *const Usage =
    "usage: taliron-seedgen --iso-codes DIR --locale DIR --icons DIR --pictures FILE --out DIR\n"
    "  --iso-codes  folder of iso_4217.json and iso_3166-1.json\n"
    "  --locale     folder of the Russian iso_4217.mo and iso_3166-1.mo\n"
    "  --icons      folder of the 16x16 pictures of the icon theme\n"
    "  --pictures   list of the program's pictures (NAME = file)\n"
    "  --out        folder the scripts are written to\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so the first option name sits at index 0.
    QStringList args = QCoreApplication::arguments().mid(1);
    QHash<QString, QString> options;
    // Arguments are read as "--name value" pairs. Parsing stops at the first argument without "--"
    // where a name is expected, a trailing unpaired argument is ignored, and a repeated name keeps
    // its last value.
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (!args[i].startsWith(QStringLiteral("--")))
            break;
        options.insert(args[i].mid(2), args[i + 1]);
    }
    const QStringList needed{QStringLiteral("iso-codes"), QStringLiteral("locale"),
                             QStringLiteral("icons"), QStringLiteral("pictures"),
                             QStringLiteral("out")};
    for (const QString &name : needed) {
        // Requiring exactly ten arguments, with all five names present, rejects unknown options,
        // extra arguments and parsing that stopped early.
        if (!options.contains(name) || args.size() != 2 * needed.size()) {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    try {
        const QString iso = options.value(QStringLiteral("iso-codes"));
        const QString locale = options.value(QStringLiteral("locale"));
        const QString out = options.value(QStringLiteral("out"));
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(out))
            throw std::runtime_error("cannot create " + out.toStdString());
        // The writers run in sequence, so a throw stops the later ones and leaves the scripts
        // already written in place.
        writeCurrencies(iso + QStringLiteral("/iso_4217.json"),
                        locale + QStringLiteral("/iso_4217.mo"),
                        out + QStringLiteral("/10-currency.sql"));
        writeCountries(iso + QStringLiteral("/iso_3166-1.json"),
                       locale + QStringLiteral("/iso_3166-1.mo"),
                       out + QStringLiteral("/11-ok025.sql"));
        writeGallery(options.value(QStringLiteral("pictures")),
                     options.value(QStringLiteral("icons")),
                     out + QStringLiteral("/12-gallery.sql"));
    } catch (const std::exception &e) {
        // e.what() names the file a writer could not read or write.
        std::fprintf(stderr, "taliron-seedgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
