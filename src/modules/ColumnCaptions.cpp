/*
 * Maps a view's column to its default Russian caption using two static tables, built on first use
 * and then kept. One table is keyed "view.column" for captions that belong to a single view. The
 * other is keyed by column alone and is shared by every view. DefaultColumnCaption lowercases both
 * names, tries the per-view table first and then the shared one, and otherwise returns the column
 * name as it was passed.
 */
#include "modules/ColumnCaptions.h"

#include <QHash>

namespace {

// Columns whose meaning differs by view, keyed "view.column".
const QHash<QString, QString> &viewCaptions()
{
    // Keys must be all lowercase, since the lookup lowercases view and column before matching. An
    // entry here overrides the shared caption for that one view only: v_users.name gives
    // "Пользователь", while other views' name gives "Наименование".
    static const QHash<QString, QString> names = {
        {QStringLiteral("v_users.name"), QStringLiteral("Пользователь")},
        {QStringLiteral("v_bnkseek.real"), QStringLiteral("Статус")},
        {QStringLiteral("v_outbox.title"), QStringLiteral("Сообщение")},
        {QStringLiteral("v_statements.receivedate"), QStringLiteral("Дата")},
        {QStringLiteral("v_statements.created"), QStringLiteral("Создана")},
    };
    return names;
}

const QHash<QString, QString> &sharedCaptions()
{
    // Keys are lowercase column names. A column found in neither table keeps its own name as its
    // caption.
    static const QHash<QString, QString> names = {
        {QStringLiteral("thedate"), QStringLiteral("Дата")},
        {QStringLiteral("docnumber"), QStringLiteral("Номер")},
        {QStringLiteral("caption"), QStringLiteral("Документ")},
        {QStringLiteral("originator"), QStringLiteral("Плательщик")},
        {QStringLiteral("beneficiary"), QStringLiteral("Получатель")},
        {QStringLiteral("amount"), QStringLiteral("Сумма")},
        {QStringLiteral("currency"), QStringLiteral("Валюта")},
        {QStringLiteral("sign"), QStringLiteral("Приход/расход")},
        {QStringLiteral("status"), QStringLiteral("Статус")},
        {QStringLiteral("details"), QStringLiteral("Назначение платежа")},
        {QStringLiteral("designation"), QStringLiteral("Лицевой счет")},
        {QStringLiteral("balance"), QStringLiteral("Остаток")},
        {QStringLiteral("balancedate"), QStringLiteral("Дата остатка")},
        {QStringLiteral("title"), QStringLiteral("Описание")},
        {QStringLiteral("receivedate"), QStringLiteral("Дата")},
        {QStringLiteral("created"), QStringLiteral("Создана")},
        {QStringLiteral("subject"), QStringLiteral("Тема")},
        {QStringLiteral("msgtype"), QStringLiteral("Тип")},
        {QStringLiteral("referenceid"), QStringLiteral("Референс")},
        {QStringLiteral("maildate"), QStringLiteral("Дата письма")},
        {QStringLiteral("mail"), QStringLiteral("Письмо")},
        {QStringLiteral("name"), QStringLiteral("Наименование")},
        {QStringLiteral("city"), QStringLiteral("Город")},
        {QStringLiteral("corracc"), QStringLiteral("Корр. счет")},
        {QStringLiteral("bic"), QStringLiteral("БИК")},
        {QStringLiteral("real"), QStringLiteral("Статус")},
        {QStringLiteral("address"), QStringLiteral("Адрес")},
        {QStringLiteral("region"), QStringLiteral("Регион")},
        {QStringLiteral("acpost"), QStringLiteral("Право отправки")},
        {QStringLiteral("acsettings"), QStringLiteral("Право настройки")},
        {QStringLiteral("postid"), QStringLiteral("Номер")},
        {QStringLiteral("processed"), QStringLiteral("Обработано")},
        {QStringLiteral("clientname"), QStringLiteral("Клиент")},
        {QStringLiteral("account"), QStringLiteral("Счет")},
        {QStringLiteral("ps"), QStringLiteral("Паспорт сделки")},
        {QStringLiteral("beneficiaryaccount"), QStringLiteral("Счет получателя")},
        {QStringLiteral("beneficiarybankbic"), QStringLiteral("БИК банка получателя")},
        {QStringLiteral("beneficiaryinn"), QStringLiteral("ИНН получателя")},
        {QStringLiteral("messagedate"), QStringLiteral("Дата и время")},
        {QStringLiteral("auser"), QStringLiteral("Пользователь")},
    };
    return names;
}

} // namespace

QString DefaultColumnCaption(const QString &view, const QString &field)
{
    // For example, view v_Users with field Name builds the key v_users.name, which the view table
    // answers with "Пользователь". View v_Docs with field Amount misses there and gets "Сумма"
    // from the shared table. Field Foo misses both tables and comes back as Foo, with its case
    // unchanged.
    const QString key = field.toLower();
    const auto own = viewCaptions().constFind(view.toLower() + QLatin1Char('.') + key);
    if (own != viewCaptions().constEnd())
        return *own;
    return sharedCaptions().value(key, field);
}
