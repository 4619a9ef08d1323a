/*
 * Reads and writes installation settings as rows of the Settings table, using SQL text with
 * QuotedStr literals. Values are unscrambled on the way out, and the typed getters convert that
 * text. The file also holds SQL lookups for accounts, currency codes and print templates, and
 * builds the client's payer name. Window geometry is kept per user in UserSettings, under one
 * group for each form and screen size.
 */
#include "data/Settings.h"
#include "data/UserSettings.h"

#include "data/DataPool.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/TextUtils.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

// Each screen size keeps its own geometry, for example under "FORMS/Main/FORM/1920x1080".
QString positionGroup(const QString &formName, const QSize &screen)
{
    return FormsKey(formName) +
           QStringLiteral("/FORM/%1x%2").arg(screen.width()).arg(screen.height());
}

} // namespace

void SetSetting(const QString &key, const QString &value)
{
    // The delete and the insert share one transaction, and commit is reached only when neither
    // throws.
    DbTransaction transaction;
    DeleteSetting(key);
    // The value is stored as given. Text that already has a KOS form is read back in clear by
    // GetSetting.
    ExecSQL(QStringLiteral("INSERT INTO [Settings] ([Key],[Value]) VALUES (") +
            QuotedStr(key.toUpper()) + QLatin1Char(',') + QuotedStr(value) + QLatin1Char(')'));
    transaction.commit();
}

void SetSettingInt(const QString &key, int value)
{
    SetSetting(key, IntToText(value));
}

void SetSettingBool(const QString &key, bool value)
{
    SetSetting(key, BoolToSQL(value));
}

void DeleteSetting(const QString &key)
{
    ExecSQL(QStringLiteral("DELETE FROM [Settings] WHERE [Key]=") + QuotedStr(key));
}

QString GetSetting(const QString &key, const QString &defaultValue)
{
    const auto query = OpenQuery(QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]=") +
                                 QuotedStr(key.toUpper()));
    // Only a missing row gives the default; a row with an empty value gives an empty string.
    if (query->eof())
        return defaultValue;
    return UnscrambleValue(query->field(0).asString());
}

bool IsSecretSettingKey(const QString &key)
{
    const QString k = key.trimmed().toUpper();
    // The key is trimmed and upper-cased first, so "netpass" becomes "NETPASS" and matches the
    // "PASS" ending.
    return k == u"K.SEC" || k.endsWith(QStringLiteral("PASS")) ||
           k.endsWith(QStringLiteral("PASSWORD")) || k.endsWith(QStringLiteral("SECRET"));
}

QString GetSettingNonEmpty(const QString &key, const QString &defaultValue)
{
    // The emptiness check comes after unscrambling, so a stored value that unscrambles to nothing
    // also gives the default.
    const QString value = UnscrambleValue(ScalarText(
        QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]=") + QuotedStr(key.toUpper())));
    return value.isEmpty() ? defaultValue : value;
}

int GetSettingInt(const QString &key, int defaultValue)
{
    // The default goes in as text, so a missing row parses back to it. Stored text that is not a
    // number falls back to 0.
    return SafeStrToInt(GetSetting(key, IntToText(defaultValue)), 0);
}

bool GetSettingBool(const QString &key, bool defaultValue)
{
    // The default becomes its SQL boolean text, so a missing row keeps the default's meaning.
    return !BoolTextIsFalse(GetSetting(key, BoolToSQL(defaultValue)));
}

QDate GetSettingDate(const QString &key)
{
    const QString text = GetSetting(key, QString());
    // The length picks the parser: eight characters such as "yyyymmdd" go to ParseDate, and ten
    // such as "dd.mm.yyyy" go to ParseDateDMY.
    if (text.size() == 8)
        return ParseDate(text);
    if (text.size() == 10)
        return ParseDateDMY(text);
    return QDate();
}

QString AccountDesignation(qint64 accountId)
{
    return ScalarText(QStringLiteral("SELECT [Designation] FROM [Accounts] WHERE [ID]=") +
                      IntToText(accountId));
}

qint64 AccountIDByDesignation(const QString &designation)
{
    return ScalarInt(QStringLiteral("SELECT [ID] FROM [Accounts] WHERE [Designation]=") +
                     QuotedStr(designation));
}

bool IsRoubleDesignation(const QString &designation)
{
    // Indexes 5 to 7 are characters six to eight. For "40702810..." they give "810".
    return designation.mid(5, 3) == u"810";
}

bool IsRoubleAccount(qint64 accountId)
{
    return IsRoubleDesignation(AccountDesignation(accountId));
}

qint64 FirstRoubleAccountID()
{
    // The pattern uses ? for one character and * for any run, and its literal is in double quotes.
    return ScalarInt(
        QStringLiteral("select top 1 id from accounts where designation like \"40?0?810*\""));
}

QString CurrencyLetterCode(const QString &numericCode)
{
    return ScalarText(QStringLiteral("SELECT [Chr] FROM [Currency] WHERE [Num]=") +
                      QuotedStr(numericCode));
}

QByteArray LoadPrintTemplate(const QString &name)
{
    const auto query = OpenQuery(QStringLiteral("SELECT TOP 1 * FROM [Fishes] WHERE [Name]=") +
                                 QuotedStr(name) + QStringLiteral(" ORDER BY [Name] DESC"));
    if (query->eof())
        return QByteArray();
    return query->value(QStringLiteral("DATA")).toByteArray();
}

int ClientType()
{
    return GetSettingInt(QStringLiteral("client.type"), 0);
}

QString ClientDisplayName()
{
    const QString name = PoolValue(QStringLiteral("client.name"));
    // The type picks the form. Type 0 gives the name alone; type 2 gives "name//address//"; type 1
    // strips the title and adds "(ИП)"; any other type gives an empty string.
    switch (ClientType()) {
    case 0:
        return name;
    case 1: {
        // The abbreviation and the full title are removed as whole words, so a
        // name that merely contains the letters (Филип, ТИП) stays intact.
        static const QRegularExpression title(
            QStringLiteral(R"((^|\s)(ИП|Индивидуальный\s+предприниматель)(?=\s|$))"),
            QRegularExpression::CaseInsensitiveOption |
                QRegularExpression::UseUnicodePropertiesOption);
        QString stripped = name;
        // Putting back the captured leading space keeps the words apart, and simplified() then
        // collapses the spaces. For example, "ИП Иванов" becomes "Иванов", and the result is
        // "Иванов (ИП)//address//".
        stripped.replace(title, QStringLiteral("\\1"));
        stripped = stripped.simplified();
        return stripped + QStringLiteral(" (ИП)//") + GetSetting(QStringLiteral("client.address")) +
               QStringLiteral("//");
    }
    case 2:
        return name + QStringLiteral("//") + GetSetting(QStringLiteral("client.address")) +
               QStringLiteral("//");
    default:
        return QString();
    }
}

QString PoolValue(const QString &name, const QString &defaultValue)
{
    const QString value = DataPools().LookupText(name);
    return value.isEmpty() ? defaultValue : value;
}

QString FormsKey(const QString &name)
{
    return QStringLiteral("FORMS/") + name;
}

QRect LoadWindowPosition(const QString &formName, const QRect &current, const QSize &screen)
{
    const QString group = positionGroup(formName, screen);
    QRect rect = current;
    // The moves keep the size and the set calls keep the position, so each missing value keeps
    // only its own coordinate from current.
    rect.moveTop(ReadIntegerDef(group, QStringLiteral("Top"), current.top()));
    rect.moveLeft(ReadIntegerDef(group, QStringLiteral("Left"), current.left()));
    rect.setWidth(ReadIntegerDef(group, QStringLiteral("Width"), current.width()));
    rect.setHeight(ReadIntegerDef(group, QStringLiteral("Height"), current.height()));
    return rect;
}

void SaveWindowPosition(const QString &formName, const QRect &geometry, const QSize &screen)
{
    UserSettings settings;
    settings.beginGroup(positionGroup(formName, screen));
    settings.setValue(QStringLiteral("Top"), geometry.top());
    settings.setValue(QStringLiteral("Left"), geometry.left());
    settings.setValue(QStringLiteral("Width"), geometry.width());
    settings.setValue(QStringLiteral("Height"), geometry.height());
}

int ReadIntegerDef(const QString &key, const QString &name, int defaultValue)
{
    const UserSettings settings;
    const QVariant value = settings.value(key + QLatin1Char('/') + name);
    bool ok = false;
    const int number = value.toInt(&ok);
    // A missing value is invalid, and text that is not an integer sets ok to false; both give the
    // default.
    return value.isValid() && ok ? number : defaultValue;
}
