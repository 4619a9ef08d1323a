// A payment order's message from any field values: the values enter as a
// document's texts do (NormalizedEntryText), the shipped payment template is
// filled as the builder fills it, and either the message is refused or the
// bank's reader, over the message's Windows-1251 bytes, gives back every
// field the bank takes from it exactly as the document has it. Anything else
// is a message that says something other than its document: abort.
//
// The input is the field values, separated by the character 0x1E, in the
// order of kFields; fields beyond the input keep their ordinary values.
#include "FuzzSupport.h"
#include "SourceDir.h"

#include "data/DataPool.h"
#include "data/EntryText.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MessageValueCheck.h"
#include "exchange/MetaParser.h"
#include "exchange/TextTemplate.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

struct FieldKey
{
    const char *name;  // the document's column
    const char *key;   // the key the bank reads it by
    bool rows;         // laid out over several rows, line breaks as blanks
    const char *usual; // the value when the input gives none
};

const FieldKey kFields[] = {
    {"Beneficiary", "Beneficiary:", true, "ООО Бета"},
    {"Details", "Details:", true, "Оплата по счету 5"},
    {"BeneficiaryAccount", "BeneficiaryAccount:", false, "40702810600000000077"},
    {"Uin", "UIN:", false, "0"},
    {"Originator", "Originator:", true, "ООО Ромашка"},
    {"BeneficiaryBank", "BeneficiaryBank:", true, "ПАО БЕТА"},
    {"BeneficiaryBankBIC", "BeneficiaryBankBIC:", false, "044525999"},
    {"BeneficiaryINN", "BeneficiaryINN:", false, "7707083893"},
    {"BeneficiaryKPP", "BeneficiaryKPP:", false, ""},
    {"OriginatorAccount", "OriginatorAccount:", false, "40702810900000000001"},
    {"OriginatorBank", "OriginatorBank:", true, "ПАО БАНК"},
    {"Queue", "Queue:", false, "5"},
    {"DocNumber", "DocNumber:", false, "17"},
    {"Stp", "Stp:", false, ""},
    {"F104", "F104:", false, ""},
    {"F106", "F106:", false, ""},
    {"F108", "F108:", false, ""},
    {"F110", "F110:", false, ""},
};

const QStringList &paymentTemplate()
{
    static const QStringList lines = [] {
        QFile file(QStringLiteral(TALIRON_SOURCE_DIR "/db/seed/templates/RURPAY.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the payment template\n");
            std::abort();
        }
        return TemplateLines(QString::fromUtf8(file.readAll()));
    }();
    return lines;
}

// What a field's value becomes in the message before the bank reads it.
QString expectedValue(const FieldKey &field, const QString &value)
{
    if (!field.rows)
        return value.trimmed();
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text.simplified();
}

[[noreturn]] void differs(const FieldKey &field, const QString &expected, const QString &read)
{
    std::fprintf(stderr, "%s: the document says \"%s\", the bank reads \"%s\"\n", field.name,
                 expected.toUtf8().constData(), read.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList parts = fuzzText(data, size).split(QChar(0x1E));
    auto pool = std::make_unique<TDataPool>(QStringLiteral("v_DocumentsData"));
    QStringList values;
    for (qsizetype i = 0; i < qsizetype(std::size(kFields)); ++i) {
        const FieldKey &field = kFields[i];
        const QString name = QString::fromLatin1(field.name);
        QString value = i < parts.size() ? parts[i] : QString::fromUtf8(field.usual);
        try {
            value = NormalizedEntryText(value, name);
        } catch (const EntryTextError &) {
            return 0; // refused where it enters
        }
        values.append(value);
        pool->SetValue(name, DataValue(value));
    }
    pool->SetValue(QStringLiteral("Amount"), DataValue::money(250000));
    pool->SetValue(QStringLiteral("TheDate"), DataValue::date(QDate(2024, 3, 5)));
    pool->SetValue(QStringLiteral("OperType"), DataValue::integer(1));
    const ScopedPool scoped(std::move(pool));

    QString message;
    try {
        message = FillMessageToBank(paymentTemplate());
    } catch (const MessageValueError &) {
        return 0; // refused before it is queued
    }
    const TMetaParser bank = TMetaParser::fromText(fromCp1251(toCp1251(message)));
    if (bank.EnvelopeSubject() != u"PAYMENT.RUR")
        differs(kFields[0], QStringLiteral("PAYMENT.RUR"), bank.EnvelopeSubject());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const FieldKey &field = kFields[i];
        const QString key = QString::fromLatin1(field.key);
        const QString expected = expectedValue(field, values[i]);
        const QString read =
            field.rows ? bank.MessageText(key).simplified() : bank.MessageValue(key);
        if (read != expected)
            differs(field, expected, read);
    }
    return 0;
}
