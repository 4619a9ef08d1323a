#include "data/SqlDialect.h"

#include "data/DbError.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <vector>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

int twoDigitYear(int year)
{
    // Jet reads two-digit years 00-29 as 2000-2029 and 30-99 as 1930-1999.
    if (year < 30)
        return 2000 + year;
    if (year < 100)
        return 1900 + year;
    return year;
}

// Parses the inside of a #...# date literal; returns the SQLite text or an
// empty string when the text is not shaped like a date at all.
QString translateDateLiteral(const QString &inner, bool *invalid)
{
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    *invalid = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QString ampm;
    if (const auto m = us.match(inner); m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = twoDigitYear(m.captured(3).toInt());
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
        ampm = m.captured(7).toUpper();
    } else if (const auto i = iso.match(inner); i.hasMatch()) {
        year = i.captured(1).toInt();
        month = i.captured(2).toInt();
        day = i.captured(3).toInt();
        hour = i.captured(4).toInt();
        minute = i.captured(5).toInt();
        second = i.captured(6).toInt();
    } else {
        return {};
    }
    if (ampm == u"PM" && hour < 12)
        hour += 12;
    else if (ampm == u"AM" && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        *invalid = true;
        return {};
    }
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
}

// Turns the text of a Jet LIKE pattern into an SQL one; sets needEscape when
// a literal % or _ had to be escaped with a backslash.
QString translateLikePattern(const QString &jet, bool *needEscape)
{
    QString out;
    out.reserve(jet.size() + 4);
    auto literal = [&](QChar c) {
        if (c == u'%' || c == u'_' || c == u'\\') {
            out += u'\\';
            *needEscape = true;
        }
        out += c;
    };
    for (qsizetype i = 0; i < jet.size(); ++i) {
        const QChar c = jet[i];
        if (c == u'*') {
            out += u'%';
        } else if (c == u'?') {
            out += u'_';
        } else if (c == u'[' && i + 2 < jet.size() && jet[i + 2] == u']') {
            literal(jet[i + 1]);
            i += 2;
        } else {
            literal(c);
        }
    }
    return out;
}

QString singleQuoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

struct PendingLimit
{
    int depth;
    QString count;
};

} // namespace

namespace SqlDialect {

QString translate(const QString &jet)
{
    QString out;
    out.reserve(jet.size() + 16);
    std::vector<PendingLimit> limits;
    QString lastWord; // upper-cased keyword or name just before, empty after other tokens
    int depth = 0;
    const qsizetype n = jet.size();

    auto flushLimits = [&](int atDepth) {
        while (!limits.empty() && limits.back().depth >= atDepth) {
            // Keep a trailing blank or line break outside the LIMIT clause.
            qsizetype end = out.size();
            while (end > 0 && out[end - 1].isSpace())
                --end;
            out.insert(end, QStringLiteral(" LIMIT ") + limits.back().count);
            limits.pop_back();
        }
    };

    for (qsizetype i = 0; i < n;) {
        const QChar c = jet[i];
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype close = jet.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            out += QStringView(jet).mid(i, end - i);
            i = end;
            lastWord.clear();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // A string literal; the quote is doubled inside it.
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (jet[j] == c) {
                    if (j + 1 < n && jet[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += jet[j++];
            }
            if (!closed) {
                // Leave it to the engine to report the unterminated literal.
                out += QStringView(jet).mid(i);
                i = n;
                continue;
            }
            if (lastWord == u"LIKE") {
                bool needEscape = false;
                out += singleQuoted(translateLikePattern(text, &needEscape));
                if (needEscape)
                    out += QStringLiteral(" ESCAPE '\\'");
            } else {
                out += singleQuoted(text);
            }
            i = j;
            lastWord.clear();
            continue;
        }
        if (c == u'#') {
            const qsizetype close = jet.indexOf(u'#', i + 1);
            if (close > i && close - i < 40) {
                bool invalid = false;
                const QString inner = jet.mid(i + 1, close - i - 1);
                const QString literal = translateDateLiteral(inner, &invalid);
                if (invalid)
                    throw DbError(QStringLiteral("Syntax error in date in query expression '#%1#'")
                                      .arg(inner),
                                  jet);
                if (!literal.isEmpty()) {
                    out += literal;
                    i = close + 1;
                    lastWord.clear();
                    continue;
                }
            }
            out += c;
            ++i;
            lastWord.clear();
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(jet[j]))
                ++j;
            const QString word = jet.mid(i, j - i);
            const QString upper = word.toUpper();
            if (upper == u"TOP" && (lastWord == u"SELECT" || lastWord == u"DISTINCT" ||
                                    lastWord == u"DISTINCTROW" || lastWord == u"ALL")) {
                qsizetype k = j;
                while (k < n && jet[k].isSpace())
                    ++k;
                qsizetype d = k;
                while (d < n && jet[d].isDigit())
                    ++d;
                if (d > k && (d == n || !isWordChar(jet[d]))) {
                    limits.push_back({depth, jet.mid(k, d - k)});
                    i = d;
                    lastWord = upper;
                    continue;
                }
            }
            if (upper == u"DISTINCTROW")
                out += QStringLiteral("DISTINCT");
            else
                out += word;
            lastWord = upper;
            i = j;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            flushLimits(depth);
            if (depth > 0)
                --depth;
        } else if (c == u';') {
            flushLimits(0);
        } else if (c == u'&') {
            out += QStringLiteral("||");
            ++i;
            lastWord.clear();
            continue;
        }
        out += c;
        ++i;
        lastWord.clear();
    }
    flushLimits(0);
    return out;
}

} // namespace SqlDialect
