/*
 * Reads a GNU message catalogue into a map from original text to translation. The magic number in
 * the first four bytes sets the byte order for every later word. The header gives the entry count
 * and the offsets of the originals and translations tables, whose i-th entries pair up. Every read
 * is checked against the file size, and any fault throws std::runtime_error naming the file.
 */
#include "MoCatalog.h"

#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace {

constexpr quint32 MoMagic = 0x950412de;

[[noreturn]] void fail(const QString &path, const char *what)
{
    throw std::runtime_error(path.toStdString() + ": " + what);
}

} // namespace

MoCatalog MoCatalog::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, "cannot read the message catalogue");
    const QByteArray data = file.readAll();
    const auto size = quint64(data.size());
    // A file shorter than the 28-byte header cannot hold the fields read below.
    if (size < 28)
        fail(path, "not a message catalogue");
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());

    // The magic number tells the byte order the file was written in.
    const bool little = qFromLittleEndian<quint32>(bytes) == MoMagic;
    if (!little && qFromBigEndian<quint32>(bytes) != MoMagic)
        fail(path, "not a message catalogue");
    auto word = [&](quint64 offset) -> quint32 {
        // The sum is done in 64 bits, so a word near the 32-bit limit cannot wrap past the size
        // check.
        if (offset + 4 > size)
            fail(path, "the catalogue is cut short");
        return little ? qFromLittleEndian<quint32>(bytes + offset)
                      : qFromBigEndian<quint32>(bytes + offset);
    };
    // A string table entry: length, then offset of the text.
    auto text = [&](quint64 table, quint32 index) -> QByteArray {
        // Entry i sits at table + 8 * i; for i = 3 the length is read at table + 24 and the text
        // offset at table + 28.
        const quint64 length = word(table + quint64(index) * 8);
        const quint64 offset = word(table + quint64(index) * 8 + 4);
        if (offset + length > size)
            fail(path, "a string lies outside the catalogue");
        return data.mid(qsizetype(offset), qsizetype(length));
    };

    const quint32 count = word(8);
    const quint64 originals = word(12);
    const quint64 translations = word(16);
    MoCatalog catalogue;
    for (quint32 i = 0; i < count; ++i) {
        QByteArray original = text(originals, i);
        // "context\x04text": the text is what callers look up.
        const qsizetype context = original.indexOf('\x04');
        if (context >= 0)
            original = original.mid(context + 1);
        // Plural forms are separated by NUL; the first form is the one used.
        if (original.indexOf('\0') >= 0)
            original.truncate(original.indexOf('\0'));
        QByteArray translated = text(translations, i);
        if (translated.indexOf('\0') >= 0)
            translated.truncate(translated.indexOf('\0'));
        // Drops the header entry, whose original is empty, and any entry without a translation. A
        // later duplicate original replaces the earlier one in the hash.
        if (original.isEmpty() || translated.isEmpty())
            continue;
        catalogue.m_entries.insert(QString::fromUtf8(original), QString::fromUtf8(translated));
    }
    return catalogue;
}
