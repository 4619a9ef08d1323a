// The manual page of taliron-cli and its --help describe the same commands
// the same way: every command has its entry, and an entry that gives a whole
// synopsis gives the one --help prints.
#include "common/CliProcess.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The synopsis lines (".B ...") of the COMMANDS section, as a reader sees
// them: the troff escapes and font changes taken out.
QStringList manSynopses()
{
    QFile file(QStringLiteral(TALIRON_TEST_DATA_DIR "/../../docs/man/taliron-cli.1"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList synopses;
    bool commands = false;
    bool entry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral(".SH ")))
            commands = line == u".SH COMMANDS";
        if (!commands)
            continue;
        if (line == u".TP") {
            entry = true;
            continue;
        }
        if (entry && line.startsWith(QStringLiteral(".B "))) {
            QString text = line.mid(3);
            text.remove(QRegularExpression(QStringLiteral("\\\\f[BIPR]")));
            text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
            text.replace(QStringLiteral("\\(en"), QStringLiteral("-"));
            synopses.append(text.simplified());
        }
        entry = false;
    }
    return synopses;
}

// Command name -> usage line of --help.
QMap<QString, QString> helpUsages()
{
    const CliResult help = runCli({QStringLiteral("--help")});
    QMap<QString, QString> usages;
    for (const QString &line : help.err.split(QLatin1Char('\n'))) {
        const QString prefix = QStringLiteral("  taliron-cli ");
        if (!line.startsWith(prefix))
            continue;
        const QString usage = line.mid(prefix.size()).simplified();
        usages.insert(usage.section(QLatin1Char(' '), 0, 0), usage);
    }
    return usages;
}

// The commands an entry names: "queue, unqueue, stop-payment --db ..." names
// three, "outbox add-text, inbox add --db ..." two.
QStringList namedCommands(const QString &synopsis)
{
    QStringList names;
    QString rest = synopsis;
    for (;;) {
        const qsizetype comma = rest.indexOf(QStringLiteral(", "));
        const QString head = comma < 0 ? rest : rest.left(comma);
        names.append(head.section(QLatin1Char(' '), 0, 0));
        // A list of commands is a comma after one or two words.
        if (comma < 0 || head.count(QLatin1Char(' ')) > 1)
            break;
        rest = rest.mid(comma + 2);
    }
    return names;
}

// A usage line without the remark --help adds after it in brackets
// ("(password on standard input)"): what the manual says in its text.
QString withoutRemark(const QString &usage)
{
    static const QRegularExpression remark(QStringLiteral(" \\((?!-)[^()]*\\)$"));
    return QString(usage).remove(remark);
}

TEST(ManPage, AgreesWithHelp)
{
    const QStringList synopses = manSynopses();
    const QMap<QString, QString> usages = helpUsages();
    ASSERT_FALSE(synopses.isEmpty());
    ASSERT_FALSE(usages.isEmpty());

    QStringList described;
    for (const QString &synopsis : synopses) {
        const QStringList names = namedCommands(synopsis);
        for (const QString &name : names) {
            EXPECT_TRUE(usages.contains(name)) << "the manual names an unknown command: "
                                               << name.toStdString();
        }
        described += names;
        // "document new|check --db PATH ..." leaves the options to --help; a
        // whole synopsis of one command is the one --help prints.
        const bool abbreviated = synopsis.split(QLatin1Char(' ')).contains(QStringLiteral("..."));
        if (names.size() == 1 && !abbreviated && usages.contains(names[0])) {
            EXPECT_EQ(synopsis.toStdString(), withoutRemark(usages.value(names[0])).toStdString());
        }
    }
    for (const QString &name : usages.keys()) {
        EXPECT_TRUE(described.contains(name))
            << "the manual has no entry for " << name.toStdString();
    }
}

} // namespace
