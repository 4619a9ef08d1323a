#include "data/EntryText.h"

#include "data/Codepage.h"
#include "data/MetaDoc.h"

#include <QSet>

namespace {

// The printable characters Windows-1251 carries: what its bytes 0x20-0xFF
// decode to, without the byte the code page leaves undefined.
const QSet<QChar> &carriedCharacters()
{
    static const QSet<QChar> set = [] {
        QSet<QChar> chars;
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            const QString decoded = fromCp1251(QByteArray(1, char(byte)));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter)
                chars.insert(decoded[0]);
        }
        return chars;
    }();
    return set;
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029' || c == u'\u0085';
}

// A character shown as a blank: the tab, the no-break space and the other
// typographic spaces (every space separator but the blank itself).
bool isBlankLike(QChar c)
{
    return c == u'\t' || (c != u' ' && c.category() == QChar::Separator_Space);
}

// A character a document may keep as it stands. The soft hyphen and the
// delete character are in the code page but invisible.
bool isKept(QChar c)
{
    return c != u'\u00AD' && c != u'\u007F' && carriedCharacters().contains(c);
}

// Walks the text: blanks for blank-like characters, CR LF for line breaks;
// refused is called with each character that may not stay and returns
// whether to go on (the character is then left out).
template <typename Refused> QString normalized(const QString &text, Refused refused)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreak(c)) {
            // CR LF is one break; a CR alone or an LF alone is one too.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else if (isBlankLike(c)) {
            out += QLatin1Char(' ');
        } else if (isKept(c)) {
            out += c;
        } else {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            if (!refused(code))
                break;
        }
    }
    return out;
}

} // namespace

QString CharacterCode(char32_t code)
{
    return QStringLiteral("U+") +
           QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

EntryTextError::EntryTextError(const QString &field, const QString &caption, char32_t character)
    : AppError(QStringLiteral("Поле \u00ab%1\u00bb содержит знак %2, который нельзя передать в "
                              "банк (%3). Удалите его или замените обычным знаком.")
                   .arg(caption.isEmpty() ? field : caption, CharacterCode(character),
                        QChar::isPrint(character) && !QChar::isSpace(character)
                            ? QStringLiteral("\u00ab") + QString::fromUcs4(&character, 1) +
                                  QStringLiteral("\u00bb")
                            : QStringLiteral("невидимый знак"))),
      m_field(field), m_character(character)
{
}

QString NormalizedEntryText(const QString &text, const QString &field, const QString &caption)
{
    return normalized(text, [&](char32_t c) -> bool { throw EntryTextError(field, caption, c); });
}

QString CleanedBankText(const QString &text, int *removed)
{
    int count = 0;
    const QString out = normalized(text, [&](char32_t) {
        ++count;
        return true;
    });
    if (removed)
        *removed = count;
    return out;
}

int CleanBankDocumentTexts(TMetaDocument &r)
{
    QString *const texts[] = {&r.Originator,
                              &r.OriginatorINN,
                              &r.OriginatorKPP,
                              &r.OriginatorAccount,
                              &r.OriginatorBankBIC,
                              &r.OriginatorBank,
                              &r.OriginatorBankCA,
                              &r.Beneficiary,
                              &r.BeneficiaryINN,
                              &r.BeneficiaryKPP,
                              &r.BeneficiaryAccount,
                              &r.BeneficiaryBankBIC,
                              &r.BeneficiaryBank,
                              &r.BeneficiaryBankCA,
                              &r.Details,
                              &r.Stp,
                              &r.F104,
                              &r.F105,
                              &r.F106,
                              &r.F107,
                              &r.F108,
                              &r.F109,
                              &r.F110,
                              &r.UIN};
    int total = 0;
    for (QString *text : texts) {
        int removed = 0;
        *text = CleanedBankText(*text, &removed);
        total += removed;
    }
    return total;
}
