#pragma once

#include <QString>

// The program's own configuration: its folder, version, and the few values
// that are fixed per installation (database password, scrambling constants).
// Such a value is read from the environment variable named for it, else from
// the section [program] of taliron.ini in the program folder, else the
// built-in default.

// The program folder, with a trailing separator: TALIRON_HOME when set; for an
// installed program (see ProgramShareFolder) the user's data folder
// (XDG_DATA_HOME/taliron), where the database and taliron.ini live by default;
// else the folder of the executable when writable, else that data folder.
QString ProgramFolder();
// The read-only files an installed program carries (seed, forms, guide):
// <prefix>/share/taliron beside <prefix>/bin; empty when the program runs from
// a build folder.
QString ProgramShareFolder();
// The user's data folder of the program: XDG_DATA_HOME/taliron.
QString UserDataFolder();
QString ProgramVersionText(); // major.minor.release.build
int ProgramBuild();

QString ProgramConfigValue(const QString &key, const char *environmentVariable,
                           const QString &defaultValue);

// The password of the installation's database, "%.4d-%.4d-%.4d-%.4d" of four
// configured integers. Kept for the installation's contract; SQLite files are
// not opened with it.
QString DatabasePassword();

// For programs that paint without a screen (the command-line tools, tests):
// the offscreen platform unless another is chosen, and the private runtime
// folder it wants. Call before the application object is made.
void PrepareHeadlessGui();
