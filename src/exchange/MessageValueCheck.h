#pragma once

#include "exchange/TemplateError.h"

#include <QString>
#include <QStringList>

// A value that would make the bank read a message to it otherwise than the
// document says: it holds a key of the message's template (so the bank's
// reader could take it for that key), an envelope line "YZYZ" or "NNNN", a
// line break in a field that has one line, or the read-back of the message
// gives another value (MessageReadBack.h). The message is not built; field()
// names the value and text() the offending text ("\n" for a line break).
class MessageValueError : public TemplateError
{
public:
    MessageValueError(const QString &field, const QString &text);
    // The same with the sentence for the user given.
    MessageValueError(const QString &field, const QString &text, const QString &message);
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
