#pragma once

#include <QString>

// The Russian caption a list shows over a view's column until the user gives
// it another: first one for the view's own column ("v_Users" "Name"), then
// one shared by the views, else the column's name. Case does not matter.
QString DefaultColumnCaption(const QString &view, const QString &field);
