#pragma once

#include <QString>

// The control key of a Russian bank account number (its 9th character),
// which depends on the bank's BIC, and the check digits of a taxpayer number.

// The key the account should have at the bank: 0-9. The bank is looked up in
// the directory (BNKSEEK); a bank without a correspondent account, or one
// missing from the directory, counts as a settlement centre of the Bank of
// Russia. Throws DbError.
int AccountKey(const QString &account, const QString &bic);
// The same for a bank whose correspondent account is known (empty: a
// settlement centre). Never throws.
int AccountKeyFor(const QString &account, const QString &bic, const QString &corrAccount);
// The 9th character of the account read as a digit (0 for a non-digit or a
// missing character).
int AccountKeyDigit(const QString &account);
// The account with its 9th character replaced by the key; an account shorter
// than nine characters is returned unchanged.
QString AccountWithKey(const QString &account, int key);
// Twenty zero digits: an account that takes no key check.
bool IsZeroAccount(const QString &account);

// The check digits a taxpayer number (INN) should end with: one for ten
// digits, two for twelve. Empty for anything that is not ten or twelve
// digits, which is left to the length check.
QString InnCheckDigits(const QString &inn);
// True when the number is not ten or twelve digits, or its check digits agree.
bool InnCheckDigitsAgree(const QString &inn);
// The hint shown on an INN whose check digits disagree; empty when they
// agree or cannot be checked.
QString InnCheckHint(const QString &inn);
