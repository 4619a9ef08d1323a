#include "data/SqlDialect.h"

#include "data/DbError.h"
#include "data/SqlConcat.h"
#include "data/SqlDialectRules.h"
#include "data/SqlJetLiterals.h"
#include "data/SqlTokenizer.h"

#include <algorithm>
#include <utility>
#include <vector>

// The translation walks the Jet text token by token (SqlTokenizer) and hands
// each token to the handler of its kind. A handler writes the token's
// translation and answers where the walk goes on: at the token's end, or past
// it when it read more (TOP n PERCENT, "= True" after a Boolean column), or
// back inside it when the token turned out not to be one piece (a #...# that
// is no date).
namespace SqlDialect {

namespace {

// Selects with TOP n PERCENT inside one another: the text doubles per level,
// and the engine's parser takes no more than three.
constexpr int kMaxPercentNesting = 3;

// A TOP n waiting for the end of its select to be written as LIMIT.
struct PendingLimit
{
    int depth;
    QString count;
    bool percent = false;
    qsizetype selectAt = 0; // where the SELECT begins in the output
};

// One level of parentheses (the statement itself is level 0).
struct Level
{
    qsizetype selectAt = 0;    // where its last SELECT begins in the output
    bool unionJoined = false;  // a UNION joins its selects
    bool fromSubquery = false; // it is a subquery in FROM still to be named
};

// What the walk keeps from one token to the next.
struct State
{
    const QString &source; // the statement as given, for the errors
    const QString &jet;    // the statement with its & chains rewritten
    const DialectRules &rules;
    Translation translation;
    QString out;
    QString lastWord; // upper-cased keyword or name just before, empty after other tokens
    std::vector<Level> levels = std::vector<Level>(1);
    int depth = 0;
    std::vector<PendingLimit> limits;
    int subqueries = 0;
    bool assigning = false;   // between SET and WHERE of an UPDATE
    TriggerBodyWatch trigger; // inside a trigger's body its statements end in ";"

    State(const QString &sourceText, const QString &jetText, const DialectRules &engineRules)
        : source(sourceText), jet(jetText), rules(engineRules)
    {
    }

    Level &level() { return levels[size_t(depth)]; }
    QStringView text(const SqlToken &token) const
    {
        return QStringView(jet).mid(token.start, token.end - token.start);
    }
};

qsizetype skipSpaces(const QString &text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

// The word token at `at`, or an empty (Other) token at `at` when none begins there.
SqlToken wordAt(const QString &text, qsizetype at)
{
    if (at < text.size()) {
        const SqlToken token = nextSqlToken(text, at);
        if (token.kind == SqlTokenKind::Word)
            return token;
    }
    return {SqlTokenKind::Other, at, at};
}

DbError topInUnion(const State &s)
{
    return DbError(QStringLiteral("TOP in a branch of a UNION is not supported: put the "
                                  "branch into a subquery of its own"),
                   s.source);
}

// Whether the text after a subquery's ")" gives it no name: it ends, or a
// clause or another join follows.
bool unnamedAfter(const QString &jet, qsizetype at)
{
    at = skipSpaces(jet, at);
    if (at >= jet.size() || jet[at] == u')' || jet[at] == u';' || jet[at] == u',')
        return true;
    static const QStringList clauses = {
        QStringLiteral("UNION"), QStringLiteral("WHERE"), QStringLiteral("ORDER"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("JOIN"),
        QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("LIMIT"),
        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("ON")};
    const SqlToken word = wordAt(jet, at);
    return clauses.contains(jet.mid(at, word.end - at), Qt::CaseInsensitive);
}

// Whether the text after a "(" begins with SELECT.
bool selectAfter(const QString &jet, qsizetype at)
{
    const SqlToken word = wordAt(jet, skipSpaces(jet, at));
    return QStringView(jet)
               .mid(word.start, word.end - word.start)
               .compare(u"SELECT", Qt::CaseInsensitive) == 0;
}

// Writes the pending LIMIT clauses of the selects at `depth` and deeper.
void flushLimits(State &s, int depth)
{
    while (!s.limits.empty() && s.limits.back().depth >= depth) {
        // Keep a trailing blank or line break outside the LIMIT clause.
        qsizetype end = s.out.size();
        while (end > 0 && s.out[end - 1].isSpace())
            --end;
        const PendingLimit &limit = s.limits.back();
        if (limit.percent) {
            // TOP n PERCENT: that share of the rows, rounded up, as Jet counts it.
            const QString select = s.out.mid(limit.selectAt, end - limit.selectAt);
            s.out.insert(end, s.rules.percentLimit(select, limit.count));
        } else {
            s.out.insert(end, QStringLiteral(" LIMIT ") + limit.count);
        }
        s.limits.pop_back();
    }
}

// A character written as it stands.
qsizetype onPlain(State &s, const SqlToken &token)
{
    s.out += s.text(token);
    s.lastWord.clear();
    return token.end;
}

// A name in brackets, written by the engine's rules; an unclosed one as it stands.
qsizetype onName(State &s, const SqlToken &token)
{
    const bool closed = token.end > token.start + 1 && s.jet[token.end - 1] == u']';
    if (!closed) {
        s.out += s.text(token);
        s.lastWord.clear();
        return token.end;
    }
    const QString name = s.jet.mid(token.start + 1, token.end - token.start - 2);
    s.out += s.rules.name(s.text(token), name);
    if (s.lastWord == u"AS")
        s.translation.aliases.insert(name.toLower(), name);
    if (s.rules.numberedParameters() && name != name.toLower())
        s.translation.spellings.insert(name.toLower(), name);
    s.lastWord.clear();
    return s.assigning ? token.end
                       : booleanComparison(s.jet, name, token.start, token.end, s.rules, s.out);
}

// The text of a quoted literal with its doubled quotes made single; false
// when the literal is not closed.
bool unquoted(QStringView literal, QString *text)
{
    const QChar quote = literal[0];
    for (qsizetype j = 1; j < literal.size(); ++j) {
        if (literal[j] != quote) {
            *text += literal[j];
        } else if (j + 1 < literal.size() && literal[j + 1] == quote) {
            *text += quote;
            ++j;
        } else {
            return j + 1 == literal.size();
        }
    }
    return false;
}

// The pattern after LIKE.
void writeLikePattern(State &s, const QString &text)
{
    if (s.rules.likeWithoutClasses() && hasLikeClass(text)) {
        const qsizetype likeAt =
            s.out.lastIndexOf(QStringLiteral("ILIKE"), -1, Qt::CaseInsensitive);
        if (likeAt >= 0) {
            s.out.replace(likeAt, 5, QStringLiteral("SIMILAR TO"));
            s.out += singleQuoted(similarPattern(text)) + QStringLiteral(" ESCAPE '\\'");
            return;
        }
    }
    bool needEscape = false;
    s.out += singleQuoted(translateLikePattern(text, &needEscape));
    if (needEscape)
        s.out += QStringLiteral(" ESCAPE '\\'");
}

// A string literal in single or double quotes, written single-quoted.
qsizetype onLiteral(State &s, const SqlToken &token)
{
    QString text;
    if (!unquoted(s.text(token), &text)) {
        // Leave it to the engine to report the unterminated literal.
        s.out += s.text(token);
        return token.end;
    }
    if (s.lastWord == u"LIKE")
        writeLikePattern(s, text);
    else
        s.out += singleQuoted(text);
    s.lastWord.clear();
    return token.end;
}

// #date#; a "#" that begins no date is written as it stands and the walk
// goes on inside.
qsizetype onDate(State &s, const SqlToken &token)
{
    bool invalid = false;
    const QString inner = s.jet.mid(token.start + 1, token.end - token.start - 2);
    const QString literal = translateDateLiteral(inner, &invalid);
    if (invalid)
        throw DbError(QStringLiteral("Syntax error in date in query expression '#%1#'").arg(inner),
                      s.source);
    if (literal.isEmpty())
        return onPlain(s, {SqlTokenKind::Other, token.start, token.start + 1});
    s.out += literal;
    s.lastWord.clear();
    return token.end;
}

qsizetype onAtom(State &s, const SqlToken &token)
{
    switch (s.jet[token.start].unicode()) {
    case u'[':
        return onName(s, token);
    case u'#':
        return onDate(s, token);
    default:
        return onLiteral(s, token);
    }
}

// X'hex' where the engine writes blobs its own way; -1 where it does not.
qsizetype onBlob(State &s, const SqlToken &word)
{
    const qsizetype quote = word.end;
    const qsizetype close = s.jet.indexOf(u'\'', quote + 1);
    if (close < 0)
        return -1;
    const QString written = s.rules.blobLiteral(s.jet.mid(quote + 1, close - quote - 1));
    if (written.isEmpty())
        return -1;
    s.out += written;
    s.lastWord.clear();
    return close + 1;
}

// TOP n [PERCENT] after SELECT: nothing is written, the LIMIT waits for the
// end of the select. -1 when no count follows.
qsizetype onTop(State &s, const SqlToken &top)
{
    const SqlToken count = wordAt(s.jet, skipSpaces(s.jet, top.end));
    const QStringView digits = s.text(count);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return -1;
    if (s.level().unionJoined)
        throw topInUnion(s);
    PendingLimit limit{s.depth, digits.toString()};
    limit.selectAt = s.level().selectAt;
    qsizetype end = count.end;
    const SqlToken percent = wordAt(s.jet, skipSpaces(s.jet, count.end));
    if (s.text(percent).toString().toUpper() == u"PERCENT") {
        // Each PERCENT repeats its whole select, inner ones included: nested
        // ones double the text per level.
        const auto enclosing = std::count_if(s.limits.begin(), s.limits.end(),
                                             [](const PendingLimit &l) { return l.percent; });
        if (enclosing >= kMaxPercentNesting)
            throw DbError(QStringLiteral("TOP n PERCENT is nested too deeply"), s.source);
        limit.percent = true;
        end = percent.end;
    }
    s.limits.push_back(limit);
    s.lastWord = QStringLiteral("TOP");
    return end;
}

// What a keyword tells the walk: where a select begins, a UNION, a trigger's
// body, the assignments of an UPDATE.
void noteKeyword(State &s, const QString &upper)
{
    s.trigger.see(upper);
    if (upper == u"SELECT")
        s.level().selectAt = s.out.size();
    else if (upper == u"SET")
        s.assigning = true; // SET col = True assigns; only a comparison is rewritten
    else if (upper == u"WHERE")
        s.assigning = false;
    if (upper == u"UNION") {
        for (const PendingLimit &limit : s.limits) {
            if (limit.depth == s.depth)
                throw topInUnion(s);
        }
        s.level().unionJoined = true;
    }
}

// A keyword, a name or a number.
qsizetype onWord(State &s, const SqlToken &token)
{
    const QString word = s.text(token).toString();
    const QString upper = word.toUpper();
    if (upper == u"X" && token.end < s.jet.size() && s.jet[token.end] == u'\'') {
        if (const qsizetype end = onBlob(s, token); end >= 0)
            return end;
    }
    if (s.lastWord == u"AS")
        s.translation.aliases.insert(word.toLower(), word);
    if (s.rules.numberedParameters() && word != upper && word != word.toLower())
        s.translation.spellings.insert(word.toLower(), word);
    if (upper == u"TOP" && (s.lastWord == u"SELECT" || s.lastWord == u"DISTINCT" ||
                            s.lastWord == u"DISTINCTROW" || s.lastWord == u"ALL")) {
        if (const qsizetype end = onTop(s, token); end >= 0)
            return end;
    }
    noteKeyword(s, upper);
    const qsizetype after = skipSpaces(s.jet, token.end);
    s.out += s.rules.word(word, upper, after < s.jet.size() && s.jet[after] == u'(');
    s.lastWord = upper;
    return s.assigning ? token.end
                       : booleanComparison(s.jet, word, token.start, token.end, s.rules, s.out);
}

qsizetype onOpen(State &s, const SqlToken &token)
{
    ++s.depth;
    s.levels.resize(size_t(s.depth) + 1);
    s.level() = Level();
    s.level().fromSubquery = s.rules.namedSubqueries() &&
                             (s.lastWord == u"FROM" || s.lastWord == u"JOIN") &&
                             selectAfter(s.jet, token.end);
    return onPlain(s, token);
}

// The end of a group: its selects get their LIMIT, a subquery in FROM its
// name where the engine needs one.
qsizetype onClose(State &s, const SqlToken &token)
{
    flushLimits(s, s.depth);
    if (s.depth > 0 && s.level().fromSubquery && unnamedAfter(s.jet, token.end)) {
        s.level().fromSubquery = false;
        s.out += QStringLiteral(") AS jet_subquery") + QString::number(++s.subqueries);
        --s.depth;
        s.lastWord.clear();
        return token.end;
    }
    if (s.depth > 0)
        --s.depth;
    return onPlain(s, token);
}

qsizetype onSemicolon(State &s, const SqlToken &token)
{
    if (!s.trigger.inBody()) {
        // One statement per text: a second one would be dropped unseen.
        for (qsizetype rest = token.end; rest < s.jet.size(); ++rest) {
            if (!s.jet[rest].isSpace() && s.jet[rest] != u';')
                throw DbError(QStringLiteral("the text holds more than one statement"), s.source);
        }
        flushLimits(s, 0);
    }
    return onPlain(s, token);
}

// :name becomes $n where the engine numbers its parameters, the same number
// for the same name.
qsizetype onParameter(State &s, const SqlToken &colon)
{
    const SqlToken name = wordAt(s.jet, colon.end);
    const QString text = s.text(name).toString();
    qsizetype number = -1;
    for (qsizetype p = 0; p < s.translation.parameters.size(); ++p) {
        if (s.translation.parameters[p].compare(text, Qt::CaseInsensitive) == 0)
            number = p;
    }
    if (number < 0) {
        s.translation.parameters.append(text);
        number = s.translation.parameters.size() - 1;
    }
    s.out += QLatin1Char('$') + QString::number(number + 1);
    s.lastWord.clear();
    return name.end;
}

qsizetype onArith(State &s, const SqlToken &token)
{
    const QString &jet = s.jet;
    const qsizetype i = token.start;
    if (jet[i] == u':' && s.rules.numberedParameters() && i + 1 < jet.size() &&
        isSqlWordChar(jet[i + 1]) && (i == 0 || jet[i - 1] != u':'))
        return onParameter(s, token);
    return onPlain(s, token);
}

// Writes the token's translation; answers where the walk goes on.
qsizetype onToken(State &s, const SqlToken &token)
{
    switch (token.kind) {
    case SqlTokenKind::Space:
        s.out += s.text(token);
        return token.end;
    case SqlTokenKind::Atom:
        return onAtom(s, token);
    case SqlTokenKind::Word:
        return onWord(s, token);
    case SqlTokenKind::Open:
        return onOpen(s, token);
    case SqlTokenKind::Close:
        return onClose(s, token);
    case SqlTokenKind::Semicolon:
        return onSemicolon(s, token);
    case SqlTokenKind::Amp:
        s.out += QStringLiteral("||");
        s.lastWord.clear();
        return token.end;
    case SqlTokenKind::Arith:
        return onArith(s, token);
    case SqlTokenKind::Comma:
    case SqlTokenKind::Other:
        break;
    }
    return onPlain(s, token);
}

Translation translateWith(const QString &source, const DialectRules &rules)
{
    const QString jet =
        source.contains(QLatin1Char('&')) ? rewriteConcatChains(source, rules) : source;
    State s(source, jet, rules);
    s.out.reserve(jet.size() + 16);
    for (qsizetype i = 0; i < jet.size();)
        i = onToken(s, nextSqlToken(jet, i));
    flushLimits(s, 0);
    s.translation.sql = std::move(s.out);
    return std::move(s.translation);
}

} // namespace

QString translate(const QString &source)
{
    return translateWith(source, sqliteRules()).sql;
}

Translation translate(const QString &source, Engine engine)
{
    if (engine == Engine::PostgreSQL)
        return translateWith(source, postgresRules());
    return translateWith(source, sqliteRules());
}

QString quotedName(const QString &name)
{
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_');
    QString text = plain ? name.toLower() : name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace SqlDialect
