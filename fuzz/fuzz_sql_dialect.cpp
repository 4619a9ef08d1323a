// The Jet dialect translation over any statement text, for both engines.
#include "FuzzSupport.h"

#include "data/DbError.h"
#include "data/SqlDialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    try {
        SqlDialect::translate(text);
    } catch (const DbError &) {
    }
    try {
        SqlDialect::translate(text, SqlDialect::Engine::PostgreSQL);
    } catch (const DbError &) {
    }
    return 0;
}
