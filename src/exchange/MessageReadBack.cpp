#include "exchange/MessageReadBack.h"

#include "data/Codepage.h"
#include "data/EntryText.h"
#include "exchange/MessageValueCheck.h"
#include "exchange/MetaParser.h"
#include "exchange/TextTemplate.h"
#include "modules/ColumnCaptions.h"

#include <QList>

namespace {

const QString kNotQueued = QStringLiteral(" Документ не поставлен на отправку.");

// A field named for the user: its caption in the documents list, the
// value's name beside it when they differ.
QString fieldCaption(const QString &name)
{
    const QString caption = DefaultColumnCaption(QStringLiteral("v_Documents"), name);
    return caption == name ? name : caption + QStringLiteral(" (") + name + QLatin1Char(')');
}

// A text quoted in a message, cut to a readable length, its line breaks shown.
QString quoted(const QString &text)
{
    QString shown = text.left(80);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21b5"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\u21b5"));
    return QStringLiteral("\u00ab") + shown +
           (text.size() > 80 ? QStringLiteral("\u2026") : QString()) + QStringLiteral("\u00bb");
}

[[noreturn]] void refuse(const QString &field, const QString &text, const QString &sentence)
{
    throw MessageValueError(field, text,
                            QStringLiteral("Поле \u00ab") + fieldCaption(field) +
                                QStringLiteral("\u00bb: ") + sentence + kNotQueued);
}

// The value as the bank's reader gives back a marker of several rows: the
// words of each line joined by one blank, the lines by LF.
QString laidOutText(const QString &value)
{
    QStringList lines;
    for (const QString &line : TemplateLines(value))
        lines.append(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
    return lines.join(QLatin1Char('\n'));
}

// The key written just before a marker on its line (only blanks between), or
// empty. work is the picture line with the markers blanked out.
QString keyBefore(const QString &work, int markerColumn)
{
    const QString left = work.left(markerColumn - 1).trimmed();
    const qsizetype blank = left.lastIndexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? left : left.mid(blank + 1);
    if (!word.endsWith(QLatin1Char(':')))
        return QString();
    for (const QChar c : word) {
        if (c.isLetterOrNumber())
            return word;
    }
    return QString();
}

bool isLine(QStringView line, const char16_t *text)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return QStringView(line).left(end) == QStringView(text);
}

// The index of the first "YZYZ" line, -1 without one.
int envelopeStartOf(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isLine(lines[i], u"YZYZ"))
            return int(i);
    }
    return -1;
}

// Whether the marker's value is the last thing the bank reads after its key:
// nothing follows it on its line but blanks, or a field stop does.
bool endsItsLine(const QString &work, int markerColumn)
{
    const QString rest = work.mid(markerColumn - 1).trimmed();
    return rest.isEmpty() || TMetaParser::IsFieldStop(rest[0]);
}

// The lines of the text strictly between its first "YZYZ" line and its last
// "NNNN" line: what the envelope reader should collect.
qsizetype envelopeLineCount(const QString &text)
{
    qsizetype count = 0;
    qsizetype first = -1;
    qsizetype last = -1;
    TMetaParser::ForEachLine(text, [&](QStringView line) {
        if (first < 0 && isLine(line, u"YZYZ"))
            first = count;
        else if (first >= 0 && isLine(line, u"NNNN"))
            last = count;
        ++count;
    });
    if (first < 0)
        return 0;
    return (last < 0 ? count : last) - first - 1;
}

// The field whose value holds the text, else the text itself.
QString fieldHolding(const QList<TTemplateField> &fields, const QStringList &values,
                     const QString &text)
{
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        if (values[i].contains(text))
            return fields[i].ValueName;
    }
    return text;
}

void checkEncoding(const QList<TTemplateField> &fields, const QStringList &values)
{
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        const QString &value = values[i];
        if (fromCp1251(toCp1251(value)) == value)
            continue;
        for (const QChar c : value) {
            if (fromCp1251(toCp1251(QString(c))) != QString(c))
                refuse(fields[i].ValueName, QString(c),
                       QStringLiteral("знак ") + CharacterCode(c.unicode()) +
                           QStringLiteral(" нельзя передать в банк."));
        }
    }
}

void checkEnvelope(const QList<TTemplateField> &fields, const QStringList &values,
                   const QString &message, const TMetaParser &parser)
{
    if (parser.size() == envelopeLineCount(message))
        return;
    for (const char16_t *stop : {u"NNNN", u"YZYZ"}) {
        const QString text = QString::fromUtf16(stop);
        for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
            for (const QString &line : TemplateLines(values[i])) {
                if (line.trimmed() == text)
                    refuse(fields[i].ValueName, text,
                           QStringLiteral("строка \u00ab") + text +
                               QStringLiteral("\u00bb в нем закончила бы сообщение банку."));
            }
        }
    }
    refuse(QStringLiteral("сообщение"), QString(),
           QStringLiteral("банк прочел бы сообщение не целиком."));
}

// Where the bank finds the keys of a picture in a message, all looked for
// in one reading of its lines.
class KeysFound
{
public:
    KeysFound(const TMetaParser &parser, const QStringList &keys)
        : m_parser(parser), m_keys(keys), m_places(parser.FindKeys(keys))
    {
    }

    // The line up to the end of the key, or empty.
    QString prefix(const QString &key) const
    {
        const TMetaParser::KeyPlace place = find(key);
        return place.line > 0 ? m_parser.at(place.line - 1).left(place.position - 1 + key.size())
                              : QString();
    }
    // The value after the key, as TMetaParser::MessageValue gives it.
    QString value(const QString &key) const
    {
        const TMetaParser::KeyPlace place = find(key);
        return place.line > 0 ? m_parser.ReadValue(place.line, place.position + int(key.size()))
                              : QString();
    }

private:
    TMetaParser::KeyPlace find(const QString &key) const
    {
        const qsizetype i = m_keys.indexOf(key);
        if (i >= 0)
            return m_places[i];
        TMetaParser::KeyPlace place;
        if (!m_parser.FindKey(key, &place.line, &place.position))
            place = {};
        return place;
    }

    const TMetaParser &m_parser;
    QStringList m_keys;
    QList<TMetaParser::KeyPlace> m_places;
};

// What the check needs of a picture, found once per template: the markers,
// how the bank reads the picture itself, the keys with the text before each
// on its own line, and the markers the bank reads right after a key.
struct ReadBackPicture
{
    struct OwnKey
    {
        QString key;
        QString prefix; // the picture's line up to the end of the key
    };
    struct KeyedField
    {
        qsizetype index = 0; // into fields
        QString key;
        bool rows = false; // the value may take several rows
    };

    std::shared_ptr<const TemplatePicture> picture;
    int envelopeStart = -1;
    QList<OwnKey> keys;
    QList<KeyedField> keyed;
    QStringList searched; // every key a message is searched for

    explicit ReadBackPicture(const QStringList &lines)
        : picture(TemplatePictureOf(lines, TemplateRightLimit)),
          envelopeStart(envelopeStartOf(picture->blanked))
    {
        if (envelopeStart < 0)
            return;
        const QStringList &work = picture->blanked;
        const TMetaParser pictureParser(work);
        const QStringList pictureKeys = MessagePictureKeys(lines);
        const KeysFound found(pictureParser, pictureKeys);
        for (const QString &key : pictureKeys) {
            const QString own = found.prefix(key);
            if (!own.isEmpty()) {
                keys.append({key, own});
                searched.append(key);
            }
        }
        const QList<TTemplateField> &fields = picture->fields;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const TTemplateField &field = fields[i];
            const QString key = keyBefore(work[field.MarkerLine], field.MarkerColumn);
            if (key.isEmpty() || !endsItsLine(work[field.MarkerLine], field.MarkerColumn))
                continue;
            // The bank reads the key where the picture first has it; a marker
            // after a second copy of the key is not what the bank reads.
            int keyLine = 0;
            if (!pictureParser.FindKey(key, &keyLine, nullptr) ||
                keyLine != field.MarkerLine - envelopeStart)
                continue;
            keyed.append({i, key, field.LastLine > field.MarkerLine});
            if (!searched.contains(key))
                searched.append(key);
        }
    }
};

void checkKeys(const ReadBackPicture &picture, const QStringList &values,
               const KeysFound &found)
{
    for (const ReadBackPicture::OwnKey &own : picture.keys) {
        if (found.prefix(own.key) == own.prefix)
            continue;
        refuse(fieldHolding(picture.picture->fields, values, own.key), own.key,
               QStringLiteral("банк принял бы его текст за поле \u00ab") + own.key +
                   QStringLiteral("\u00bb. Измените текст так, чтобы строка не начиналась с этих "
                                  "слов."));
    }
}

void checkValues(const ReadBackPicture &picture, const QStringList &values,
                 const TMetaParser &parser, const KeysFound &found)
{
    for (const ReadBackPicture::KeyedField &keyed : picture.keyed) {
        if (keyed.index >= values.size())
            break;
        const QString &value = values[keyed.index];
        const bool rows = keyed.rows;
        const QString read = rows ? parser.MessageText(keyed.key) : found.value(keyed.key);
        if (read == value || (rows && read == laidOutText(value)))
            continue;
        const QString cause =
            value.contains(QLatin1Char('\n')) && !rows
                ? QStringLiteral("в сообщении банку оно должно быть одной строкой.")
                : QStringLiteral("банк прочел бы ") + quoted(read) + QStringLiteral(" вместо ") +
                      quoted(value) +
                      (rows && read.size() < laidOutText(value).size()
                           ? QStringLiteral(" (текст не помещается в поле сообщения).")
                           : QStringLiteral("."));
        refuse(picture.picture->fields[keyed.index].ValueName, read, cause);
    }
}

} // namespace

void CheckMessageReadBack(const QStringList &picture, const QStringList &fieldValues,
                          const QString &message)
{
    thread_local PictureCache<ReadBackPicture> pictures;
    const std::shared_ptr<const ReadBackPicture> readBack =
        pictures.get(picture, 0, [&] { return ReadBackPicture(picture); });
    const QList<TTemplateField> &fields = readBack->picture->fields;
    checkEncoding(fields, fieldValues);
    if (readBack->envelopeStart < 0)
        return;

    const QString travelled = fromCp1251(toCp1251(message));
    const TMetaParser parser = TMetaParser::fromText(travelled);
    checkEnvelope(fields, fieldValues, travelled, parser);
    const KeysFound found(parser, readBack->searched);
    checkKeys(*readBack, fieldValues, found);
    checkValues(*readBack, fieldValues, parser, found);
}
