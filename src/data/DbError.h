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

// The connection to the database server is gone or cannot be made: the
// engine's text as the message (one line) and the sentence the user is shown
// above it. The next command opens the connection again.
class DbConnectionError : public DbError
{
public:
    DbConnectionError(const QString &sentence, const QString &engineText)
        : DbError(engineText), m_sentence(sentence)
    {
    }
    QString sentence() const { return m_sentence; }

private:
    QString m_sentence;
};
