#pragma once

#include <QString>
#include <QStringList>

// The bank's side of the message envelope: the lines between "YZYZ" and
// "NNNN", the subject and key values (a key's value ends at "+", "|" or the
// end of the line), and the writer of the bank's own messages.
class BankEnvelope
{
public:
    explicit BankEnvelope(const QString &text);

    bool found() const { return m_found; }
    const QStringList &lines() const { return m_lines; }
    QString subject() const;
    // The trimmed value after the first occurrence of key outside comment
    // lines; empty when the key is absent.
    QString keyValue(const QString &key) const;
    // The first key of the list that has a value.
    QString firstValue(const QStringList &keys) const;
    bool hasKey(const QString &key) const;
    // The value of a key that may go on over the following lines, as the
    // message templates lay out a long value: each further line is blank up
    // to the value's column and holds text from there. The pieces are joined
    // by blanks; a piece ending in a written line break ("\\n") ends a line.
    QString multiLineValue(const QString &key) const;

    // A message of the bank: envelope, subject, title and body, CR LF lines.
    static QString compose(const QString &subject, const QString &title, const QStringList &body);

private:
    QStringList m_lines;
    bool m_found = false;
};
