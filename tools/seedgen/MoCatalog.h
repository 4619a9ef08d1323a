#pragma once

#include <QHash>
#include <QString>

// The translations of a GNU message catalogue (.mo file): original text to
// translated text. Entries with a context or plural forms keep their first
// form; the header entry (empty original) is left out.
class MoCatalog
{
public:
    // Reads the file; throws std::runtime_error naming the file when it is
    // missing or not a message catalogue.
    static MoCatalog load(const QString &path);

    // The translation, or an empty text when there is none.
    QString translate(const QString &original) const { return m_entries.value(original); }
    qsizetype size() const { return m_entries.size(); }

private:
    QHash<QString, QString> m_entries;
};
