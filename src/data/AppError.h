#pragma once

#include <QString>
#include <stdexcept>

// The one base of every error the program raises on purpose: a sentence for
// the user (message) and, where there is one, the underlying text — the
// engine's error, the failing statement, the server's answer (detail). Every
// other error class is a one-line subclass, so a command catches AppError and
// shows message() and detail() the same way whatever failed.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message, const QString &detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
    {
    }

    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};
