#pragma once

#include <QString>

class QWidget;
class MainShell;

// The main window's commands over the settings and the bank's configuration
// files. Each reports a failure in one error box and leaves the database as
// it was before the failing step.

// The settings dialog, then the Settings data pool and the caption anew.
void ShowSettings(MainShell &form);

// Loads a configuration file under the progress window, shows the summary
// ("Инициализация") and then the settings dialog. False when it failed.
bool LoadConfigurationFile(MainShell &form, const QString &path);
// Asks for the configuration file first; cancelling does nothing.
bool LoadConfigurationWithChoice(MainShell &form);

// Asks whether the accounts are to be deleted, then for the file; loads it
// as a reload (key material emptied) and applies the user anew.
void ReloadConfigurationWithChoice(MainShell &form);
void ReloadConfigurationFile(MainShell &form, const QString &path, bool clearAccounts);

// Stores the settings of a config-*.ini; nothing else is reloaded.
void ReconfigureWithChoice(QWidget *parent);
void ReconfigureFile(QWidget *parent, const QString &path);

// Loads an XML initial-data file under the progress window; the open modules
// show the new rows. A failure names the table, row and column.
void LoadInitialDataWithChoice(MainShell &form);
void LoadInitialDataFile(MainShell &form, const QString &path);

// At start-up: an installation without accounts offers to load the bank's
// configuration file; after a load the user is applied anew.
void OfferConfigurationOnStart(MainShell &form);
