/*
 * Runs the taliron-cli binary from the build folder with the given arguments and waits up to a
 * minute, killing it if it is still running. It returns the exit code and both output streams,
 * decoded as UTF-8 and trimmed.
 */
#pragma once

// taliron-cli run as a user runs it, within a minute.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliResult
{
    int code = -1;
    QString out; // trimmed
    QString err; // trimmed
};

inline CliResult runCli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"), args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A process that crashed or was killed reports -2 rather than its exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}
