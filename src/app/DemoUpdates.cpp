/*
 * Writes the demo bank's update server folder: a new signing key, an SQL package that inserts one
 * reference row, a printed-form package copied from the installation's Fishes table, and an
 * update.ini that lists both. It then stores the key's public half and a last-check value in the
 * settings. The package files must exist under the names update.ini gives before the installation
 * fetches them.
 */
#include "app/DemoUpdates.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>

namespace {

// Truncates a file that is already there. With secret, the file is limited to owner read and write
// before the data is written.
void writeFile(const QString &path, const QByteArray &data, bool secret = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("cannot write ") + path, file.errorString());
    if (secret)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(data);
}

} // namespace

void PublishDemoUpdates(Database &database, const QString &folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw DbError(QStringLiteral("cannot create ") + folder);
    // The private key stays only in update-key.pem. The installation is given just the public half
    // derived from it, at the end.
    const QByteArray key = GenerateSigningKeyPem();
    writeFile(dir.filePath(QStringLiteral("update-key.pem")), key, true);
    writeFile(dir.filePath(QStringLiteral("demo-1.sql")),
              QStringLiteral("; Пакет демонстрационного банка: одна строка справочника\r\n"
                             "INSERT INTO [F106] ([Code],[Description]) VALUES ('ДМ',"
                             "'Демонстрационное основание (пакет обновления банка)')\r\n")
                  .toUtf8());
    // The form package takes the DATA of the first Fishes row by Name. With no rows, the package
    // file is written empty.
    Query form(database, QStringLiteral("SELECT TOP 1 [DATA] FROM [Fishes] ORDER BY [Name]"));
    form.open();
    writeFile(dir.filePath(QStringLiteral("demo-form.fsh")),
              form.eof() ? QByteArray() : form.value(0).toByteArray());
    // Each name in list must match a [package_NAME] section, and each data= must name a file
    // written above.
    writeFile(dir.filePath(QStringLiteral("update.ini")),
              "; The demo bank's update server (see tools/banksim/README.md).\n"
              "[program]\nbuild=0\n\n"
              "[packages]\nlist=demo-1, demo-2\n\n"
              "[package_demo-1]\nname=Demo reference row\ndbver=1\ndatatype=sql\n"
              "data=demo-1.sql\n\n"
              "[package_demo-2]\nname=Demo form\ndatatype=fsh\nfile=DEMOFORM\n"
              "data=demo-form.fsh\n");
    SetSetting(QStringLiteral("update.publickey"), PublicKeyOfPrivateKey(key));
    // The first start of the demo checks for updates, as after a program update.
    SetSetting(QStringLiteral("weblastcheck"), QStringLiteral("20100101"));
}
