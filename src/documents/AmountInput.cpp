#include "documents/AmountInput.h"

#include <QRegularExpression>

namespace {

bool isGroupBlank(QChar c)
{
    // Plain space, no-break space and narrow no-break space.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

} // namespace

AmountInput ReadTypedAmount(QString &text, int decimals, bool allowNegative, double *value)
{
    qsizetype point = -1;
    int digits = 0;
    int fraction = 0;
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            // Digits after the point are counted; with 2 decimals, "1,234" fails at the 4.
            if (point >= 0 && ++fraction > decimals)
                return AmountInput::Invalid;
            plain += c;
        } else if (c == u'.' || c == u',') {
            // A second point, or any point when no decimals are allowed, is Invalid.
            if (point >= 0 || decimals <= 0)
                return AmountInput::Invalid;
            point = i;
            text[i] = u'.';
            plain += u'.';
        } else if (c == u'-' && i == 0 && allowNegative) {
            plain += c;
        } else if (isGroupBlank(c) && point < 0) {
            continue; // between groups of the whole part
        } else {
            return AmountInput::Invalid;
        }
    }
    if (digits == 0)
        return AmountInput::Intermediate;
    // "12." and ".5" read as 12 and 0.5.
    if (plain.endsWith(u'.'))
        plain.chop(1);
    // "-.5" becomes "-0.5" and "-" alone never gets here, since it has no digits.
    plain.replace(QStringLiteral("-."), QStringLiteral("-0."));
    if (plain.startsWith(u'.'))
        plain.prepend(u'0');
    bool ok = false;
    const double read = plain.toDouble(&ok);
    if (!ok)
        return AmountInput::Invalid;
    if (value)
        *value = read;
    return AmountInput::Acceptable;
}

QString NormalizedAmountText(const QString &typed, int decimals)
{
    QString text = typed.trimmed();
    if (ReadTypedAmount(text, decimals, true, nullptr) != AmountInput::Acceptable)
        return typed;
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}
