/*
 * Turns an exception into the text a user sees. ErrorText chooses the sentence by the error's type
 * and, for the program's own errors, by whether the message is Cyrillic. ErrorDetail supplies the
 * underlying text.
 */
#include "data/ErrorText.h"

#include "data/DbError.h"
#include "data/TextUtils.h"

#include <algorithm>

bool IsRussianText(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

QString ErrorDetail(const std::exception &error)
{
    // DbError is tested before AppError, so an engine error yields only its message, never the
    // failed statement.
    if (const auto *database = dynamic_cast<const DbError *>(&error))
        return database->message();
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->detail().isEmpty() ? app->message()
                                       : app->message() + QLatin1Char(' ') + app->detail();
    return QString::fromUtf8(error.what());
}

QString ErrorText(const std::exception &error, const QString &sentence, const QString &fallback)
{
    // A lost connection is tested first, so its own sentence overrides any sentence the caller
    // passes.
    if (const auto *lost = dynamic_cast<const DbConnectionError *>(&error))
        return ErrorBoxText(lost->sentence(), lost->message());
    if (!sentence.isEmpty())
        return ErrorBoxText(sentence, ErrorDetail(error));
    if (dynamic_cast<const DbError *>(&error))
        return ErrorBoxText(QStringLiteral("Ошибка при работе с базой данных."),
                            ErrorDetail(error));
    const auto *app = dynamic_cast<const AppError *>(&error);
    // An AppError with an English message, such as a library's text, falls through to the fallback
    // sentence.
    if (app && IsRussianText(app->message()))
        return ErrorBoxText(app->message(), app->detail());
    return ErrorBoxText(fallback, ErrorDetail(error));
}
