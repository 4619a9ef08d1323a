#pragma once

#include <QString>
#include <stdexcept>

// A failure of the database engine or of the database layer, carrying the
// engine's own text and, when known, the statement that failed.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
    {
    }

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};
