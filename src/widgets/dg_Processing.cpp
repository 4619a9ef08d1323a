/*
 * Shows a stay-on-top tool window listing progress lines above a hidden progress bar and a Stop
 * button that starts disabled. Each new line becomes the bold underlined one, and the previous one
 * goes back to plain type. A Stop click disables the button, marks the title and sets the flag
 * that a long operation polls through Stopped().
 */
#include "widgets/dg_Processing.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TdgProcessing::TdgProcessing(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TdgProcessing"));
    setWindowTitle(QStringLiteral("Пожалуйста, ждите..."));
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(0);
    m_lines->setContentsMargins(8, 16, 8, 8);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // The bar stays hidden until a caller reaches it through progressBar() and shows it.
    m_progress->hide();
    m_stop = new QPushButton(QStringLiteral("Остановить"), this);
    m_stop->setObjectName(QStringLiteral("bStop"));
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &TdgProcessing::stop);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addStretch();
    bottom->addWidget(m_stop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_lines);
    layout->addStretch(1);
    layout->addLayout(bottom);
    setMinimumSize(420, 160);
}

void TdgProcessing::AddLine(const QString &text)
{
    // The first call has no earlier label to demote.
    if (m_last) {
        QFont plain = m_last->font();
        plain.setBold(false);
        plain.setUnderline(false);
        m_last->setFont(plain);
    }
    m_last = new QLabel(text, this);
    m_last->setMinimumHeight(16);
    QFont heavy = m_last->font();
    heavy.setBold(true);
    heavy.setUnderline(true);
    m_last->setFont(heavy);
    m_lines->addWidget(m_last);
    adjustSize();
    repaint();
    // Pumping events lets the new line paint, and lets a Stop click be handled, while the caller's
    // loop keeps the thread busy.
    QCoreApplication::processEvents();
}

QString TdgProcessing::LastLine() const
{
    return m_last ? m_last->text() : QString();
}

void TdgProcessing::setStopEnabled(bool enabled)
{
    m_stop->setEnabled(enabled);
}

void TdgProcessing::stop()
{
    m_stop->setEnabled(false);
    setWindowTitle(windowTitle() + QStringLiteral(" (остановлен)"));
    m_stopped = true;
}
