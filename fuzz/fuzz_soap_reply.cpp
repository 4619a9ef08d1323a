// The reader of the transport server's SOAP answers.
#include "FuzzSupport.h"

#include "exchange/TransportService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        ParseSoapResponse(fuzzBytes(data, size), QStringLiteral("taliron750_read"));
    } catch (const TransportError &) {
    }
    return 0;
}
