#include "exchange/ExchangeErrors.h"

#include "data/DbError.h"
#include "data/TextUtils.h"

#include <algorithm>

namespace {

bool isRussian(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

} // namespace

QString ConnectionErrorText()
{
    return QStringLiteral("Ошибка соединения с транспортным сервером банка");
}

QString ExchangeErrorText(const QString &text)
{
    if (isRussian(text) || text.trimmed().isEmpty())
        return text;
    return ErrorBoxText(QStringLiteral("Обмен с банком не выполнен: сервер банка недоступен или "
                                       "ответил ошибкой."),
                        text);
}

QString SessionErrorText(const std::exception &error)
{
    if (const auto *lost = dynamic_cast<const DbConnectionError *>(&error))
        return ErrorBoxText(lost->sentence(), lost->message());
    if (const auto *database = dynamic_cast<const DbError *>(&error))
        return ErrorBoxText(QStringLiteral("Ошибка при работе с базой данных."),
                            database->message());
    const auto *app = dynamic_cast<const AppError *>(&error);
    if (!app)
        return ExchangeErrorText(QString::fromUtf8(error.what()));
    if (isRussian(app->message()))
        return ErrorBoxText(app->message(), app->detail());
    return ExchangeErrorText(app->detail().isEmpty()
                                 ? app->message()
                                 : app->message() + QLatin1Char(' ') + app->detail());
}
