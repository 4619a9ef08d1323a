/*
 * Turns a text template into a filled message in two stages. TemplatePictureOf finds the markers
 * once for each template text and right limit, blanks them out and keeps the padded lines in a
 * per-thread PictureCache. FillTextTemplate then copies that picture, looks up each marker's name
 * in the pool stack and formats the value. It writes the value either inline, pushing the rest of
 * the line right, or as a word-wrapped block within the marker's columns and lines. Fields are
 * filled in FindTemplateFields order, and an inline value moves the columns of later markers on
 * its line, so that order matters.
 */
#include "exchange/TextTemplate.h"

#include "exchange/ValueFormats.h"

#include <QDateTime>

namespace {

// The separators of "TaxString" travel as this character so that they pass
// the escaping of table characters and come out as "|".
constexpr QChar KeepSeparator = QChar(3);

// Gives exactly width characters: at width 5, "abc" becomes "abc  " and "abcdef" becomes "abcde".
QString padOrCut(const QString &line, int width)
{
    if (line.size() >= width)
        return line.left(width);
    return line + QString(width - line.size(), QLatin1Char(' '));
}

// Returns a view, not a copy, so a line can be appended to the result without building a new
// string.
QStringView withoutTrailingBlanks(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return line.first(end);
}

// The line up to a 1-based column, filled with blanks when it is shorter.
QString leftPart(const QString &line, int column)
{
    // For column 5 this is the first four characters, padded to four when the line is shorter, so
    // the value always starts in its marker's own column.
    return padOrCut(line.left(column - 1), column - 1);
}

// Overwrites text from a 1-based column and keeps whatever follows it, growing the line with
// blanks first when needed: writing "ab" at column 3 of "x" gives "x ab".
void writeOver(QString &line, int column, QStringView text)
{
    const int end = column - 1 + int(text.size());
    if (line.size() < end)
        line.resize(end, QLatin1Char(' '));
    line.replace(column - 1, text.size(), text.data(), text.size());
}

// The last line a marker's value may take: the line before the first
// following template line with text in the marker's columns.
int lastLineOf(const QStringList &original, int markerLine, int from, int rightColumn)
{
    // The columns from the marker's "<" through RightColumn; a line shorter than from has nothing
    // in them.
    const int width = qMax(0, rightColumn - from + 1);
    // Searches the original template, not the blanked copy, so a marker lower down in the same
    // columns also ends this marker's area.
    for (int i = markerLine + 1; i < original.size(); ++i) {
        const QString &line = original[i];
        if (line.size() >= from && !line.mid(from - 1, width).trimmed().isEmpty())
            return i - 1;
    }
    // No line below has text there: the value may run to the template's last line.
    return int(original.size()) - 1;
}

// Whether a value writes no text at all (an empty or invalid one), without
// writing it.
bool writesNothing(const DataValue &value)
{
    switch (value.kind()) {
    case DataValue::Kind::Empty:
        return true;
    case DataValue::Kind::Text:
        return value.variant().toString().isEmpty();
    case DataValue::Kind::Date:
        // An invalid date writes nothing, so a TODAY marker whose pool value is invalid falls
        // through to the current date in lookupValue.
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

// A pool value wins even for the name TODAY. Only when the pool gives nothing does TODAY give the
// current date: dd.MM.yyyy without a format, or through the marker's date picture with one. Any
// other name without a value gives an empty string, which the fill skips.
QString lookupValue(const TTemplateField &field, const TDataPoolStack &pools)
{
    const DataValue value = pools.Lookup(field.ValueName);
    if (!writesNothing(value))
        return FormatTemplateValue(value, field.ValueFormat);
    if (field.ValueName.compare(u"TODAY", Qt::CaseInsensitive) == 0) {
        if (field.ValueFormat.isEmpty())
            return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        return FormatDateTimePicture(field.ValueFormat, QDateTime::currentDateTime());
    }
    return QString();
}

// Places a value in its line, pushing the rest of the line to the right.
void placeInline(QStringList &out, QList<TTemplateField> &fields, qsizetype index,
                 const QString &value)
{
    // A copy, because the loop below writes into the entries of fields.
    const TTemplateField field = fields[index];
    QString text = value;
    // CRs are dropped first, so a CR LF makes one break and not two. Each LF is then written as
    // the two characters \n followed by a real CR LF.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n\r\n"));
    QString &line = out[field.MarkerLine];
    // The line up to the marker column, then the value, then what stood after the marker area with
    // its leading blanks dropped, so any tail follows the value directly.
    line = leftPart(line, field.MarkerColumn) + text + line.mid(field.MarkerColumn - 1).trimmed();
    // How far the tail moved. With an area of columns 10 to 19 (width 10) and a 4-character value
    // the shift is -6, so a later marker at column 25 on the same line now sits at 19.
    const int shift = int(text.size()) - (field.RightColumn - field.MarkerColumn + 1);
    // Only later fields can need the shift: fields come left to right within a line, so earlier
    // ones lie to the left.
    for (qsizetype i = index + 1; i < fields.size(); ++i) {
        TTemplateField &later = fields[i];
        if (later.MarkerLine == field.MarkerLine && later.MarkerColumn > field.MarkerColumn) {
            later.MarkerColumn += shift;
            later.RightColumn += shift;
        }
    }
}

// Lays a value out word by word in the marker's area; what does not fit
// above LastLine is dropped.
void placeBlock(QStringList &out, const TTemplateField &field, const QString &value)
{
    // Words are written one blank apart from the marker column. Each line of the value starts a
    // new row, and no row beyond LastLine is written.
    int row = field.MarkerLine;
    int column = field.MarkerColumn;
    // Writes a word; false once the area is full.
    const auto place = [&](QStringView word) {
        // A word wider than the rest of the row starts a new row; one wider
        // than the whole area is written anyway on a row of its own.
        if (field.RightColumn - column + 1 < word.size() && column > field.MarkerColumn) {
            ++row;
            column = field.MarkerColumn;
            if (row > field.LastLine)
                return false;
        }
        // Only the word's own columns are overwritten; text to the right of the area in that row
        // stays.
        writeOver(out[row], column, word);
        column += int(word.size()) + 1;
        return true;
    };
    // A value with no CR and no LF is used as its single line without being split.
    const bool oneLine = !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'));
    const QStringList valueLines = oneLine ? QStringList{value} : TemplateLines(value);
    for (qsizetype l = 0; l < valueLines.size(); ++l) {
        // A line that is not the value's last ends in a written line break,
        // glued to its last word.
        const bool broken = l + 1 < valueLines.size();
        // Each value line is trimmed and split at blanks; runs of blanks give empty words, which
        // are skipped.
        const QStringView text = QStringView(valueLines[l]).trimmed();
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf(u' ', start);
            if (end < 0)
                end = text.size();
            if (end > start) {
                const QStringView word = text.sliced(start, end - start);
                // For the value "a b\nc", "a" and "b\n" (a backslash and n) are written on the
                // first row and "c" on the next.
                const bool ok = broken && end == text.size()
                                    ? place(word.toString() + QStringLiteral("\\n"))
                                    : place(word);
                if (!ok)
                    return;
            }
            start = end + 1;
        }
        // An empty line inside the value still writes its break mark, so the blank line is not
        // lost.
        if (broken && text.isEmpty() && !place(u"\\n"))
            return;
        // Each value line starts on a new row, even when the previous row had room left.
        ++row;
        column = field.MarkerColumn;
        if (row > field.LastLine)
            return;
    }
}

} // namespace

// Every form of line end becomes LF before splitting. A final line end adds no empty last line, so
// "a\r\nb\r\n" gives two lines, "\n" gives one empty line, and an empty text gives none.
QStringList TemplateLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Scans each line until it has no "<" left, because each marker found, and each lone "<", is
// replaced by blanks. The unchanged copy is kept for lastLineOf, which must still see the markers
// that are not yet blanked.
QList<TTemplateField> FindTemplateFields(QStringList &lines, int rightLimit)
{
    const QStringList original = lines;
    QList<TTemplateField> fields;
    for (int j = 0; j < lines.size(); ++j) {
        QString &line = lines[j];
        for (;;) {
            const qsizetype from = line.indexOf(QLatin1Char('<'));
            if (from < 0)
                break;
            // Only a ">" after the "<" closes a marker; an earlier one is text.
            const qsizetype pos = line.indexOf(QLatin1Char('>'), from + 1);
            // A "<" with no ">" after it is not a marker. It is blanked so the scan moves past it.
            if (pos < 0) {
                line[from] = QLatin1Char(' ');
                continue;
            }
            TTemplateField field;
            const QString marker = line.mid(from + 1, pos - from - 1).trimmed();
            const QString tail = line.mid(pos + 1, TemplateTailLimit);
            // The marker with its brackets becomes the same number of blanks, so later columns
            // keep their places. Text more than TemplateTailLimit characters past the marker is
            // cut off.
            line = line.left(from) + QString(pos - from + 1, QLatin1Char(' ')) + tail;
            field.Boxed = tail.contains(QLatin1Char('|')) || tail.contains(QLatin1Char('+'));
            qsizetype text = from;
            while (text < line.size() && line[text] == u' ')
                ++text;
            // The area reaches the blank just before the next text. "<Sum>   Total" gives
            // MarkerColumn 1 and RightColumn 8; with nothing after the marker the area reaches
            // rightLimit.
            field.RightColumn = text < line.size() ? int(text) : rightLimit;
            field.MarkerLine = j;
            field.MarkerColumn = int(from) + 1;
            field.LastLine = lastLineOf(original, j, field.MarkerColumn, field.RightColumn);
            const qsizetype blank = marker.indexOf(QLatin1Char(' '));
            // The name is the marker text up to its first blank and the format is everything after
            // it: "<Date dd.MM.yyyy>" gives the name Date and the format dd.MM.yyyy.
            field.ValueName = (blank < 0 ? marker : marker.left(blank)).trimmed();
            field.ValueFormat = blank < 0 ? QString() : marker.mid(blank + 1).trimmed();
            if (field.ValueName == u"$")
                field.ValueName = QStringLiteral("Currency");
            fields.append(field);
        }
    }
    return fields;
}

QString FormatTemplateValue(const DataValue &value, const QString &format)
{
    switch (value.kind()) {
    case DataValue::Kind::Integer: {
        const qint64 number = value.toInteger();
        if (format.isEmpty())
            return QString::number(number);
        // An "=n" format on an integer draws a checkbox: "=3" gives "[X]" for 3 and "[ ]" for
        // anything else. An unreadable number after "=" is compared as 0.
        if (format.startsWith(QLatin1Char('='))) {
            bool ok = false;
            qint64 expected = format.mid(1).trimmed().toLongLong(&ok);
            if (!ok)
                expected = 0;
            return number == expected ? QStringLiteral("[X]") : QStringLiteral("[ ]");
        }
        return FormatIntegerPrintf(format, number);
    }
    case DataValue::Kind::Double:
    case DataValue::Kind::Money:
        return format.isEmpty() ? value.toText() : FormatNumberPicture(format, value.toDouble());
    case DataValue::Kind::Date:
        return format.isEmpty() ? value.toText()
                                : FormatDateTimePicture(format, value.toDateTime());
    case DataValue::Kind::Boolean:
        return value.toText();
    case DataValue::Kind::Text: {
        const QString text = value.toText();
        // A "[n]" format picks the value's n-th line, counting from 1: "[2]" of "a\nb" gives "b".
        // A number out of range gives nothing, and a non-number leaves the text whole.
        if (format.size() > 2 && format.startsWith(QLatin1Char('[')) &&
            format.endsWith(QLatin1Char(']'))) {
            bool ok = false;
            const int n = format.mid(1, format.size() - 2).toInt(&ok);
            if (!ok)
                return text;
            const QStringList lines = TemplateLines(text);
            return n >= 1 && n <= lines.size() ? lines[n - 1] : QString();
        }
        if (format == u"%nocrlf") {
            // Every line break, whatever its form, becomes one blank.
            QString out = text;
            out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            out.replace(QLatin1Char('\r'), QLatin1Char(' '));
            out.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return out;
        }
        return text;
    }
    // An empty value writes nothing.
    case DataValue::Kind::Empty:
        break;
    }
    return QString();
}

// The cache is per thread, so fills on different threads never share it. The picture it returns is
// const and shared, so a fill copies its lists before writing.
std::shared_ptr<const TemplatePicture> TemplatePictureOf(const QStringList &lines, int rightLimit)
{
    thread_local PictureCache<TemplatePicture> pictures;
    return pictures.get(lines, rightLimit, [&] {
        TemplatePicture picture;
        picture.blanked = lines;
        picture.fields = FindTemplateFields(picture.blanked, rightLimit);
        picture.padded.reserve(picture.blanked.size());
        for (const QString &line : std::as_const(picture.blanked)) {
            picture.padded.append(padOrCut(line, TemplateLineWidth));
            // finished is derived from padded, so a line cut at TemplateLineWidth also loses the
            // trailing blanks left at the cut.
            picture.finished.append(withoutTrailingBlanks(picture.padded.last()).toString());
        }
        return picture;
    });
}

// Fills each field in order on copies of the picture's lines and fields, then joins the lines.
QString FillTextTemplate(const QStringList &lines, const TDataPoolStack &pools, int rightLimit,
                         TemplateValues values, QStringList *fieldValues)
{
    const std::shared_ptr<const TemplatePicture> picture = TemplatePictureOf(lines, rightLimit);
    // Copies that share the picture's text until a value is written in.
    QList<TTemplateField> fields = picture->fields;
    QStringList out = picture->padded;
    if (fieldValues) {
        fieldValues->clear();
        fieldValues->reserve(fields.size());
    }

    for (qsizetype i = 0; i < fields.size(); ++i) {
        const TTemplateField &field = fields[i];
        QString value = lookupValue(field, pools);
        // A value carrying KeepSeparator characters keeps its leading and trailing blanks as they
        // are.
        if (!value.contains(KeepSeparator))
            value = value.trimmed();
        if (fieldValues)
            fieldValues->append(value);
        // Escaping happens before the separators become "|", so those separators alone stay
        // unescaped.
        if (values == TemplateValues::Escaped) {
            value.replace(QLatin1Char('+'), QStringLiteral("\\+"));
            value.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        }
        value.replace(KeepSeparator, QLatin1Char('|'));
        // An empty value leaves the picture's blanks in place, but it has already been added to
        // fieldValues.
        if (value.isEmpty())
            continue;
        // With rightLimit 78, a value at column 60 goes inline only up to 18 characters; a longer
        // one, or any value in a boxed field, is laid out by placeBlock.
        if (!field.Boxed && field.MarkerColumn + value.size() <= rightLimit)
            placeInline(out, fields, i, value);
        else
            placeBlock(out, field, value);
    }

    // The exact size of the result, each line plus CR LF, so the appends below never reallocate.
    qsizetype size = 0;
    for (const QString &line : std::as_const(out))
        size += line.size() + 2;
    QString result;
    result.reserve(size);
    for (qsizetype i = 0; i < out.size(); ++i) {
        // A line no value was written in still shares the picture's text.
        const QString &line = out[i];
        result.append(line.isSharedWith(picture->padded[i]) ? QStringView(picture->finished[i])
                                                            : withoutTrailingBlanks(line));
        result.append(u"\r\n");
    }
    return result;
}

// Uses the DataPools() stack, escaped values and TemplateRightLimit.
QString FillTextTemplate(const QStringList &lines)
{
    return FillTextTemplate(lines, DataPools(), TemplateRightLimit);
}

QString FillTextTemplateWide(const QStringList &lines)
{
    return FillTextTemplate(lines, DataPools(), TemplateRightLimitWide);
}
