// libFuzzer target for the template reader: any byte string must be either
// refused with FishFormatError or read into a template that writes back to the
// same bytes and loads into the engine.
#include "print/FishFormat.h"
#include "print/FishProcessor.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const std::optional<FishTemplate> fish = ReadFishTemplate(bytes);
        if (!fish)
            return 0;
        // Bytes after the last record are not part of the template.
        if (!bytes.startsWith(WriteFishTemplate(*fish)))
            abort();
        TFishProcessor processor;
        processor.LoadFromTemplate(*fish);
        for (const auto &section : processor.Sections())
            processor.AddSection(section->m_name);
    } catch (const FishFormatError &) {
    }
    return 0;
}
