#pragma once

#include "data/AppError.h"
#include "print/FishFormat.h"
#include "print/FishLayout.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class TFishProcessor;

// The printer is already printing another job; its message is "Принтер занят".
class PrinterBusyError : public AppError
{
public:
    PrinterBusyError();
};

// The field event: the handler fills value's text and may set its colour.
using TEventFishReturnField =
    std::function<void(TFishProcessor &sender, const QString &section, const QString &field,
                       const QString &format, TFishReturn &value)>;

// The print template engine: one object per print job. Load a template, add
// sections by name (each addition takes the field values at that moment), print.
class TFishProcessor
{
public:
    TFishProcessor();
    virtual ~TFishProcessor();
    TFishProcessor(const TFishProcessor &) = delete;
    TFishProcessor &operator=(const TFishProcessor &) = delete;

    TEventFishReturnField OnReturnField;

    // Reads a whole template. A stream without the signature changes nothing;
    // a malformed one throws FishFormatError and leaves the processor as it was.
    void LoadFromStream(QIODevice &stream);
    void LoadFromBytes(const QByteArray &data);
    // Builds the engine's objects from template records; throws FishFormatError
    // for a picture that cannot be decoded.
    void LoadFromTemplate(const FishTemplate &fish);

    // Appends the section's values to the print list, or a page break for "NEWPAGE".
    void AddSection(const QString &name);
    // Prints the print list as one job on the device, or as the next document of
    // the PrintJob open on it; throws PrinterBusyError when the device is already
    // being painted on outside such a job. When operations is given, every
    // drawing operation is appended to it as well.
    void Print(QPagedPaintDevice &device, std::vector<FishDrawOp> *operations = nullptr);
    // Prints as the sections are added, for a long list: after BeginPrint
    // every AddSection lays its section out and draws it at once, so only the
    // page being printed is kept; EndPrint finishes the job. The pages are
    // those Print would give for the same additions (a job in which nothing
    // was drawn prints no page). Throws as Print, also from AddSection.
    void BeginPrint(QPagedPaintDevice &device, std::vector<FishDrawOp> *operations = nullptr);
    void EndPrint();
    // Fills one value: "Page#", then the field event, blank-zero and default text.
    virtual void ReturnField(const TFishField &field, const TFishSection &section,
                             TFishReturn &value);
    void Clear();

    QString JobTitle() const { return m_jobTitle; }
    void SetJobTitle(const QString &title) { m_jobTitle = title; }
    int Version() const { return m_version; }
    int Orientation() const { return m_orientation; }
    const std::vector<std::unique_ptr<TFishSection>> &Sections() const { return m_sections; }
    const std::vector<TFishFont> &Fonts() const { return m_fonts; }
    // The print list; a null entry is a page break.
    const std::vector<std::unique_ptr<TFishData>> &PrintList() const { return m_printList; }
    TFishSection *FindSection(const QString &name) const;
    // The page being printed (from 1), 0 outside a job.
    int PageNumber() const { return m_pageNumber; }

private:
    std::unique_ptr<TFishData> makeData(TFishSection &section);
    void drawSection(TFishInfoPrint &info, TFishSection &section);
    void drawFrame(TFishInfoPrint &info, const QString &name);
    void newPage(TFishInfoPrint &info, QPagedPaintDevice &device);
    struct Job;
    void startJob(QPagedPaintDevice &device, std::vector<FishDrawOp> *operations);
    void drawEntry(TFishData *entry);
    void endJob(bool finished);
    void printReady();

    int m_version = 0;
    QString m_jobTitle;
    std::vector<std::unique_ptr<TFishData>> m_printList;
    std::vector<std::unique_ptr<TFishSection>> m_sections;
    std::vector<TFishFont> m_fonts;
    int m_reserved = 0;
    int m_orientation = 0;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    int m_topMargin = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_bottomMargin = 0;

    int m_pageNumber = 0;
    bool m_inFrame = false;
    QPagedPaintDevice *m_device = nullptr;
    std::unique_ptr<Job> m_job; // while printing
    struct
    {
        QPagedPaintDevice *device = nullptr;
        std::vector<FishDrawOp> *operations = nullptr;
    } m_stream; // between BeginPrint and EndPrint
};
