#pragma once

#include "exchange/TemplateError.h"

#include <QString>
#include <QStringList>

// A value that would change the structure of a message to the bank: it holds
// a key of the message's template (so the bank's reader could take it for
// that key), an envelope line "YZYZ" or "NNNN", or a line break in a field
// that has one line. The message is not built; field() names the value and
// text() the offending text ("\n" for a line break).
class MessageValueError : public TemplateError
{
public:
    MessageValueError(const QString &field, const QString &text);
    QString field() const { return m_field; }
    QString text() const { return m_text; }

private:
    QString m_field;
    QString m_text;
};

// The keys of a message picture: every word of its literal text that ends in
// ":" and holds a letter or digit ("SUBJECT:", "BeneficiaryAccount:"), outside
// markers ("<...>") and comment lines (";" first). In order, no repeats.
QStringList MessagePictureKeys(const QStringList &lines);

// Throws MessageValueError when the value holds one of the keys (compared
// without regard to case), "YZYZ" or "NNNN" (exact), or a line break while
// lineBreaksAllowed is false.
void CheckMessageValue(const QString &field, const QString &value, const QStringList &keys,
                       bool lineBreaksAllowed);
