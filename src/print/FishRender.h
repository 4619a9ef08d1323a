#pragma once

#include <QStringList>

class QTextStream;

// The "fish render" command over the real engine and field function:
//   TEMPLATE.fsh [--value NAME=TEXT] [--int NAME=N] [--money NAME=X] [--float NAME=X]
//   [--date NAME=YYYY-MM-DD[THH:MM:SS]] [--dpi N] (--pdf OUT.pdf | --dump) SECTION...
// Pushes one data pool with the typed values, adds the sections in order and
// prints to a PDF (A4, no device margins), or with --dump writes every drawing
// operation as "page kind x y w h text". Returns 0, 1 for a user error (one line
// on err) or 2 for a usage error.
int RunFishRender(const QStringList &args, QTextStream &out, QTextStream &err);

// The usage line of the command, without the program name.
QString FishRenderUsage();
