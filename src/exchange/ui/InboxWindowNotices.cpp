/*
 * Implements InboxNotices for windows, with boxes parented to a guarded window pointer that may be
 * null. Bank notices go to the text view and a failed statement to an error box. Log lines and
 * per-row refreshes go to optional callbacks, which do nothing when empty.
 */
#include "exchange/ui/InboxWindowNotices.h"

#include "widgets/dg_InputText.h"

#include <QMessageBox>

InboxWindowNotices::InboxWindowNotices(QWidget *parent, LogSink log, Refresh refresh)
    : m_parent(parent), m_log(std::move(log)), m_refresh(std::move(refresh))
{
}

void InboxWindowNotices::BankNotice(const QString &caption, const QString &text)
{
    ShowText(text, caption, m_parent);
}

void InboxWindowNotices::ProcessingError(const QString &text)
{
    QMessageBox::critical(m_parent, QStringLiteral("Выписка"),
                          QStringLiteral("Выписка не сохранена.\nПодробности: ") + text);
}

void InboxWindowNotices::Log(const QString &line)
{
    if (m_log)
        m_log(line);
}

void InboxWindowNotices::ProgressStep()
{
    if (m_refresh)
        m_refresh();
}
