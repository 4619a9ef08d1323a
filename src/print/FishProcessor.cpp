// The print job: a template's sections and fonts, the print list of
// sections with their values, and the pages the list is printed on.
#include "print/FishProcessor.h"
#include "print/PrintJob.h"

#include <QIODevice>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace {

// Only a–z are folded: section names in other letters must match exactly.
QString asciiUpper(const QString &text)
{
    // Copies the text and folds only a–z in place: "Page.footer" becomes "PAGE.FOOTER", while
    // digits, punctuation and letters outside ASCII stay as they are.
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return out;
}

// Each field run appends a new TFishField to the section's shared list and takes its position
// there as m_fieldIndex. Field indexes therefore follow the order in which runs are read across
// all the paragraphs and tables of one section.
std::unique_ptr<TFishText> makeParagraph(const FishParagraphRecord &p,
                                         std::vector<TFishField> &fields)
{
    auto text = std::make_unique<TFishText>();
    text->m_leftIndent = p.leftIndent;
    text->m_rightIndent = p.rightIndent;
    text->m_spaceBefore = p.spaceBefore;
    text->m_spaceAfter = p.spaceAfter;
    text->m_firstLineIndent = p.firstLineIndent;
    text->m_lineSpacing = p.lineSpacing;
    text->m_alignment = p.alignment;
    text->m_bullet = p.bullet;
    text->m_parts.reserve(p.runs.size());
    for (const FishRunRecord &r : p.runs) {
        TFishPart part;
        part.m_font = r.font;
        if (r.kind == FishLiteral) {
            part.m_text = r.text.text();
        } else if (r.kind == FishField) {
            TFishField f;
            f.name = r.field.name.text();
            f.note = r.field.note.text();
            f.unused = r.field.unused;
            f.format = r.field.format.text();
            f.flags = r.field.flags;
            f.defaultText = r.field.defaultText.text();
            // The index is taken before push_back, so it is where the new field lands: with two
            // fields already listed, this run gets index 2.
            part.m_fieldIndex = int(fields.size());
            fields.push_back(std::move(f));
        } else if (r.kind == FishPicture) {
            part.m_isPicture = true;
            // A bitmap that QImage cannot decode leaves a null image in the run.
            part.m_picture = QImage::fromData(r.bitmap, "BMP");
            part.m_pictureWidth = r.pictureWidth;
            part.m_pictureHeight = r.pictureHeight;
        }
        text->m_parts.push_back(std::move(part));
    }
    return text;
}

// Copies the table's settings and fills m_grid so that each slot points to the cell covering it. A
// merged cell fills several slots; slots that no cell covers stay null.
std::unique_ptr<TFishTable> makeTable(const FishTableRecord &t, std::vector<TFishField> &fields)
{
    auto table = std::make_unique<TFishTable>();
    table->m_rows = t.rows;
    table->m_columns = t.columns;
    table->m_spaceBefore = t.spaceBefore;
    table->m_spaceAfter = t.spaceAfter;
    table->m_leftIndent = t.leftIndent;
    table->m_rightIndent = t.rightIndent;
    table->m_padding = t.padding;
    const std::vector<qint32> borders = t.borderWidths();
    table->m_borders.assign(borders.begin(), borders.end());
    table->m_columnWidths.assign(t.columnWidths.begin(), t.columnWidths.end());
    table->m_rowHeights.assign(t.rowHeights.begin(), t.rowHeights.end());
    table->m_grid.assign(size_t(t.rows) * size_t(t.columns), nullptr);
    for (const FishCellRecord &c : t.cells) {
        auto cell = std::make_unique<TFishCell>();
        cell->m_table = table.get();
        cell->m_firstRow = c.firstRow;
        cell->m_lastRow = c.lastRow;
        cell->m_firstColumn = c.firstColumn;
        cell->m_lastColumn = c.lastColumn;
        cell->m_verticalAlignment = c.verticalAlignment;
        for (const FishParagraphRecord &p : c.paragraphs)
            cell->m_paragraphs.push_back(makeParagraph(p, fields));
        for (int i = c.firstRow; i <= c.lastRow; ++i)
            for (int j = c.firstColumn; j <= c.lastColumn; ++j)
                table->m_grid[size_t(i) * size_t(t.columns) + size_t(j)] = cell.get();
        table->m_cells.push_back(std::move(cell));
    }
    // There is one entry per horizontal border line (rows + 1 of them), and each starts at 1 fine
    // unit, so a line whose borders are all 0 still counts as 1. For example, widths 0, 30 and 15
    // on one line give 30.
    table->m_thickest.assign(size_t(t.rows) + 1, 1);
    for (int i = 0; i <= t.rows; ++i)
        for (int j = 0; j < t.columns; ++j)
            table->m_thickest[size_t(i)] =
                std::max(table->m_thickest[size_t(i)], table->horizontalBorder(i, j));
    return table;
}

} // namespace

PrinterBusyError::PrinterBusyError()
    : AppError(QStringLiteral("Принтер занят"))
{
}

// ---- processor

TFishProcessor::TFishProcessor() : m_jobTitle(QStringLiteral("ДОКУМЕНТ")) {}

TFishProcessor::~TFishProcessor() = default;

// Drops the queued sections with their values as well as the template.
void TFishProcessor::Clear()
{
    m_printList.clear();
    m_fonts.clear();
    m_sections.clear();
}

void TFishProcessor::LoadFromStream(QIODevice &stream)
{
    LoadFromBytes(stream.readAll());
}

// Bytes that ReadFishTemplate cannot read leave the loaded template and print list as they were.
void TFishProcessor::LoadFromBytes(const QByteArray &data)
{
    const std::optional<FishTemplate> fish = ReadFishTemplate(data);
    if (fish)
        LoadFromTemplate(*fish);
}

// Fonts and sections are built into locals first and only then replace the members. A throw while
// building them therefore leaves the old template in place. Only the low byte of each font's
// charset is kept.
void TFishProcessor::LoadFromTemplate(const FishTemplate &fish)
{
    std::vector<TFishFont> fonts;
    fonts.reserve(fish.fonts.size());
    for (const FishFontRecord &f : fish.fonts)
        fonts.push_back({f.face.text(), f.size, f.style, f.charset & 0xFF, f.color, f.background});
    std::vector<std::unique_ptr<TFishSection>> sections;
    for (const FishSectionRecord &s : fish.sections) {
        auto section = std::make_unique<TFishSection>();
        section->m_name = s.name.text();
        section->m_second = s.second.text();
        // Only the low byte counts, so a stored value of 0x100 means no new page.
        section->m_newPageBefore = (s.newPageBefore & 0xFF) != 0;
        section->m_breakMode = s.breakMode;
        section->m_reserved = s.reserved;
        for (const FishObjectRecord &o : s.objects) {
            if (const auto *p = std::get_if<FishParagraphRecord>(&o))
                section->m_objects.push_back(makeParagraph(*p, section->m_fields));
            else
                section->m_objects.push_back(
                    makeTable(std::get<FishTableRecord>(o), section->m_fields));
        }
        sections.push_back(std::move(section));
    }
    Clear();
    m_version = fish.version;
    m_reserved = fish.reserved;
    m_orientation = fish.orientation;
    m_paperWidth = fish.paperWidth;
    m_paperHeight = fish.paperHeight;
    m_topMargin = fish.topMargin;
    m_leftMargin = fish.leftMargin;
    m_rightMargin = fish.rightMargin;
    m_bottomMargin = fish.bottomMargin;
    m_fonts = std::move(fonts);
    m_sections = std::move(sections);
}

// Matches names ignoring case in a–z only. With duplicate names, the first section in template
// order wins.
TFishSection *TFishProcessor::FindSection(const QString &name) const
{
    const QString key = asciiUpper(name);
    for (const auto &s : m_sections)
        if (asciiUpper(s->m_name) == key)
            return s.get();
    return nullptr;
}

void TFishProcessor::ReturnField(const TFishField &field, const TFishSection &section,
                                 TFishReturn &value)
{
    // The processor answers the page number itself, without calling OnReturnField.
    if (field.name == u"Page#") {
        value.text = QString::number(m_pageNumber);
        return;
    }
    // Without a callback, every other field prints empty, and it does not get its default text
    // either.
    if (!OnReturnField) {
        value.text.clear();
        return;
    }
    OnReturnField(*this, section.m_name, field.name, field.format, value);
    // Flag bit 1 blanks zero values; the empty text then falls back to the field's default text
    // below.
    if ((field.flags & 1)
        && (value.text == u"0" || value.text == u"0.00" || value.text == u"0-00"))
        value.text.clear();
    if (value.text.isEmpty())
        value.text = field.defaultText;
}

// Values are made in m_fields order, so returns[i] belongs to the part whose m_fieldIndex is i.
std::unique_ptr<TFishData> TFishProcessor::makeData(TFishSection &section)
{
    auto data = std::make_unique<TFishData>();
    data->section = &section;
    data->returns.reserve(section.m_fields.size());
    for (const TFishField &field : section.m_fields) {
        TFishReturn value;
        ReturnField(field, section, value);
        data->returns.push_back(std::move(value));
    }
    return data;
}

// "NEWPAGE" in any a–z case queues a page break as a null entry, and unknown names are ignored. A
// section that prints nothing for its values is not queued, but it still counts toward its break
// mode.
void TFishProcessor::AddSection(const QString &name)
{
    if (asciiUpper(name) == u"NEWPAGE") {
        m_printList.push_back(nullptr);
        return;
    }
    TFishSection *section = FindSection(name);
    if (!section)
        return;
    std::unique_ptr<TFishData> data = makeData(*section);
    // The break before the section is added only when the list already holds an entry.
    if (section->m_newPageBefore && !m_printList.empty())
        m_printList.push_back(nullptr);
    if (!section->printsNothing(*data))
        m_printList.push_back(std::move(data));
    // Break mode 1 adds a break after the 1st, 3rd, 5th… addition, and mode 2 after the 2nd, 4th….
    // For example, with mode 2 the third addition (count 3) adds none.
    ++section->m_count;
    const bool odd = section->m_count % 2 == 1;
    if ((section->m_breakMode == 1 && odd) || (section->m_breakMode == 2 && !odd))
        m_printList.push_back(nullptr);
    // While BeginPrint's stream is open, each addition is drawn at once.
    if (m_stream.device)
        printReady();
}

void TFishProcessor::newPage(TFishInfoPrint &info, QPagedPaintDevice &device)
{
    // Kept texts belong to the page that is ending, so they are drawn before the device moves on.
    info.drawPendingTexts();
    device.newPage();
    ++m_pageNumber;
    info.m_page = m_pageNumber;
    info.m_y = info.m_topY;
    // A border shared with the table above only makes sense on the same page.
    info.m_lastBorder = -1;
}

// The frame's values are made anew for each drawing, so a "Page#" field shows the current page.
// The caller's values and frame state come back even when drawing throws.
void TFishProcessor::drawFrame(TFishInfoPrint &info, const QString &name)
{
    TFishSection *section = FindSection(name);
    if (!section)
        return;
    std::unique_ptr<TFishData> data = makeData(*section);
    TFishData *previous = info.m_data;
    info.m_data = data.get();
    const bool wasInFrame = m_inFrame;
    m_inFrame = true; // a page header or footer never breaks the page itself
    try {
        drawSection(info, *section);
    } catch (...) {
        info.m_data = previous;
        m_inFrame = wasInFrame;
        throw;
    }
    info.m_data = previous;
    m_inFrame = wasInFrame;
}

// Each object is measured at the printable width, moved to the next page when it does not fit,
// placed, drawn and flushed, and then info.m_y is advanced by its height.
void TFishProcessor::drawSection(TFishInfoPrint &info, TFishSection &section)
{
    for (auto &object : section.m_objects) {
        object->Measure(info, info.m_width);
        const auto *table = dynamic_cast<const TFishTable *>(object.get());
        if (table && table->m_thickest[size_t(table->m_rows)] == info.m_lastBorder)
            info.m_y -= info.FY(info.m_lastBorder);
        // An object that does not fit goes whole to the next page; at the top of a
        // page it is drawn where it is, as a new page would only stay empty.
        if (!section.m_noPageBreaks && !m_inFrame && info.m_y + object->height() > info.m_bottomLimit
            && info.m_y > info.m_topY) {
            // The footer is drawn starting just below the bottom limit. Its m_noPageBreaks stays
            // set for the rest of the job.
            TFishSection *footer = FindSection(QStringLiteral("Page.Footer"));
            if (footer) {
                footer->m_noPageBreaks = true;
                info.m_y = info.m_bottomLimit + 1;
                drawFrame(info, footer->m_name);
            }
            newPage(info, *m_device);
            drawFrame(info, QStringLiteral("Page.Header"));
            // The object is laid out again after the header has been drawn, before it is placed
            // and drawn on the new page.
            object->Measure(info, info.m_width);
        }
        object->Place(0, 0);
        object->Draw(info);
        // Kept texts are flushed after every object, before anything that comes after it.
        info.drawPendingTexts();
        info.m_y += object->height();
    }
}

// The painter and the drawing context of a job being printed.
struct TFishProcessor::Job
{
    // This painter is begun only for a job of its own. A shared job paints through the PrintJob's
    // painter.
    QPainter ownPainter;
    bool shared = false; // painted through the PrintJob open on the device
    std::unique_ptr<TFishInfoPrint> info;
};

// Margins are converted from metric units to device pixels. For example, the printable width is
// the device width minus X(left + right), with the sum taken in 64 bits.
void TFishProcessor::startJob(QPagedPaintDevice &device, std::vector<FishDrawOp> *operations)
{
    // A job open on the device (several documents printed together) takes
    // this document on its next page; otherwise the document is a job.
    PrintJob *shared = PrintJob::on(device);
    // A device already painting without a PrintJob is in use elsewhere.
    if (device.paintingActive() && !shared)
        throw PrinterBusyError();
    const bool firstInJob = !shared || shared->documents() == 0;
    // Only the first document of a job names a PDF.
    if (auto *pdf = dynamic_cast<QPdfWriter *>(&device); pdf && firstInJob)
        pdf->setTitle(m_jobTitle);
    // Orientation 1 is portrait and 2 is landscape; any other value leaves the device's page
    // orientation unchanged.
    if (m_orientation == 1)
        device.setPageOrientation(QPageLayout::Portrait);
    else if (m_orientation == 2)
        device.setPageOrientation(QPageLayout::Landscape);

    auto job = std::make_unique<Job>();
    job->shared = shared != nullptr;
    // If begin fails, the job object is dropped and m_job keeps its earlier value.
    if (!shared && !job->ownPainter.begin(&device))
        throw std::runtime_error(
            QStringLiteral("Не удалось начать печать \"%1\"").arg(m_jobTitle).toStdString());
    QPainter &painter = shared ? shared->nextDocument(m_jobTitle) : job->ownPainter;
    m_device = &device;
    m_pageNumber = 1;

    job->info = std::make_unique<TFishInfoPrint>(device, painter, m_fonts);
    TFishInfoPrint &info = *job->info;
    info.m_operations = operations;
    info.m_page = 1;
    info.m_topY = info.Y(m_topMargin);
    info.m_bottomMargin = info.Y(m_bottomMargin);
    // Objects whose bottom would pass this line go to the next page.
    info.m_bottomLimit = device.height() - info.m_bottomMargin;
    info.m_y = info.m_topY;
    info.m_x = info.X(m_leftMargin);
    info.m_width = device.width() - info.X(qint64(m_leftMargin) + m_rightMargin);
    info.m_lastBorder = -1;
    m_job = std::move(job);
}

// A null entry is a page break. Otherwise the entry's values become the current data for its
// section's fields.
void TFishProcessor::drawEntry(TFishData *entry)
{
    TFishInfoPrint &info = *m_job->info;
    if (!entry) {
        newPage(info, *m_device);
        return;
    }
    info.m_data = entry;
    drawSection(info, *entry->section);
}

// Texts already laid out are drawn even when the job stops on an exception. Only a finished job of
// its own ends its painter explicitly.
void TFishProcessor::endJob(bool finished)
{
    if (m_job)
        m_job->info->drawPendingTexts(); // what was laid out is on the page
    if (m_job && finished && !m_job->shared)
        m_job->ownPainter.end();
    m_job.reset(); // a painter of its own that was not ended ends here
    m_pageNumber = 0;
    m_device = nullptr;
    m_inFrame = false;
}

// Prints the whole list as one job and leaves the list as it was, apart from the trailing breaks.
// JobEnd ends the job on every way out, and as finished only after the last entry.
void TFishProcessor::Print(QPagedPaintDevice &device, std::vector<FishDrawOp> *operations)
{
    if (m_printList.empty())
        return;
    struct JobEnd
    {
        TFishProcessor &p;
        bool finished = false;
        ~JobEnd() { p.endJob(finished); }
    } jobEnd{*this};
    startJob(device, operations);
    // Trailing page breaks are dropped, so the document ends without a blank page.
    while (!m_printList.empty() && !m_printList.back())
        m_printList.pop_back();
    for (auto &entry : m_printList)
        drawEntry(entry.get());
    jobEnd.finished = true;
}

// Opens streaming: the device is kept and what is ready is printed now. Each later AddSection
// prints what it made ready.
void TFishProcessor::BeginPrint(QPagedPaintDevice &device, std::vector<FishDrawOp> *operations)
{
    m_stream = {&device, operations};
    printReady();
}

// Draws the print list up to its last section and forgets it; the page
// breaks after it wait for a section to follow them.
void TFishProcessor::printReady()
{
    // For the list [A, break, B, break, break], ready is 3: A, the break and B are drawn and
    // removed, and the two breaks stay at the front until a section follows them.
    size_t ready = m_printList.size();
    while (ready > 0 && !m_printList[ready - 1])
        --ready;
    if (ready == 0)
        return;
    // The job starts with the first section ready to print, not in BeginPrint.
    if (!m_job)
        startJob(*m_stream.device, m_stream.operations);
    for (size_t i = 0; i < ready; ++i)
        drawEntry(m_printList[i].get());
    m_printList.erase(m_printList.begin(), m_printList.begin() + qsizetype(ready));
}

// If no section was ever ready, no job was started, and endJob only resets the page number, device
// and frame state.
void TFishProcessor::EndPrint()
{
    m_printList.clear(); // page breaks at the end are not printed
    m_stream = {};
    endJob(true);
}
