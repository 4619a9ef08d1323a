// The XML layout template engine over any template text.
#include "FuzzSupport.h"

#include "exchange/TemplateError.h"
#include "exchange/TextTemplate.h"
#include "exchange/XmlTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = TemplateLines(fuzzText(data, size));
    TDataPoolStack pools;
    TDataPool *pool = pools.Push(std::make_unique<TDataPool>(QStringLiteral("FUZZ")));
    // The text value holds a CR LF so the engine meets a value of two lines; n and m give an
    // integer and a money value, m with three decimal places.
    pool->SetValue(QStringLiteral("a"), DataValue(QStringLiteral("value\r\nsecond line")));
    pool->SetValue(QStringLiteral("n"), DataValue::integer(42));
    pool->SetValue(QStringLiteral("m"), DataValue::money(10.045));
    try {
        // CheckXmlTemplateValues runs only when filling succeeded; a TemplateError from either is
        // an accepted refusal, and any other exception ends the run.
        FillXmlTemplate(lines, pools);
        CheckXmlTemplateValues(lines, pools);
    } catch (const TemplateError &) {
    }
    return 0;
}
