#pragma once

#include "exchange/MetaParser.h"

#include <QString>
#include <QStringList>

// The bank's side of the message envelope, read with the workstation's own
// reader (TMetaParser): the workstation reads every message it builds back
// with that reader before it queues it, so what the bank reads here is what
// the workstation checked. A key's value ends at "+", "|" or the end of the
// line; "\+" and "\|" inside a value are its characters.
class BankEnvelope
{
public:
    explicit BankEnvelope(const QString &text);

    bool found() const { return m_parser.EnvelopeFound(); }
    const QStringList &lines() const { return m_parser; }
    QString subject() const { return m_parser.EnvelopeSubject(); }
    // The trimmed value after the key (a line that begins with it wins over
    // one that quotes it); empty when the key is absent.
    QString keyValue(const QString &key) const { return m_parser.MessageValue(key); }
    // The first key of the list that has a value.
    QString firstValue(const QStringList &keys) const;
    bool hasKey(const QString &key) const { return m_parser.FindKey(key, nullptr, nullptr); }
    // The value of a key that may go on over the following lines
    // (TMetaParser::MessageText).
    QString multiLineValue(const QString &key) const { return m_parser.MessageText(key); }

    // A message of the bank: envelope, subject, title and body, CR LF lines.
    static QString compose(const QString &subject, const QString &title, const QStringList &body);

private:
    TMetaParser m_parser;
};
