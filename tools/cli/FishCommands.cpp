// Print templates without a printer: taliron-cli fish render ...
#include "Cli.h"

#include "print/FishRender.h"

#include <QTextStream>
#include <cstdio>

namespace {

int fish(const QStringList &words)
{
    // The first word must be "render"; the remaining words go to RunFishRender.
    if (words.isEmpty() || words.first() != u"render")
        throw UsageError();
    // The streams write to stdout and stderr, and RunFishRender's result becomes the exit code.
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunFishRender(words.mid(1), out, err);
}

const CliRegistration fishCommand(QStringLiteral("fish"),
                                  QStringLiteral("fish render ") + FishRenderUsage(), fish);

} // namespace
