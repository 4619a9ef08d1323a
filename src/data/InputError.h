#pragma once

#include "data/AppError.h"

// A value given from outside that cannot be used: an account, template or
// column that does not exist, a number or date that is not one, a file that
// cannot be read. message() names what was wrong; it is not the database's
// fault, so no box says "Ошибка при работе с базой данных." for it.
class InputError : public AppError
{
public:
    using AppError::AppError;
};
