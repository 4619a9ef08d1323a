// The text template engine: the input's first line is a value, the rest the
// template, filled over a pool that holds that value under several names and
// kinds, and read back as a message to the bank is.
#include "FuzzSupport.h"

#include "exchange/MessageReadBack.h"
#include "exchange/TemplateError.h"
#include "exchange/TextTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString value = split < 0 ? text : text.left(split);
    const QStringList lines = TemplateLines(split < 0 ? QString() : text.mid(split + 1));
    TDataPoolStack pools;
    TDataPool *pool = pools.Push(std::make_unique<TDataPool>(QStringLiteral("FUZZ")));
    pool->SetValue(QStringLiteral("Text"), DataValue(value));
    pool->SetValue(QStringLiteral("Number"), DataValue::integer(value.size() - 3));
    pool->SetValue(QStringLiteral("Amount"), DataValue::money(value.size() * 1.005));
    pool->SetValue(QStringLiteral("Date"), DataValue::date(QDate(2024, 3, 5)));
    QStringList values;
    const QString message =
        FillTextTemplate(lines, pools, TemplateRightLimit, TemplateValues::Escaped, &values);
    FillTextTemplate(lines, pools, TemplateRightLimitWide);
    try {
        CheckMessageReadBack(lines, values, message);
    } catch (const TemplateError &) {
    }
    return 0;
}
