/*
 * Gives the process's single login state, created on first call.
 */
#include "data/LoginState.h"

LoginState &CurrentLogin()
{
    static LoginState state;
    return state;
}
