/*
 * Builds the error raised for a value the bank would misread and checks values against a
 * template's picture. MessagePictureKeys collects the keys, which CheckMessageValue then looks for
 * in a value before any envelope word or line break.
 */
#include "exchange/MessageValueCheck.h"

#include <QRegularExpression>

// A text of exactly "\n" selects the line-break sentence; any other text is quoted in the
// sentence.
MessageValueError::MessageValueError(const QString &field, const QString &text)
    : TemplateError(
          text == u"\n"
              ? QStringLiteral("Поле \u00ab%1\u00bb содержит перевод строки, а в сообщении банку "
                               "оно должно быть одной строкой. Документ не поставлен на отправку.")
                    .arg(field)
              : QStringLiteral("Поле \u00ab%1\u00bb содержит текст \u00ab%2\u00bb, недопустимый "
                               "в сообщении банку. Документ не поставлен на отправку.")
                    .arg(field, text)),
      m_field(field), m_text(text)
{
}

MessageValueError::MessageValueError(const QString &field, const QString &text,
                                     const QString &message)
    : TemplateError(message), m_field(field), m_text(text)
{
}

QStringList MessagePictureKeys(const QStringList &lines)
{
    static const QRegularExpression marker(QStringLiteral("<[^<>]*>"));
    // Blanks, "|" and "+" all split words, so "|SUBJECT:|" yields the key "SUBJECT:".
    static const QRegularExpression separators(QStringLiteral("[\\s|+]+"));
    QStringList keys;
    for (const QString &raw : lines) {
        if (raw.startsWith(QLatin1Char(';')))
            continue;
        QString line = raw;
        // A marker becomes a blank, so "Sum<x>:" splits into "Sum" and ":", and ":" is dropped for
        // holding no letter or digit.
        line.replace(marker, QStringLiteral(" "));
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        for (const QString &word : words) {
            if (!word.endsWith(QLatin1Char(':')))
                continue;
            bool meaningful = false;
            for (const QChar c : word)
                meaningful = meaningful || c.isLetterOrNumber();
            if (meaningful && !keys.contains(word))
                keys.append(word);
        }
    }
    return keys;
}

void CheckMessageValue(const QString &field, const QString &value, const QStringList &keys,
                       bool lineBreaksAllowed)
{
    for (const QString &key : keys) {
        // Case is ignored, so the value "subject: x" is refused for the key "SUBJECT:".
        if (value.contains(key, Qt::CaseInsensitive))
            throw MessageValueError(field, key);
    }
    for (const char *envelope : {"YZYZ", "NNNN"}) {
        if (value.contains(QLatin1String(envelope)))
            throw MessageValueError(field, QLatin1String(envelope));
    }
    // A lone CR counts too; "\n" is passed either way, so the constructor uses the line-break
    // sentence.
    if (!lineBreaksAllowed &&
        (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))))
        throw MessageValueError(field, QStringLiteral("\n"));
}
