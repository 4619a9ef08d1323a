/*
 * Keeps a process-wide table from each device to the job open on it, so print engines find the job
 * with on. The constructor registers the job, nextDocument begins painting, and the destructor
 * unregisters it and ends the painter.
 */
#include "print/PrintJob.h"

#include <QHash>
#include <QPagedPaintDevice>
#include <stdexcept>

namespace {

QHash<const QPagedPaintDevice *, PrintJob *> &openJobs()
{
    static QHash<const QPagedPaintDevice *, PrintJob *> jobs;
    return jobs;
}

} // namespace

PrintJob::PrintJob(QPagedPaintDevice &device) : m_device(device)
{
    openJobs().insert(&device, this);
}

PrintJob::~PrintJob()
{
    openJobs().remove(&m_device);
    if (m_painter.isActive())
        m_painter.end();
}

PrintJob *PrintJob::on(const QPagedPaintDevice &device)
{
    return openJobs().value(&device, nullptr);
}

QPainter &PrintJob::nextDocument(const QString &title)
{
    // Only the first document begins the painter; each later one starts on a new page of the same
    // job.
    if (m_documents == 0) {
        if (!m_painter.begin(&m_device))
            throw std::runtime_error(
                QStringLiteral("Не удалось начать печать \"%1\"").arg(title).toStdString());
    } else {
        m_device.newPage();
    }
    ++m_documents;
    return m_painter;
}
