/*
 * Computes the control key of a 20-character account number and the check digits of a taxpayer
 * number. AccountKeyFor prefixes the account (with its key position zeroed) by three digits taken
 * from the BIC, weighs the digits cyclically by 7, 1 and 3, and keeps only the last digit of each
 * product. The key is the last digit of the sum, times three, modulo 10. AccountKey first reads
 * the bank's correspondent account from bnkseek. The INN digits are weighted sums taken mod 11 and
 * then mod 10, and the twelve-digit case feeds its first check digit into the second.
 */
#include "documents/AccountKey.h"

#include "data/Query.h"
#include "data/TextUtils.h"

#include <array>

namespace {

constexpr int kAccountLength = 20;
constexpr int kKeyPosition = 8; // the 9th character, counted from 0

int digitAt(const QString &text, int index)
{
    if (index >= text.size())
        return 0;
    const QChar c = text.at(index);
    // The ASCII range test keeps other Unicode digits out; a non-digit or a position past the end
    // reads as 0, so malformed input still yields a key.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.digitValue() : 0;
}

bool allDigits(const QString &text)
{
    // An empty string passes; InnCheckDigits then rejects it by length.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The weighted sum of the INN digits before position count, modulo 11 and 10.
template <size_t N> int innDigit(const QString &inn, const std::array<int, N> &weights)
{
    int sum = 0;
    for (size_t i = 0; i < N; ++i)
        sum += digitAt(inn, int(i)) * weights[i];
    // For example, a sum of 54 gives 54 % 11 = 10, and then 0.
    return sum % 11 % 10;
}

} // namespace

int AccountKeyFor(const QString &account, const QString &bic, const QString &corrAccount)
{
    // The key position is zeroed so that the key already typed has no effect on the result.
    QString withZero =
        account.left(kKeyPosition) + QLatin1Char('0') + account.mid(kKeyPosition + 1);
    // A credit institution: the last three digits of the BIC; a settlement
    // centre: "0" and the 5th and 6th digits.
    const QString prefix =
        corrAccount.trimmed().isEmpty()
            ? QStringLiteral("0") + bic.mid(4, 2).leftJustified(2, QLatin1Char('0'))
            : bic.mid(6, 3).leftJustified(3, QLatin1Char('0'));
    // Padding with zeros on the right, or truncating, keeps the account at exactly 20 characters,
    // so the weighted string is always 23 long.
    const QString key = prefix + withZero.leftJustified(kAccountLength, QLatin1Char('0'), true);
    static constexpr int weights[] = {7, 1, 3};
    int sum = 0;
    for (int i = 0; i < key.size(); ++i)
        sum += digitAt(key, i) * weights[i % 3] % 10;
    // For example, a sum of 37 gives 7, times 3 is 21, so the key is 1.
    return sum % 10 * 3 % 10;
}

int AccountKey(const QString &account, const QString &bic)
{
    const QString corrAccount =
        ScalarText(QStringLiteral("SELECT [CorrAcc] FROM [bnkseek] WHERE BIC=") + QuotedStr(bic));
    return AccountKeyFor(account, bic, corrAccount);
}

int AccountKeyDigit(const QString &account)
{
    return digitAt(account, kKeyPosition);
}

QString AccountWithKey(const QString &account, int key)
{
    if (account.size() <= kKeyPosition)
        return account;
    QString result = account;
    // Expects key in 0-9.
    result[kKeyPosition] = QChar(u'0' + key);
    return result;
}

bool IsZeroAccount(const QString &account)
{
    return account == QString(kAccountLength, QLatin1Char('0'));
}

QString InnCheckDigits(const QString &inn)
{
    if (!allDigits(inn))
        return {};
    if (inn.size() == 10)
        return QString::number(innDigit(inn, std::array{2, 4, 10, 3, 5, 9, 4, 6, 8}));
    if (inn.size() == 12) {
        const int first = innDigit(inn, std::array{7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
        // The second digit is weighed over the number with the first in place.
        const QString corrected = inn.left(10) + QString::number(first);
        const int second = innDigit(corrected, std::array{3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
        return QString::number(first) + QString::number(second);
    }
    return {};
}

bool InnCheckDigitsAgree(const QString &inn)
{
    const QString digits = InnCheckDigits(inn);
    return digits.isEmpty() || inn.endsWith(digits);
}

QString InnCheckHint(const QString &inn)
{
    if (InnCheckDigitsAgree(inn))
        return {};
    const QString digits = InnCheckDigits(inn);
    // The suggested number is the INN with its last one or two characters replaced by the expected
    // check digits.
    return (digits.size() == 1 ? QStringLiteral("Неверная контрольная цифра ИНН, ожидается ")
                               : QStringLiteral("Неверные контрольные цифры ИНН, ожидаются ")) +
           digits + QStringLiteral(": ") + inn.left(inn.size() - digits.size()) + digits;
}
