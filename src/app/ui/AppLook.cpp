/*
 * Gives the application Russian defaults, Qt's own translated texts when installed, and an icon
 * theme fallback.
 */
#include "app/ui/AppLook.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

bool InstallRussianTranslations(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto translator = std::make_unique<QTranslator>();
    // When the load fails, the unique_ptr deletes the unused translator on return.
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // A loaded translator lives as long as the application object.
    translator->setParent(&app);
    return QCoreApplication::installTranslator(translator.release());
}

void InstallIconTheme()
{
    // Tango is set only when the current theme lacks document-print.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-print")))
        QIcon::setThemeName(QStringLiteral("Tango"));
}
