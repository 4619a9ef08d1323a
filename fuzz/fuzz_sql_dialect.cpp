// The Jet dialect translation over any statement text.
#include "FuzzSupport.h"

#include "data/DbError.h"
#include "data/SqlDialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        SqlDialect::translate(QString::fromUtf8(fuzzBytes(data, size)));
    } catch (const DbError &) {
    }
    return 0;
}
