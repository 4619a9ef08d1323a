#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>

// taliron-cli of the build run as a user runs it: its exit code (-2 when it
// did not end normally) and what it wrote.
struct CliResult
{
    int code = -1;
    QString out;
    QString err;
};

inline CliResult runCli(const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"), args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The same with what it wrote trimmed of leading and trailing blanks and line ends.
inline CliResult runCliTrimmed(const QStringList &args, const QByteArray &input = {})
{
    CliResult result = runCli(args, input);
    result.out = result.out.trimmed();
    result.err = result.err.trimmed();
    return result;
}

// Makes the installation db with taliron-cli init-db for the user "Admin",
// whose password "s3cret" is read from the file "pw" it writes in folder.
inline CliResult initCliInstallation(const QString &folder, const QString &db)
{
    QFile pw(folder + QStringLiteral("/pw"));
    if (!pw.open(QIODevice::WriteOnly))
        return {-1, QString(), QStringLiteral("cannot write ") + pw.fileName()};
    pw.write("s3cret\n");
    pw.close();
    return runCli({QStringLiteral("init-db"), db, QStringLiteral("--admin"),
                   QStringLiteral("Admin"), QStringLiteral("--password-file"), pw.fileName()});
}
