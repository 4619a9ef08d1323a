/*
 * Holds the currency-document rules that need no window: SWIFT-text checks and key filtering, line
 * cutting and wrapping for the transfer order, and the values a new, copied, recomputed or saved
 * document gets for its class. CreateCurrencyDocument follows the editor's path. It opens an empty
 * Documents record and lets FillNewDocument and InitCurrencyDocument set defaults. It then lays
 * the caller's values over them, checks the transfer order's SWIFT fields, applies
 * PrepareCurrencyDocumentSave and posts. Every value goes through DataRecord::setValue, so each
 * step that writes needs the record in insert or edit state.
 */
#include "documents/CurrencyDocuments.h"

#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"

#include <QRegularExpression>

namespace {

// Pairs a record column with the name the user is told in a SwiftTextFailure; the two differ only
// for PayThru.
struct SwiftField
{
    const char *column;
    const char *name;
};

// CheckMT100 walks this array in order, so the first failing field here is the one reported.
constexpr SwiftField kSwiftFields[] = {{"Originator", "Originator"},
                                       {"Intermediary", "Intermediary"},
                                       {"PayThru", "Pay Thru"},
                                       {"Beneficiary", "Beneficiary"},
                                       {"Details", "Details"}};

QString col(const char *name)
{
    return QString::fromLatin1(name);
}

// CR LF is tried before a lone CR or LF, so a CR LF pair counts as one break and the line numbers
// of a failure do not gain empty lines.
QStringList textLines(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// The address, OKPO and taxpayer number come from pool values, for new and for copied purchase,
// sale and debit orders alike.
void fillClientBlock(DataRecord &record)
{
    record.setValue(col("Address"), PoolValue(QStringLiteral("client.address")));
    record.setValue(col("OKPO"), PoolValue(QStringLiteral("client.okpo")));
    record.setValue(col("OriginatorINN"), PoolValue(QStringLiteral("client.inn")));
}

} // namespace

const QString &SwiftCharacters()
{
    // IsSwiftCharacter searches this list linearly; it holds no lower-case letters, which is why
    // SwiftKey raises a..z first.
    static const QString chars = QStringLiteral(" 0123456789ABCDEFGHIJKLMNOPQRSTUFVWXYZ.,-/'()");
    return chars;
}

bool IsSwiftCharacter(QChar c)
{
    return SwiftCharacters().contains(c);
}

QChar SwiftKey(QChar typed)
{
    QChar c = typed;
    // Only ASCII a..z are raised; any other lower-case letter stays itself and is then dropped
    // unless the list holds it.
    if (c >= u'a' && c <= u'z')
        c = QChar(c.unicode() - u'a' + u'A');
    // CR (13) and Backspace (8) pass through so the editor keeps line breaks and deletion; a null
    // QChar tells the caller to drop the key.
    if (c == QChar(13) || c == QChar(8) || IsSwiftCharacter(c))
        return c;
    return {};
}

bool CutSwiftLine(QString &text, int &caret)
{
    // The caret is clamped to the text first, so a caret past the end acts as one at the end.
    caret = qBound(0, caret, int(text.size()));
    const int start = int(text.lastIndexOf(QLatin1Char('\n'), caret - 1)) + 1;
    int end = int(text.indexOf(QLatin1Char('\n'), caret));
    if (end < 0)
        end = int(text.size());
    // Example: a 36-character line with the caret at its end gives inLine 36, and the 36th
    // character (the one just typed) is removed. The line is then 35 long and the caret lands at
    // start + 35. A line of exactly 35 characters is left alone.
    if (end - start <= SwiftLineLength)
        return false;
    QString line = text.mid(start, end - start);
    int inLine = caret - start;
    // With the caret at the line's start nothing precedes it, so only the truncation applies.
    if (inLine > 0) {
        line.remove(inLine - 1, 1);
        --inLine;
    }
    line.truncate(SwiftLineLength);
    text.replace(start, end - start, line);
    // The caret is kept within the shortened line.
    caret = start + qMin(inLine, int(line.size()));
    return true;
}

QString ChargesExplanation(const QString &charges)
{
    // The codes are compared exactly, so lower case or surrounding blanks give an empty
    // explanation.
    if (charges == u"BEN")
        return QStringLiteral("за счет бенефициара");
    if (charges == u"OUR")
        return QStringLiteral("за счет перевододателя");
    if (charges == u"SHA")
        return QStringLiteral("комисс банка - OUR, инобанков - BEN");
    return {};
}

QString SwiftTextFailure::heading()
{
    return QStringLiteral("Недопустимый символ");
}

QString SwiftTextFailure::message() const
{
    // The parts are joined with '\r'; CurrencyDocumentRefused turns these into blanks for its own
    // error text.
    return QStringLiteral("Недопустимый символ <") + character + QStringLiteral(">\r ") +
           QStringLiteral("в слове \"") + word + QStringLiteral("\"\r") +
           QStringLiteral("Поле: \"") + fieldName + QStringLiteral("\"; Строка: ") +
           QString::number(line) + QStringLiteral("; Позиция: ") + QString::number(position);
}

std::optional<SwiftTextFailure> CheckSwiftText(const QString &text, const QString &column,
                                               const QString &fieldName)
{
    const QStringList lines = textLines(text);
    for (int l = 0; l < lines.size(); ++l) {
        const QString &line = lines[l];
        for (int p = 0; p < line.size(); ++p) {
            if (IsSwiftCharacter(line[p]))
                continue;
            const int from = int(line.lastIndexOf(QLatin1Char(' '), p)) + 1;
            int to = int(line.indexOf(QLatin1Char(' '), p));
            if (to < 0)
                to = int(line.size());
            SwiftTextFailure failure;
            failure.column = column;
            failure.fieldName = fieldName;
            failure.line = l + 1;
            failure.position = p + 1;
            failure.character = line[p];
            failure.word = line.mid(from, to - from).trimmed();
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<SwiftTextFailure> CheckMT100(const DataRecord &record)
{
    // Stops at the first failing field; later fields are not checked.
    for (const SwiftField &field : kSwiftFields) {
        if (auto failure =
                CheckSwiftText(record.text(col(field.column)), col(field.column), col(field.name)))
            return failure;
    }
    return std::nullopt;
}

QString AccountCurrency(const QString &designation)
{
    // A designation shorter than 8 characters gives an empty code. Otherwise the characters at
    // indices 5 to 7 are looked up, e.g. "12345ABC90" gives CurrencyLetterCode("ABC").
    if (designation.size() < 8)
        return {};
    return CurrencyLetterCode(designation.mid(5, 3));
}

QString MT100Originator()
{
    // A value of several lines reads as one: its line breaks become blanks
    // rather than vanishing between two words.
    const auto part = [](const char *name) {
        QString value = PoolValue(QString::fromLatin1(name));
        value.replace(QRegularExpression(QStringLiteral("\\s*[\r\n]+\\s*")), QStringLiteral(" "));
        return Transliterate(value);
    };
    // Each part is wrapped on its own, so name, taxpayer number and address always begin on new
    // lines, joined by CR LF like the wrapped lines within them.
    return WrapSwiftLine(part("client.name").toUpper()) + QStringLiteral("\r\n") +
           WrapSwiftLine(part("client.inn").toUpper()) + QStringLiteral("\r\n") +
           WrapSwiftLine(part("client.address").toUpper());
}

QString WrapSwiftLine(const QString &line)
{
    QStringList lines;
    QString rest = line.trimmed();
    while (rest.size() > SwiftLineLength) {
        // The break goes at the last blank that leaves a line of at most 35;
        // a word longer than a line is cut.
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), SwiftLineLength);
        // A result of -1 means no blank within reach, and the code falls back to a hard cut at 35.
        // Example: 50 characters whose last reachable blank is at index 30 give a 30-character
        // line and a 19-character rest.
        if (cut <= 0)
            cut = SwiftLineLength;
        lines.append(rest.left(cut).trimmed());
        rest = rest.mid(cut).trimmed();
    }
    lines.append(rest);
    return lines.join(QStringLiteral("\r\n"));
}

AccountLists ClientAccountLists()
{
    AccountLists lists;
    const auto rows = OpenQuery(QStringLiteral("SELECT ID,Designation FROM Accounts ORDER BY Designation"));
    for (; !rows->eof(); rows->next()) {
        const QString designation = rows->field(1).asString();
        (IsRoubleDesignation(designation) ? lists.rouble : lists.currency).append(designation);
    }
    return lists;
}

QString NoAccountText()
{
    return QStringLiteral("нет");
}

QStringList RoubleAccountChoices()
{
    // "нет" is always last, so this list is never empty; with no rouble account its first entry is
    // "нет".
    return ClientAccountLists().rouble << NoAccountText();
}

bool IsCurrencyDocumentClass(int docClass)
{
    return docClass == DocClassMT100 || docClass == DocClassVBuy || docClass == DocClassVSell ||
           docClass == DocClassValmove;
}

void InitCurrencyDocument(DataRecord &record, int docClass, qint64 accountId)
{
    const QString account = AccountDesignation(accountId);
    switch (docClass) {
    case DocClassMT100:
        record.setValue(col("Currency"), AccountCurrency(account));
        record.setValue(col("Originator"), MT100Originator());
        record.setValue(col("OriginatorAccount"), account);
        record.setValue(col("charges"), QStringLiteral("OUR"));
        break;
    case DocClassVBuy:
    case DocClassVSell:
        fillClientBlock(record);
        record.setValue(col("BeneficiaryAccount"), account);
        // The rouble account starts on the first rouble choice, which is "нет" when the client has
        // none.
        record.setValue(col("OriginatorAccount"), RoubleAccountChoices().constFirst());
        record.setValue(col("Sign"), docClass == DocClassVBuy ? 1 : -1);
        record.setValue(col("Beneficiary"), QString());
        record.setValue(col("Currency"), AccountCurrency(account));
        // Mode 0 clears AmountRub and sets OperType 0, so a new order starts with its amount given
        // in currency.
        SetCurrencyAmountMode(record, 0);
        break;
    case DocClassValmove: {
        fillClientBlock(record);
        record.setValue(col("OriginatorAccount"), account);
        record.setValue(col("Sign"), -1);
        record.setValue(col("Beneficiary"), QString());
        record.setValue(col("Subdoccurrency"), AccountCurrency(account));
        // The rouble account of the sale and the current currency account
        // start on the first of their lists, as the window shows them.
        const AccountLists lists = ClientAccountLists();
        // Either list may be empty, and then the field keeps what FillNewDocument left in it.
        if (!lists.rouble.isEmpty())
            record.setValue(col("accountRub"), lists.rouble.constFirst());
        if (!lists.currency.isEmpty())
            record.setValue(col("accountVal"), lists.currency.constFirst());
        break;
    }
    default:
        break;
    }
}

void CopyCurrencyDocument(DataRecord &record, int docClass)
{
    // Only the client block is refreshed; the copy keeps every other value as the common copy
    // rules left it.
    if (docClass == DocClassVBuy || docClass == DocClassVSell || docClass == DocClassValmove)
        fillClientBlock(record);
}

void RecomputeCurrencyDocument(DataRecord &record, int docClass)
{
    // setValue throws unless the record is being edited, so a record that is only browsed is left
    // as it is.
    if (!record.isEditing())
        return;
    if (docClass == DocClassVSell)
        record.setValue(col("Currency"), AccountCurrency(record.text(col("BeneficiaryAccount"))));
    else if (docClass == DocClassValmove)
        record.setValue(col("Subdoccurrency"),
                        AccountCurrency(record.text(col("OriginatorAccount"))));
}

void PrepareCurrencyDocumentSave(DataRecord &record, int docClass)
{
    switch (docClass) {
    case DocClassMT100:
        record.setValue(col("Caption"), QStringLiteral("PAYMENT ORDER"));
        // The originator is stored as a setting on every save of a transfer order, before the
        // document itself is posted.
        SetSetting(QStringLiteral("MT100.ORIGINATOR"), record.text(col("Originator")));
        break;
    case DocClassVBuy:
        record.setValue(col("Caption"), QStringLiteral("ПОКУПКА ВАЛЮТЫ"));
        break;
    case DocClassVSell:
        record.setValue(col("Caption"), QStringLiteral("ПРОДАЖА ВАЛЮТЫ"));
        // The currency sold is the one of the current account chosen.
        record.setValue(col("Currency"), AccountCurrency(record.text(col("BeneficiaryAccount"))));
        break;
    case DocClassValmove:
        record.setValue(col("Caption"), QStringLiteral("СПИСАНИЕ С ТРАНЗИТНОГО СЧЕТА"));
        // AccountTRA takes OriginatorAccount and Currency takes Subdoccurrency, so the debit order
        // fills the same columns as the other classes.
        record.setValue(col("AccountTRA"), record.value(col("OriginatorAccount")));
        record.setValue(col("Currency"), record.value(col("Subdoccurrency")));
        // The transit account is debited by what is sold and what is moved;
        // the list and the running balance read it as the document's amount.
        if (!record.value(col("amountsell")).isNull() || !record.value(col("amountmove")).isNull())
            record.setValue(col("Amount"), RoundHalfAway(record.value(col("amountsell")).toDouble() +
                                                             record.value(col("amountmove")).toDouble(),
                                                         2));
        break;
    default:
        break;
    }
}

void SetCurrencyAmountMode(DataRecord &record, int mode)
{
    // Mode 0 clears AmountRub and any other mode clears Amount; OperType becomes 0 or 1, so a mode
    // of 2 behaves as 1.
    record.clear(mode == 0 ? col("AmountRub") : col("Amount"));
    record.setValue(col("OperType"), mode == 0 ? 0 : 1);
}

CurrencyDocumentRefused::CurrencyDocumentRefused(const SwiftTextFailure &f)
    : AppError(f.message().replace(QLatin1Char('\r'), QLatin1Char(' '))), failure(f)
{
}

qint64 CreateCurrencyDocument(qint64 accountId, int docClass,
                              const QList<QPair<QString, QString>> &values, const QDate &date)
{
    // The class and the account are checked before any record is opened.
    if (!IsCurrencyDocumentClass(docClass))
        throw AppError(QStringLiteral("not a currency document class: ") +
                       QString::number(docClass));
    if (AccountDesignation(accountId).isEmpty())
        throw AppError(QStringLiteral("no account with ID ") + QString::number(accountId));
    DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
    // Opening id 0 loads the column list that the check below needs; with no row found, the values
    // stay null and the id 0.
    record.open(0);
    // Every given column is checked before anything is set, so an unknown name or ID fails with
    // the record unchanged.
    for (const auto &[column, value] : values) {
        if (!record.hasColumn(column) || column.compare(col("ID"), Qt::CaseInsensitive) == 0)
            throw AppError(QStringLiteral("no such column of a document: ") + column);
    }
    record.append();
    DocumentContext context{accountId, date, docClass};
    ResolveDocumentContext(context);
    // The common header comes first, then the class's values, then the caller's values, so the
    // caller's values override the defaults.
    FillNewDocument(record, context, NewDocumentNumber(accountId, docClass, context.date));
    InitCurrencyDocument(record, docClass, accountId);
    for (const auto &[column, value] : values) {
        QString text = value;
        // Fields of several lines are written with "\n" on the command line.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        // An empty value is stored as null rather than as an empty string.
        record.setValue(column, text.isEmpty() ? QVariant() : QVariant(text));
    }
    NormalizeDocumentTexts(record);
    // The check runs after the texts are normalised and before the save values are set, so a
    // refused order never reaches PostDocument.
    if (docClass == DocClassMT100) {
        if (const auto failure = CheckMT100(record))
            throw CurrencyDocumentRefused(*failure);
    }
    // The save values come last, so the caller's values cannot overwrite the caption or the
    // derived amounts.
    PrepareCurrencyDocumentSave(record, docClass);
    return PostDocument(record);
}
