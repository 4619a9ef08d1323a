#pragma once

#include "data/AppError.h"

// A failure of the database engine or of the database layer: the engine's own
// text as the message and, when known, the statement that failed as the detail.
class DbError : public AppError
{
public:
    using AppError::AppError;
    QString statement() const { return detail(); }
};
