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
class EnvelopeLines;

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
    template <class Take>
    static void ForEachLine(QStringView text, Take take)
    {
        // CR LF, LF and CR each end a line; a final line end does not start
        // another line.
        qsizetype start = 0;
        qsizetype cr = text.indexOf(u'\r');
        qsizetype lf = text.indexOf(u'\n');
        while (cr >= 0 || lf >= 0) {
            const qsizetype i = cr < 0 ? lf : lf < 0 ? cr : qMin(cr, lf);
            take(text.sliced(start, i - start));
            start = i + (i == cr && lf == i + 1 ? 2 : 1);
            if (cr >= 0 && cr < start)
                cr = text.indexOf(u'\r', start);
            if (lf >= 0 && lf < start)
                lf = text.indexOf(u'\n', start);
        }
        if (start < text.size())
            take(text.sliced(start));
    }
    // Where a line stands to the envelopes of a text: it opens one ("YZYZ"),
    // closes one ("NNNN"), is one of its lines, or lies outside. inside
    // carries the state from line to line; text is the line without its
    // trailing blanks.
    enum class LineRole { Opens, Closes, Inside, Outside };
    static LineRole RoleOf(QStringView text, bool &inside);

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
    EnvelopeLines envelopeLines() const;

    bool m_envelopeFound = false;
};

// Envelope lines read where they stand, as TMetaParser reads its own: each
// line is its text without trailing blanks and the width it is read at, the
// blanks that fill it out being there without being written. The lines of a
// message are read this way without copying them; the text (or the list)
// the lines were taken from must outlive them. Lines and columns are 1-based
// as in TMetaParser.
class EnvelopeLines
{
public:
    struct Line
    {
        QStringView text; // without the blanks that fill it out
        qsizetype width = 0;
    };
    using KeyPlace = TMetaParser::KeyPlace;

    // The envelope lines of a whole text, as TMetaParser::fromText collects them.
    static EnvelopeLines ofText(QStringView text);
    // Lines already collected, each read as it stands.
    static EnvelopeLines ofLines(const QStringList &lines);
    // A line as it stands.
    static Line lineOf(QStringView text);

    qsizetype size() const { return m_lines.size(); }
    // How many lines of the text lie strictly between its first "YZYZ" line
    // and its last "NNNN" line (or its end): what size() comes to when the
    // text holds one envelope. 0 without a "YZYZ" line.
    qsizetype spannedLineCount() const { return m_spanned; }

    // As TMetaParser::FindKeys, FindKey and CharAt.
    QList<KeyPlace> FindKeys(const QStringList &keys) const;
    KeyPlace FindKey(const QString &key) const;
    QChar CharAt(int line, int column) const;
    static QChar CharAt(const Line &line, int column);
    // As TMetaParser::ReadValue of the line.
    static QString ReadValue(const Line &line, int column);
    QString ReadValue(int line, int column) const;
    // As TMetaParser::MessageText, for a key found at the place.
    QString MessageText(const KeyPlace &place, qsizetype keySize) const;
    // The line up to a length, blanks filling it out included.
    QString Left(int line, qsizetype length) const;
    // Whether ReadValue(line, column) and Left(line, length) would give
    // that text, found without copying the line where it can be.
    bool ValueIs(int line, int column, QStringView value) const;
    bool LeftIs(int line, qsizetype length, QStringView left) const;

private:
    QList<Line> m_lines;
    qsizetype m_spanned = 0;
};
