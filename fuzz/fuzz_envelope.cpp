// The envelope reader over any received text.
#include "FuzzSupport.h"

#include "exchange/MetaParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TMetaParser parser = TMetaParser::fromText(fuzzText(data, size));
    parser.EnvelopeSubject();
    parser.EnvelopeText();
    for (const char *key : {"ACCOUNT:", "CREATED:", "Дата:", "Исходящий остаток на", "|", ""})
        parser.KeyValue(QString::fromUtf8(key));
    // Lines run from 0 to one past the last index, so ReadField also meets rows the text lacks;
    // the second argument cycles through 0 to 6.
    for (int line = 0; line <= parser.size() + 1; ++line)
        parser.ReadField(line, line % 7);
    return 0;
}
