/*
 * Shows a modal progress dialog that can be cancelled while several documents print. After a
 * cancel, the caller can stop the device: a printer's job is aborted and its output file, if it
 * has one, is removed.
 */
#include "print/ui/PrintProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QProgressDialog>

PrintProgress::PrintProgress(QWidget *parent, int total) : m_total(total)
{
    // A single document gets no dialog, and next then does nothing.
    if (total <= 1)
        return;
    m_dialog = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Отмена"), 0, total,
                                                 parent);
    m_dialog->setObjectName(QStringLiteral("PrintProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Печать"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
    m_dialog->show();
}

PrintProgress::~PrintProgress() = default;

void PrintProgress::next()
{
    if (!m_dialog)
        return;
    m_dialog->setLabelText(
        QStringLiteral("Печать документов: %1 из %2").arg(m_done + 1).arg(m_total));
    m_dialog->setValue(m_done);
    // A cancel throws PrintCancelled before the counter advances, so m_done counts only the
    // documents that were started.
    QCoreApplication::processEvents(); // the Cancel pressed meanwhile
    if (m_dialog->wasCanceled())
        throw PrintCancelled();
    ++m_done;
}

void AbortStoppedPrint(QPagedPaintDevice &device)
{
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->abort();
}

void RemoveStoppedPrintFile(QPagedPaintDevice &device)
{
    auto *printer = dynamic_cast<QPrinter *>(&device);
    if (printer && !printer->outputFileName().isEmpty())
        QFile::remove(printer->outputFileName());
}
