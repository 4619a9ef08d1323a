/*
 * Splits SQL text into tokens by the character a token begins with; nextSqlToken gives a token's
 * kind and its [start, end) span. tokenizeSql chains it over a whole text, and splitSqlScript
 * chains it while cutting statements at semicolons. TriggerBodyWatch is shown every word token, so
 * that a semicolon inside a trigger body stays in its statement. Every token is at least one
 * character long, so both loops always move forward.
 */
#include "data/SqlTokenizer.h"

bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// i must lie inside the text. A character of no listed kind, such as "=" or "<", is a
// one-character Other token.
SqlToken nextSqlToken(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    const QChar c = text[i];
    qsizetype j = i + 1;
    SqlTokenKind kind = SqlTokenKind::Other;
    if (c.isSpace()) {
        while (j < n && text[j].isSpace())
            ++j;
        kind = SqlTokenKind::Space;
    } else if (c == u'[') {
        const qsizetype close = text.indexOf(u']', i + 1);
        // A "[" with no closing "]" runs to the end of the text.
        j = close < 0 ? n : close + 1;
        kind = SqlTokenKind::Atom;
    } else if (c == u'\'' || c == u'"') {
        while (j < n) {
            if (text[j] == c) {
                // A doubled quote stands for one quote inside the literal, so 'it''s' is a single
                // atom. An unclosed literal runs to the end of the text.
                if (j + 1 < n && text[j + 1] == c) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        kind = SqlTokenKind::Atom;
    } else if (c == u'#') {
        const qsizetype close = text.indexOf(u'#', i + 1);
        // "#" makes a date atom only when the next "#" lies fewer than 40 characters on; otherwise
        // it is a one-character Other token.
        if (close > i && close - i < 40) {
            j = close + 1;
            kind = SqlTokenKind::Atom;
        }
    } else if (isSqlWordChar(c)) {
        // Letters, digits, "_" and "$" make one word, so "12.5" reads as the word "12", the sign
        // ".", and the word "5".
        while (j < n && isSqlWordChar(text[j]))
            ++j;
        kind = SqlTokenKind::Word;
    } else if (c == u'(') {
        kind = SqlTokenKind::Open;
    } else if (c == u')') {
        kind = SqlTokenKind::Close;
    } else if (c == u'&') {
        kind = SqlTokenKind::Amp;
    } else if (c == u',') {
        kind = SqlTokenKind::Comma;
    } else if (c == u';') {
        kind = SqlTokenKind::Semicolon;
    } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'\\' || c == u'^' ||
               c == u'.' || c == u':' || c == u'!') {
        kind = SqlTokenKind::Arith;
    }
    return {kind, i, j};
}

std::vector<SqlToken> tokenizeSql(const QString &text)
{
    std::vector<SqlToken> tokens;
    for (qsizetype i = 0; i < text.size();) {
        tokens.push_back(nextSqlToken(text, i));
        i = tokens.back().end;
    }
    return tokens;
}

void TriggerBodyWatch::see(QStringView word)
{
    // TRIGGER starts a body and forgets any CASE count. Outside a body every other word is
    // ignored.
    if (word.compare(u"TRIGGER", Qt::CaseInsensitive) == 0) {
        m_inBody = true;
        m_openCases = 0;
    } else if (!m_inBody) {
        return;
    } else if (word.compare(u"CASE", Qt::CaseInsensitive) == 0) {
        ++m_openCases;
    } else if (word.compare(u"END", Qt::CaseInsensitive) == 0) {
        // An END first closes an open CASE. In "... SET a = CASE WHEN b THEN 1 END; END;" the
        // first END closes the CASE and the second ends the body.
        if (m_openCases > 0)
            --m_openCases;
        else
            m_inBody = false;
    }
}

std::vector<QString> splitSqlScript(const QString &script)
{
    std::vector<QString> statements;
    QString current;
    TriggerBodyWatch trigger;
    auto flush = [&]() {
        // Blank statements, including those left between two semicolons, are dropped.
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            statements.push_back(statement);
        current.clear();
    };
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n;) {
        // A "--" comment runs to the end of its line.
        if (script[i] == u'-' && i + 1 < n && script[i + 1] == u'-') {
            const qsizetype end = script.indexOf(u'\n', i);
            // The line break itself is kept and read next as blank space, so the words on either
            // side stay apart.
            i = end < 0 ? n : end;
            continue;
        }
        const SqlToken token = nextSqlToken(script, i);
        const QStringView text = QStringView(script).mid(token.start, token.end - token.start);
        if (token.kind == SqlTokenKind::Word)
            trigger.see(text);
        // A splitting semicolon is left out of both statements, while one inside a trigger body is
        // kept in its text.
        if (token.kind == SqlTokenKind::Semicolon && !trigger.inBody())
            flush();
        else
            current += text;
        i = token.end;
    }
    // A last statement with no closing semicolon is still returned.
    flush();
    return statements;
}
