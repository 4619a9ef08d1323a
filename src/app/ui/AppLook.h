#pragma once

class QCoreApplication;

// Makes the program Russian: the default locale becomes Russian (Russia) and
// Qt's own texts (file, print, page and colour dialogs, standard buttons,
// the calendar) are loaded from Qt's translation "qtbase" for that locale.
// Returns false when the translation file is not installed; Qt then speaks
// English in its own dialogs and the program goes on.
bool InstallRussianTranslations(QCoreApplication &app);

// Picks an icon theme with the pictures the windows ask for by name
// (document-print, mail-outbox...) when the desktop's theme has none; the
// windows fall back to the style's own pictures without any theme.
void InstallIconTheme();
