/*
 * Finds the program's folders and settings. An installed layout is recognised by a share folder
 * beside the executable's bin folder, and when one is found, writable data goes to the user's data
 * folder instead of the executable's folder. A setting is looked up in the environment first, then
 * in taliron.ini in the program folder, then taken from a built-in default. PrepareHeadlessGui
 * only sets environment variables the Qt platform reads.
 */
#include "data/ProgramConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

QString ProgramShareFolder()
{
    // Without an application object there is no executable path to start from, so the program
    // counts as not installed.
    if (!QCoreApplication::instance())
        return QString();
    // For example, an executable in /usr/bin gives /usr/share/taliron once cleanPath folds the
    // "..".
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/taliron"));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString UserDataFolder()
{
    // One folder for every program of the installation, whatever name each
    // gives its application object.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/taliron");
}

QString ProgramFolder()
{
    // TALIRON_HOME is used as given; it is not checked for being writable.
    QString folder = qEnvironmentVariable("TALIRON_HOME");
    if (folder.isEmpty()) {
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        // The executable's folder is kept only when it is writable and no share folder marks an
        // installed program.
        if (folder.isEmpty() || !QFileInfo(folder).isWritable() || !ProgramShareFolder().isEmpty())
            folder = UserDataFolder();
    }
    // cleanPath drops a trailing slash, so one is added back: "/opt/t/" becomes "/opt/t" and then
    // "/opt/t/" again.
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ProgramVersionText()
{
    return QStringLiteral(TALIRON_VERSION_TEXT);
}

int ProgramBuild()
{
    const QStringList parts = ProgramVersionText().split(QLatin1Char('.'));
    return parts.size() == 4 ? parts.last().toInt() : 0;
}

QString ProgramConfigValue(const QString &key, const char *environmentVariable,
                           const QString &defaultValue)
{
    // A null variable name skips the environment and goes straight to the ini file.
    if (environmentVariable && qEnvironmentVariableIsSet(environmentVariable))
        return qEnvironmentVariable(environmentVariable);
    const QString ini = ProgramFolder() + QStringLiteral("taliron.ini");
    // The file is checked before QSettings is made, and the key is read from the [program] group.
    // A missing key gives an invalid QVariant, which falls through to the default.
    if (QFileInfo::exists(ini)) {
        QSettings settings(ini, QSettings::IniFormat);
        const QVariant value = settings.value(QStringLiteral("program/") + key);
        if (value.isValid())
            return value.toString();
    }
    return defaultValue;
}

QString DatabasePassword()
{
    // The default is built from four constants, each zero-padded to four digits and joined by
    // hyphens.
    return ProgramConfigValue(QStringLiteral("DatabasePassword"), "TALIRON_DB_PASSWORD",
                              QStringLiteral("%1-%2-%3-%4")
                                  .arg(4721, 4, 10, QLatin1Char('0'))
                                  .arg(309, 4, 10, QLatin1Char('0'))
                                  .arg(1256, 4, 10, QLatin1Char('0'))
                                  .arg(8834, 4, 10, QLatin1Char('0')));
}

void PrepareHeadlessGui()
{
    // A platform the user has already chosen is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        // The folder the platform would pick anyway, made without its warning.
        const QByteArray dir =
            QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(uint(getuid()));
        ::mkdir(dir.constData(), 0700);
        // The folder is "runtime-" plus the numeric user id, under the temp path. The result of
        // mkdir is not checked, so an existing folder is reused.
        qputenv("XDG_RUNTIME_DIR", dir);
    }
}
