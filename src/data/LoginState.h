#pragma once

#include <QString>

// The login state of the process: who is logged in and with which rights.
// The data layer reads it (history rows and references carry the user's name);
// the login (TData::CheckUser) fills it.
struct LoginState
{
    QString CurrentUser;
    QString CurrentPassword; // kept in memory only, to re-check the user on a database switch
    bool acPost = false;     // may exchange with the bank; sees the out-box
    bool acSettings = false; // may change settings and use the special operations
};

// The one login state of the process.
LoginState &CurrentLogin();
