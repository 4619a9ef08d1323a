/*
 * Parses INI text into sections of key/value entries, read from a file or given as bytes. Text
 * with a UTF-8 BOM is decoded as UTF-8, anything else as CP1251. Section and key lookups ignore
 * case, and for a repeated key the first value is kept. find serves hasSection, entries and value.
 */
#include "app/IniFile.h"

#include "app/Configuration.h"
#include "data/Codepage.h"

#include <QFile>

namespace {

// Strips one pair of matching quotes: "a b" and 'a b' both give a b, while "a' stays as it is.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile IniFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigurationError(QStringLiteral("Не удается прочитать файл ") + path +
                                 QStringLiteral(": ") + file.errorString());
    return parse(file.readAll());
}

IniFile IniFile::parse(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    const QString text =
        bytes.startsWith(bom) ? QString::fromUtf8(bytes.mid(bom.size())) : fromCp1251(bytes);
    IniFile ini;
    Section *current = nullptr;
    // Splitting on \n leaves a \r at the end of CRLF lines; trimmed removes it.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Without a ']', the rest of the line is the name. A header repeated in any case
            // reopens the earlier section, so its entries merge.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = nullptr;
            for (Section &section : ini.m_sections) {
                if (section.name.compare(name, Qt::CaseInsensitive) == 0)
                    current = &section;
            }
            if (!current) {
                ini.m_sections.append({name, {}});
                // current points into m_sections. It is set again at each header, right after the
                // only append, so the list's growth never leaves it stale.
                current = &ini.m_sections.last();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines before any section, lines without '=' and lines starting with '=' are skipped.
        if (!current || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        // A key already in the section, in any case, is ignored, so the first value wins.
        bool known = false;
        for (const Entry &entry : std::as_const(current->entries))
            known = known || entry.key.compare(key, Qt::CaseInsensitive) == 0;
        if (!known)
            current->entries.append({key, unquoted(line.mid(equals + 1))});
    }
    return ini;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    for (const Section &candidate : m_sections) {
        if (candidate.name.compare(section, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

bool IniFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

QList<IniFile::Entry> IniFile::entries(const QString &section) const
{
    const Section *found = find(section);
    return found ? found->entries : QList<Entry>{};
}

QString IniFile::value(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    for (const Entry &entry : entries(section)) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return defaultValue;
}
