#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A Windows INI file as the bank's tools write it: read as Windows-1251, or
// as UTF-8 when it begins with the UTF-8 byte-order mark. Section and key
// names are found without regard to case; keys keep their order in the file.
// A value is trimmed and loses one pair of enclosing quotes (" or '), as the
// Windows profile functions read it. Lines starting with ';' are comments.
class IniFile
{
public:
    struct Entry
    {
        QString key;
        QString value;
    };

    // Reads the file; throws ConfigurationError when it cannot be read.
    static IniFile read(const QString &path);
    // Parses the text of a file (bytes as they are on disk).
    static IniFile parse(const QByteArray &bytes);

    bool hasSection(const QString &section) const;
    // The keys of a section in file order, each once (a repeated key keeps
    // its first value, as the Windows profile functions give it).
    QList<Entry> entries(const QString &section) const;
    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = {}) const;

private:
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};
