#include "exchange/MessageReadBack.h"

#include "data/Codepage.h"
#include "data/EntryText.h"
#include "exchange/MessageValueCheck.h"
#include "exchange/MetaParser.h"
#include "exchange/TextTemplate.h"
#include "modules/ColumnCaptions.h"

#include <QList>

#include <algorithm>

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

// Whether the text comes back from the bank's code page as it is: ASCII
// and the Russian letters of the main block at once, anything else by
// converting it there and back.
bool travelsUnchanged(const QString &text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 || (c.unicode() >= 0x410 && c.unicode() <= 0x44F);
    });
    return plain || fromCp1251(toCp1251(text)) == text;
}

// Refuses a value with a character the code page cannot hold; true when
// every value comes back from the code page as it is.
bool checkEncoding(const QList<TTemplateField> &fields, const QStringList &values)
{
    bool unchanged = fields.size() >= values.size();
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        const QString &value = values[i];
        if (travelsUnchanged(value))
            continue;
        unchanged = false;
        for (const QChar c : value) {
            if (!travelsUnchanged(QString(c)))
                refuse(fields[i].ValueName, QString(c),
                       QStringLiteral("знак ") + CharacterCode(c.unicode()) +
                           QStringLiteral(" нельзя передать в банк."));
        }
    }
    return unchanged;
}

void checkEnvelope(const QList<TTemplateField> &fields, const QStringList &values,
                   const EnvelopeLines &envelope)
{
    if (envelope.size() == envelope.spannedLineCount())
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
    KeysFound(const EnvelopeLines &envelope, const QStringList &keys)
        : m_envelope(envelope), m_keys(keys), m_places(envelope.FindKeys(keys))
    {
    }

    // The line up to the end of the key, or empty.
    QString prefix(const QString &key) const
    {
        const EnvelopeLines::KeyPlace place = find(key);
        return place.line > 0 ? m_envelope.Left(place.line, place.position - 1 + key.size())
                              : QString();
    }
    // The value after the key, as TMetaParser::MessageValue gives it.
    QString value(const QString &key) const
    {
        const EnvelopeLines::KeyPlace place = find(key);
        return place.line > 0 ? m_envelope.ReadValue(place.line, place.position + int(key.size()))
                              : QString();
    }
    // Where the key at that index of the keys searched for was found.
    EnvelopeLines::KeyPlace at(qsizetype index) const { return m_places[index]; }
    const EnvelopeLines &envelope() const { return m_envelope; }

private:
    EnvelopeLines::KeyPlace find(const QString &key) const
    {
        const qsizetype i = m_keys.indexOf(key);
        return i >= 0 ? m_places[i] : m_envelope.FindKey(key);
    }

    const EnvelopeLines &m_envelope;
    QStringList m_keys;
    QList<EnvelopeLines::KeyPlace> m_places;
};

// What the check needs of a picture, found once per template: the markers,
// how the bank reads the picture itself, the keys with the text before each
// on its own line, and the markers the bank reads right after a key.
struct ReadBackPicture
{
    struct OwnKey
    {
        QString key;
        QString prefix;       // the picture's line up to the end of the key
        qsizetype searched{}; // into searched
    };
    struct KeyedField
    {
        qsizetype index = 0; // into fields
        QString key;
        bool rows = false;    // the value may take several rows
        qsizetype searched{}; // into searched
    };

    std::shared_ptr<const TemplatePicture> picture;
    int envelopeStart = -1;
    bool travels = false; // the picture's text comes back from the code page unchanged
    QList<OwnKey> keys;
    QList<KeyedField> keyed;
    QStringList searched; // every key a message is searched for

    explicit ReadBackPicture(const QStringList &lines)
        : picture(TemplatePictureOf(lines, TemplateRightLimit)),
          envelopeStart(envelopeStartOf(picture->blanked)),
          travels(std::all_of(picture->blanked.cbegin(), picture->blanked.cend(), travelsUnchanged))
    {
        if (envelopeStart < 0)
            return;
        const QStringList &work = picture->blanked;
        const TMetaParser pictureParser(work);
        const EnvelopeLines pictureLines = EnvelopeLines::ofLines(pictureParser);
        const QStringList pictureKeys = MessagePictureKeys(lines);
        const KeysFound found(pictureLines, pictureKeys);
        for (const QString &key : pictureKeys) {
            const QString own = found.prefix(key);
            if (!own.isEmpty()) {
                keys.append({key, own, searched.size()});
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
            if (!searched.contains(key))
                searched.append(key);
            keyed.append({i, key, field.LastLine > field.MarkerLine, searched.indexOf(key)});
        }
    }
};

void checkKeys(const ReadBackPicture &picture, const QStringList &values,
               const KeysFound &found)
{
    for (const ReadBackPicture::OwnKey &own : picture.keys) {
        const EnvelopeLines::KeyPlace place = found.at(own.searched);
        if (place.line > 0 &&
            found.envelope().LeftIs(place.line, place.position - 1 + own.key.size(), own.prefix))
            continue;
        refuse(fieldHolding(picture.picture->fields, values, own.key), own.key,
               QStringLiteral("банк принял бы его текст за поле \u00ab") + own.key +
                   QStringLiteral("\u00bb. Измените текст так, чтобы строка не начиналась с этих "
                                  "слов."));
    }
}

void checkValues(const ReadBackPicture &picture, const QStringList &values,
                 const KeysFound &found)
{
    for (const ReadBackPicture::KeyedField &keyed : picture.keyed) {
        if (keyed.index >= values.size())
            break;
        const QString &value = values[keyed.index];
        const bool rows = keyed.rows;
        const EnvelopeLines::KeyPlace place = found.at(keyed.searched);
        if (!rows && found.envelope().ValueIs(place.line, place.position + int(keyed.key.size()),
                                              value))
            continue;
        const QString read = rows ? found.envelope().MessageText(place, keyed.key.size())
                                  : found.value(keyed.key);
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
    const bool valuesTravel = checkEncoding(fields, fieldValues);
    if (readBack->envelopeStart < 0)
        return;

    // The message comes back from the code page unchanged when its picture
    // and its values do, which is the rule.
    const QString travelled =
        readBack->travels && valuesTravel ? message : fromCp1251(toCp1251(message));
    const EnvelopeLines envelope = EnvelopeLines::ofText(travelled);
    checkEnvelope(fields, fieldValues, envelope);
    const KeysFound found(envelope, readBack->searched);
    checkKeys(*readBack, fieldValues, found);
    checkValues(*readBack, fieldValues, found);
}
