#pragma once

#include <QString>

class QWidget;

// The main window's bank directory commands. Each shows the progress window
// while it works and reports a failure in a message box; the directory is
// then left as it was.

// Downloads the newest published directory into the program's folder and
// imports it. True when a directory was loaded.
bool DownloadDirectory(QWidget *parent);
// Imports one ED807 file (XML or ZIP). True when it was loaded.
bool ImportDirectory(QWidget *parent, const QString &path);
// Asks for an ED807 file in the program's folder and imports it; cancelling
// does nothing.
void ImportDirectoryWithChoice(QWidget *parent);
// Opens the directory download location in the user's browser.
void OpenDirectoryPage();
