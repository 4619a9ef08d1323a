#pragma once

#include <QByteArray>
#include <QDate>
#include <QRect>
#include <QSize>
#include <QString>

// The settings of an installation: key/value rows of the Settings table.
// Keys are stored upper-cased and found in any case; values read through the
// getters are unscrambled. Database errors propagate as DbError.

void SetSetting(const QString &key, const QString &value);
void SetSettingInt(const QString &key, int value);
void SetSettingBool(const QString &key, bool value);
void DeleteSetting(const QString &key);
// The stored value, unscrambled; the default only when no row exists.
QString GetSetting(const QString &key, const QString &defaultValue = {});
// A key whose value is a secret (the transport password `netpass`, key
// material `k.sec`, any key ending in "pass", "password" or "secret"): kept
// out of the Settings data pool, so no template or print can show it, and
// never shown by the command line without a login.
bool IsSecretSettingKey(const QString &key);
// The default also when the stored value is empty.
QString GetSettingNonEmpty(const QString &key, const QString &defaultValue = {});
// A stored text that is not a number gives 0, not the default.
int GetSettingInt(const QString &key, int defaultValue = 0);
// False exactly for "0" and "false" in any case; an empty value is true.
bool GetSettingBool(const QString &key, bool defaultValue = false);
// yyyymmdd or dd.mm.yyyy; anything else gives no date.
QDate GetSettingDate(const QString &key);

// Lookups shared by many windows.
QString AccountDesignation(qint64 accountId);
qint64 AccountIDByDesignation(const QString &designation);
// Digits 6 to 8 of an account number are "810".
bool IsRoubleDesignation(const QString &designation);
bool IsRoubleAccount(qint64 accountId);
qint64 FirstRoubleAccountID();
QString CurrencyLetterCode(const QString &numericCode);
// The newest print template of that name; empty when there is none.
QByteArray LoadPrintTemplate(const QString &name);
int ClientType();
// The payer name of the client as a payment order writes it.
QString ClientDisplayName();
// The data pools' value of the name, or the default when it is empty.
QString PoolValue(const QString &name, const QString &defaultValue = {});

// Window settings kept per user (QSettings "OMNIVEX"/"TALIRON-3").
QString FormsKey(const QString &name); // "FORMS/" + name
// Reads Top/Left/Width/Height kept for the form at this screen size; a
// missing value keeps the coordinate of current.
QRect LoadWindowPosition(const QString &formName, const QRect &current, const QSize &screen);
void SaveWindowPosition(const QString &formName, const QRect &geometry, const QSize &screen);
// The integer under the key, or the default when missing or not an integer.
int ReadIntegerDef(const QString &key, const QString &name, int defaultValue);
