#pragma once

#include <QPainter>

class QPagedPaintDevice;

// One print job over several documents on one device: while it is open,
// every print engine that prints on the device adds its pages to this job,
// each document starting on a new page, instead of starting a job of its own
// (which would leave only the last document in a PDF file). The job is
// painted from the first document on and ends when the object goes.
// Main thread only; one open job per device.
class PrintJob
{
public:
    explicit PrintJob(QPagedPaintDevice &device);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // The open job on the device, or nullptr.
    static PrintJob *on(const QPagedPaintDevice &device);

    // The painter for the next document: begun on the first call, moved to
    // a new page on the later ones. Throws std::runtime_error when the
    // device cannot be painted on.
    QPainter &nextDocument(const QString &title);
    int documents() const { return m_documents; }

private:
    QPagedPaintDevice &m_device;
    QPainter m_painter;
    int m_documents = 0;
};
