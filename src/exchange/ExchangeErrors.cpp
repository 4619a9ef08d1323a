/*
 * Words exchange failures for the user: Russian text passes unchanged, and other transport or
 * server text goes under one shared Russian sentence as its detail.
 */
#include "exchange/ExchangeErrors.h"

#include "data/ErrorText.h"
#include "data/TextUtils.h"

namespace {

const QString kExchangeSentence =
    QStringLiteral("Обмен с банком не выполнен: сервер банка недоступен или ответил ошибкой.");

} // namespace

QString ConnectionErrorText()
{
    return QStringLiteral("Ошибка соединения с транспортным сервером банка");
}

QString ExchangeErrorText(const QString &text)
{
    // A blank text is returned as it is, without the exchange sentence above it.
    if (IsRussianText(text) || text.trimmed().isEmpty())
        return text;
    return ErrorBoxText(kExchangeSentence, text);
}

QString SessionErrorText(const std::exception &error)
{
    return ErrorText(error, {}, kExchangeSentence);
}
