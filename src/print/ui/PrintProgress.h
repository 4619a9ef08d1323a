#pragma once

#include "data/AppError.h"

#include <memory>

class QPagedPaintDevice;
class QProgressDialog;
class QWidget;

// Thrown between documents when the user cancels a print of several; the
// caller drops the job (AbortStoppedPrint, RemoveStoppedPrintFile), so
// nothing half-printed is left.
class PrintCancelled : public AppError
{
public:
    PrintCancelled() : AppError(QStringLiteral("Печать отменена.")) {}
};

// The progress of one print job over several documents: "Печать документов:
// N из M" with "Отмена", checked between documents. One document shows nothing.
class PrintProgress
{
public:
    PrintProgress(QWidget *parent, int total);
    ~PrintProgress();
    PrintProgress(const PrintProgress &) = delete;
    PrintProgress &operator=(const PrintProgress &) = delete;

    // Before the next document: shows its number; throws PrintCancelled once
    // the user has cancelled.
    void next();

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_total;
    int m_done = 0;
};

// For a print that stops before its last document: before the job ends, a
// printer's job is aborted; after it ended, a file it was writing (a PDF)
// is removed, so the output is whole or absent.
void AbortStoppedPrint(QPagedPaintDevice &device);
void RemoveStoppedPrintFile(QPagedPaintDevice &device);
