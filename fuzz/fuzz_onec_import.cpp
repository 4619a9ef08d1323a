// The 1C exchange-file reader over any bytes: it never throws (an escaping
// exception ends the run as a crash) and never reads out of bounds.
#include "FuzzSupport.h"

#include "exchange/OneCImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadOneCPayments(fuzzBytes(data, size));
    return 0;
}
