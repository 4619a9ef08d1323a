#pragma once

#include <QString>
#include <QStringList>

// The last check before a message goes to the bank: the message, encoded in
// Windows-1251 as it will travel, is read back with the bank's own reader
// (TMetaParser) and must give back what the document says. It depends on no
// list of dangerous words: a text that looks like a key ("Queue: вне
// очереди", "№ 17-NNNN") passes when the bank still reads every field as
// written, and anything that would make the bank read another value is
// refused, whatever characters did it.
//
// picture is the template's lines, fieldValues the values FillTextTemplate
// placed (in the order of its markers), message the filled text. Throws
// MessageValueError naming the first field that would not come back as it
// stands:
// - a value holds a character Windows-1251 cannot carry;
// - the envelope does not hold every line of the message between its own
//   "YZYZ" and "NNNN" (a value holds such a line);
// - a key of the picture is found by the bank on another line than the
//   picture's own (a value wrapped so that a row begins with the key);
// - the value after a marker's key, read as the bank reads it (several rows
//   for a marker of several rows), differs from the marker's value.
void CheckMessageReadBack(const QStringList &picture, const QStringList &fieldValues,
                          const QString &message);
