#pragma once

#include "data/DataPool.h"

#include <algorithm>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The text template engine: a template is a picture of the message in fixed
// columns, with markers "<Name format>" that are filled from the data pool
// stack. A marker owns the columns from its "<" up to the next text on its
// line and the lines below it down to the first line with text in those
// columns; a marker followed on its line by "|" or "+" sits in a drawn table
// cell and is always laid out inside it.

constexpr int TemplateRightLimit = 78;
constexpr int TemplateRightLimitWide = 1024;
constexpr int TemplateLineWidth = 120;
// Of the text after a marker on its line at most this much is kept.
constexpr int TemplateTailLimit = 255;

// One marker of a text template.
struct TTemplateField
{
    QString ValueName;    // "$" is read as "Currency"
    QString ValueFormat;  // may be empty
    int MarkerLine = 0;   // 0-based line of the marker
    int MarkerColumn = 0; // 1-based column of its "<"
    int LastLine = 0;     // last 0-based line the value may take
    int RightColumn = 0;  // last 1-based column the value may take
    bool Boxed = false;   // "|" or "+" follows on the line
};

// Finds the markers of a template, top to bottom and left to right, and
// blanks them out of lines (which must be a copy of the template).
QList<TTemplateField> FindTemplateFields(QStringList &lines, int rightLimit);

// A template's markers found once: what every fill of the same picture
// starts from.
struct TemplatePicture
{
    QStringList blanked;          // the lines with the markers blanked out
    QStringList padded;           // the same padded or cut to TemplateLineWidth
    QStringList finished;         // padded without trailing blanks: a line left as it is
    QList<TTemplateField> fields; // as FindTemplateFields gives them
};

// The picture of the lines, kept for their next fill. A kept picture is
// found by comparing the whole text, so a template changed in the database
// is analysed afresh on its first use.
std::shared_ptr<const TemplatePicture> TemplatePictureOf(const QStringList &lines, int rightLimit);

// What a few template texts were found to be, the latest used first, each
// found again by its whole text and a variant number (a right limit): a
// message built again and again from one template analyses it once. For
// one thread.
template <class Analysis>
class PictureCache
{
public:
    template <class Make>
    std::shared_ptr<const Analysis> get(const QStringList &lines, int variant, Make make)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->variant != variant || it->lines != lines)
                continue;
            std::rotate(m_entries.begin(), it, it + 1);
            return m_entries.front().analysis;
        }
        if (m_entries.size() >= Capacity)
            m_entries.pop_back();
        m_entries.insert(m_entries.begin(), {lines, variant, std::make_shared<const Analysis>(make())});
        return m_entries.front().analysis;
    }

private:
    static constexpr size_t Capacity = 16;
    struct Entry
    {
        QStringList lines;
        int variant = 0;
        std::shared_ptr<const Analysis> analysis;
    };
    std::vector<Entry> m_entries;
};

// A pool value as a template writes it with the marker's format.
QString FormatTemplateValue(const DataValue &value, const QString &format);

// Fills a text template from the data pool stack; every output line ends
// with CR LF and has no trailing blanks. Never fails: names without a value
// leave their field blank.
// Values are written escaped for the bank's messages ("+" and "|" as "\+"
// and "\|") or, for files read by other programs, as they stand.
// fieldValues, when given, receives the value of every marker in the order of
// FindTemplateFields, as it was placed before escaping (trimmed, formatted).
enum class TemplateValues { Escaped, Plain };
QString FillTextTemplate(const QStringList &lines, const TDataPoolStack &pools, int rightLimit,
                         TemplateValues values = TemplateValues::Escaped,
                         QStringList *fieldValues = nullptr);
QString FillTextTemplate(const QStringList &lines);
// The same with the right limit at 1024 columns (long lines such as a 1C file).
QString FillTextTemplateWide(const QStringList &lines);

// A template text as its lines (CR LF, LF or CR end a line).
QStringList TemplateLines(const QString &text);
