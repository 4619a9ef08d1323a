#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>

// The reader of the message envelope: the lines between a line "YZYZ" and a
// line "NNNN" of a message, and the keys and values in them.
//
// The list holds every envelope line with its trailing spaces removed and
// then filled with spaces to EnvelopeLineWidth (a longer line stays whole);
// several envelopes of one text are concatenated, text outside them is
// ignored. A value follows its key on the same line and ends at a field stop
// ("+", "|" or the end of the line), the border characters of drawn tables.
class TMetaParser : public QStringList
{
public:
    static constexpr int EnvelopeLineWidth = 144;

    TMetaParser() = default;
    explicit TMetaParser(const QStringList &lines) { LoadEnvelope(lines); }
    // A whole message text; CR LF, LF and CR all end a line.
    static TMetaParser fromText(const QString &text);
    static QStringList splitLines(const QString &text);
    // Each line of a text in turn, as splitLines cuts it.
    static void ForEachLine(QStringView text, const std::function<void(QStringView)> &take);

    // Clears the list and collects the envelope lines of the text.
    void LoadEnvelope(const QStringList &lines);
    // A "YZYZ" line was seen.
    bool EnvelopeFound() const { return m_envelopeFound; }
    // The collected lines, each followed by CR LF.
    QString EnvelopeText() const;

    // The first line (1-based) that begins with the key after blanks, else
    // the first that holds it anywhere, skipping empty lines and comment lines
    // (";" first), and the key's 1-based position in it. The search is exact
    // and case-sensitive.
    bool FindKey(const QString &key, int *line, int *position) const;
    // FindKey of several keys, each line looked at once: the 1-based line
    // and position of each key in order, line 0 for a key not found.
    struct KeyPlace
    {
        int line = 0;
        int position = 0;
    };
    QList<KeyPlace> FindKeys(const QStringList &keys) const;
    // The value after the key, trimmed; empty when the key is not found.
    QString KeyValue(const QString &key) const;
    // KeyValue of "SUBJECT:", else of "subject:".
    QString EnvelopeSubject() const;
    // The character at a 1-based line and column; QChar(0) outside the text.
    QChar CharAt(int line, int column) const;
    // From the column rightwards up to the first field stop, trimmed.
    QString ReadField(int line, int column) const;
    static bool IsFieldStop(QChar c);

    // How the bank reads a value of a message the workstation wrote, where a
    // "+" or "|" inside a value travels escaped as "\+" and "\|": the same
    // as ReadField and KeyValue, but an escaped stop is a character of the
    // value (without its backslash).
    QString ReadValue(int line, int column) const;
    QString MessageValue(const QString &key) const;
    // A value that may go on over the following lines, as the message
    // templates lay out a long value: each further line is blank (or a table
    // border) up to the value's column and holds text at it. The pieces are
    // joined by blanks; a piece that ends in a written line break ("\n")
    // ends a line of the value instead.
    QString MessageText(const QString &key) const;

private:
    // Adds an envelope line of a text (or notes where an envelope begins or ends).
    void loadLine(QStringView raw, bool &inside);
    // The first place of the key in the text; -1 when it is not there.
    static qsizetype indexOfKey(QStringView text, QStringView key);

    bool m_envelopeFound = false;
};
