#pragma once

#include <QString>
#include <stdexcept>

// A message template that cannot be read or used: a malformed layout
// template, an unreadable template file. Carries a text naming what and where.
class TemplateError : public std::runtime_error
{
public:
    explicit TemplateError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
