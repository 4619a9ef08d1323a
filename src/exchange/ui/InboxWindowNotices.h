#pragma once

#include "exchange/InboxProcessing.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// What the processing of received messages shows in windows: a bank notice
// in the text dialog (view mode), a statement that could not be stored in an
// error box, log lines to the exchange log, and after each row the current
// module refreshed.
class InboxWindowNotices : public InboxNotices
{
public:
    using LogSink = std::function<void(const QString &)>;
    using Refresh = std::function<void()>;

    explicit InboxWindowNotices(QWidget *parent, LogSink log = {}, Refresh refresh = {});

    void BankNotice(const QString &caption, const QString &text) override;
    void ProcessingError(const QString &text) override;
    void Log(const QString &line) override;
    void ProgressStep() override;

private:
    QPointer<QWidget> m_parent;
    LogSink m_log;
    Refresh m_refresh;
};
