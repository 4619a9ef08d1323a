#pragma once

#include <QString>
#include <QStringList>

class MainShell;

// The main window's update commands. Each catches its own failures and shows
// them; none throws.

// "Выполнить обновление": closes the modules (asking first), lets the user
// pick update scripts and template files, applies them in order, then
// reloads the Settings data pool.
void ExecUpdate(MainShell &form);
// The same without the file dialog, for the files given.
void ApplyUpdateFiles(MainShell &form, const QStringList &paths);

// "Обновление программы": the interactive web update. Ends the program when
// its file was replaced.
void WebUpdateCommand(MainShell &form);
// At start-up after the main window is shown: the daily silent check. True
// when the program file was replaced (the program then ends).
bool DailyUpdateCheckOnStart(MainShell &form);
// "Получить контрольный хеш-файл": the hash list of this version.
void DownloadHashCommand(MainShell &form);

// At the main window's creation: removes the program file an update replaced.
void RemoveReplacedProgramOnStart();
