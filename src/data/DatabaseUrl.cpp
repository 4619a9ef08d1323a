/*
 * Tells a PostgreSQL connection string from a SQLite file path, checks a connection string before
 * it is used, and masks passwords in it for display. isConnectionString decides by a URI prefix or
 * a leading libpq keyword. holdsPassword and checkConnectionString both parse through
 * PgConnection::readConnectionString, so what counts as a password is decided there. displayName
 * works on the raw text with regular expressions alone, so it also masks a string that does not
 * parse.
 */
#include "data/DatabaseUrl.h"

#include "data/DbError.h"
#include "data/PgConnection.h"

#include <QRegularExpression>

namespace DatabaseUrl {

bool isConnectionString(const QString &text)
{
    // Trimmed first, so leading blanks defeat neither the prefix test nor the anchored keyword
    // pattern.
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive))
        return true;
    // libpq keywords: a file path never begins with "dbname=" or "host=".
    static const QRegularExpression keywords(
        QStringLiteral("^(host|hostaddr|port|dbname|user|service|sslmode|options|"
                       "application_name|connect_timeout)\\s*="));
    // The keyword pattern is case-sensitive: "host=h" matches, "HOST=h" does not.
    return keywords.match(trimmed).hasMatch();
}

bool holdsPassword(const QString &text)
{
    bool password = false;
    // The reader's result is ignored; the answer is the flag as the call leaves it, starting from
    // false.
    PgConnection::readConnectionString(text, nullptr, &password);
    return password;
}

void checkConnectionString(const QString &text)
{
    QString reason;
    bool password = false;
    // The parse is checked first, so an unreadable string reports the reader's reason rather than
    // the password message.
    if (!PgConnection::readConnectionString(text, &reason, &password))
        throw DbError(QStringLiteral("not a valid PostgreSQL connection string: ") + reason);
    if (password)
        throw DbError(QStringLiteral(
            "the connection string holds a password; remove it and put the password into "
            "the PostgreSQL password file (~/.pgpass or the file named by PGPASSFILE), or "
            "type it when asked"));
}

QString displayName(const QString &text)
{
    QString shown = text.trimmed();
    // user:secret@host in a URI, password=secret among keywords.
    static const QRegularExpression uriPassword(
        QStringLiteral("^(postgres(?:ql)?://[^:@/]*):[^@/]*@"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression keyword(
        QStringLiteral("password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S*)"));
    shown.replace(uriPassword, QStringLiteral("\\1:***@"));
    // Replaces every password keyword, quoted or bare: "host=h password='a b' dbname=x" becomes
    // "host=h password=*** dbname=x".
    shown.replace(keyword, QStringLiteral("password=***"));
    return shown;
}

} // namespace DatabaseUrl
