#pragma once

#include <QSettings>

// The user's own settings, kept outside the installation database: window
// positions, module periods and grid columns, the last database and user.
class UserSettings : public QSettings
{
public:
    UserSettings() : QSettings(QStringLiteral("OMNIVEX"), QStringLiteral("TALIRON-3")) {}
};
