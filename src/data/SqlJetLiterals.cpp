/*
 * Turns Jet literals into SQL text: the inside of a #date# becomes a quoted ISO timestamp, and a
 * LIKE pattern becomes either an SQL LIKE pattern with backslash escapes or a case-blind SIMILAR
 * TO pattern. Both pattern translators and hasLikeClass read the pattern through walkLikePattern,
 * so they agree on where a bracket is a literal and where it is a class. translateDateLiteral
 * tries the US month/day/year shape before the ISO one.
 */
#include "data/SqlJetLiterals.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace {

// Three- and four-digit years pass through unchanged: "07" gives 2007, "45" gives 1945, "123"
// stays 123.
int twoDigitYear(int year)
{
    // Jet reads two-digit years 00-29 as 2000-2029 and 30-99 as 1930-1999.
    if (year < 30)
        return 2000 + year;
    if (year < 100)
        return 1900 + year;
    return year;
}

// The pieces of a Jet LIKE pattern: "*", "?", one literal character (also
// a bracketed one such as [*]) or a character class ([ИО], [а-я], [!0-9],
// given without its brackets).
enum class LikePiece { Many, One, Literal, Class };

// Walks a Jet LIKE pattern piece by piece: piece(kind, text), text being the
// literal character or the inside of the class.
template <typename Piece>
void walkLikePattern(const QString &jet, Piece &&piece)
{
    for (qsizetype i = 0; i < jet.size(); ++i) {
        const QChar c = jet[i];
        if (c == u'*') {
            piece(LikePiece::Many, QStringView());
        } else if (c == u'?') {
            piece(LikePiece::One, QStringView());
        } else if (c == u'[' && i + 2 < jet.size() && jet[i + 2] == u']') {
            piece(LikePiece::Literal, QStringView(jet).mid(i + 1, 1));
            i += 2;
        } else if (const qsizetype close = c == u'[' ? jet.indexOf(u']', i + 2) : -1; close > 0) {
            piece(LikePiece::Class, QStringView(jet).mid(i + 1, close - i - 1));
            i = close;
        } else {
            piece(LikePiece::Literal, QStringView(jet).mid(i, 1));
        }
    }
}

} // namespace

namespace SqlDialect {

QString translateDateLiteral(const QString &inner, bool *invalid)
{
    // Month first, then day, then a year of two to four digits; an optional time with optional
    // seconds and an optional AM/PM marker.
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    *invalid = false;
    // Time groups that did not match read as 0, so a date given alone is midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QString ampm;
    if (const auto m = us.match(inner); m.hasMatch()) {
        month = m.capturedView(1).toInt();
        day = m.capturedView(2).toInt();
        year = twoDigitYear(m.capturedView(3).toInt());
        hour = m.capturedView(4).toInt();
        minute = m.capturedView(5).toInt();
        second = m.capturedView(6).toInt();
        ampm = m.captured(7).toUpper();
    } else if (const auto i = iso.match(inner); i.hasMatch()) {
        year = i.capturedView(1).toInt();
        month = i.capturedView(2).toInt();
        day = i.capturedView(3).toInt();
        hour = i.capturedView(4).toInt();
        minute = i.capturedView(5).toInt();
        second = i.capturedView(6).toInt();
    } else {
        return {};
    }
    // Twelve-hour times: 3 PM becomes 15 and 12 AM becomes 0, while 12 PM stays 12. An hour
    // already past 12 is left for QTime to judge.
    if (ampm == u"PM" && hour < 12)
        hour += 12;
    else if (ampm == u"AM" && hour == 12)
        hour = 0;
    // QDate rejects a day such as 30 in month 2, and QTime rejects hour 24 or minute 60. Only
    // here, after a shape matched, is *invalid set.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        *invalid = true;
        return {};
    }
    // Years here run from 1 to 9999: four digits, as "yyyy" writes them.
    return QString::asprintf("'%04d-%02d-%02d %02d:%02d:%02d'", year, month, day, hour, minute,
                             second);
}

QString translateLikePattern(const QString &jet, bool *needEscape)
{
    QString out;
    out.reserve(jet.size() + 4);
    // *needEscape is only ever set to true here, never cleared, so the caller must start it at
    // false.
    walkLikePattern(jet, [&](LikePiece kind, QStringView text) {
        switch (kind) {
        case LikePiece::Many:
            out += u'%';
            break;
        case LikePiece::One:
            out += u'_';
            break;
        case LikePiece::Literal:
            // "%" and "_" would be SQL wildcards, "\" is the escape character itself, and "["
            // would open a class once ESCAPE is given. For example, Jet "50%" becomes "50\%" and
            // needs the escape, while "[*]" becomes a plain "*".
            if (text[0] == u'%' || text[0] == u'_' || text[0] == u'\\' || text[0] == u'[') {
                out += u'\\';
                *needEscape = true;
            }
            out += text;
            break;
        case LikePiece::Class:
            // Kept for the database's LIKE, which reads classes when an
            // escape is given.
            out += QLatin1Char('[') + text.toString() + QLatin1Char(']');
            *needEscape = true;
            break;
        }
    });
    return out;
}

bool hasLikeClass(const QString &jet)
{
    bool found = false;
    // True as soon as any piece is a class; a one-character bracket such as [*] is a literal and
    // does not count.
    walkLikePattern(jet, [&](LikePiece kind, QStringView) { found |= kind == LikePiece::Class; });
    return found;
}

// Every letter matches both of its cases.
QString similarPattern(const QString &jet)
{
    QString out;
    // The character followed by any other case of it that differs: "a" gives "aA", "5" gives just
    // "5".
    auto bothCases = [](QChar c) {
        QString chars(c);
        if (c.toLower() != c)
            chars += c.toLower();
        if (c.toUpper() != c)
            chars += c.toUpper();
        return chars;
    };
    walkLikePattern(jet, [&](LikePiece kind, QStringView text) {
        switch (kind) {
        case LikePiece::Many:
            out += u'%';
            break;
        case LikePiece::One:
            out += u'_';
            break;
        case LikePiece::Literal: {
            const QChar c = text[0];
            // A letter becomes a bracket of both its cases, as "x" gives "[xX]". Any other SIMILAR
            // TO metacharacter is backslashed, and everything else is copied.
            if (bothCases(c).size() > 1)
                out += QLatin1Char('[') + bothCases(c) + QLatin1Char(']');
            else if (QStringLiteral("|*+?{}()[]%_\\^$.").contains(c))
                out += QLatin1Char('\\') + c;
            else
                out += c;
            break;
        }
        case LikePiece::Class: {
            qsizetype p = 0;
            out += u'[';
            // Jet's leading "!" negation is written as SIMILAR TO's "^".
            if (!text.isEmpty() && text[0] == u'!') {
                out += u'^';
                ++p;
            }
            const qsizetype end = text.size();
            for (; p < end; ++p) {
                // A range keeps its ends, and when its first end has a case it is repeated in the
                // other case: "а-я" gives "а-яА-Я", while "0-9" stays "0-9".
                if (p + 2 < end && text[p + 1] == u'-') {
                    out += text[p] + QStringLiteral("-") + text[p + 2];
                    if (text[p].toUpper() != text[p] || text[p].toLower() != text[p]) {
                        const bool lower = text[p].toUpper() != text[p];
                        out += lower ? text[p].toUpper() + QStringLiteral("-") + text[p + 2].toUpper()
                                     : text[p].toLower() + QStringLiteral("-") + text[p + 2].toLower();
                    }
                    p += 2;
                } else {
                    // Inside the class, "]", "\" and "^" are backslashed so they stay members. For
                    // example, [!0-9x] becomes "[^0-9xX]".
                    for (const QChar k : bothCases(text[p])) {
                        if (k == u']' || k == u'\\' || k == u'^')
                            out += u'\\';
                        out += k;
                    }
                }
            }
            out += u']';
            break;
        }
        }
    });
    return out;
}

QString singleQuoted(const QString &text)
{
    QString out = text;
    // Each apostrophe is doubled, so "it's" comes out as 'it''s'.
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace SqlDialect
