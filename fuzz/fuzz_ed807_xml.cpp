// The ED807 reader over any document.
#include "FuzzSupport.h"

#include "directory/ed807.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = fuzzBytes(data, size);
    QBuffer buffer(&bytes);
    // The callback discards every entry, so only the reader's parsing is exercised; a
    // DirectoryError is an accepted refusal and any other exception ends the run.
    buffer.open(QIODevice::ReadOnly);
    try {
        ReadEd807(buffer, QStringLiteral("fuzz.xml"), [](const BankEntry &) {});
    } catch (const DirectoryError &) {
    }
    return 0;
}
