#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The progress window of long operations: one line of text after another,
// the newest in heavy underlined type, and a Stop button the caller enables
// and then polls through Stopped().
class TdgProcessing : public QDialog
{
    Q_OBJECT
public:
    explicit TdgProcessing(QWidget *parent = nullptr);

    // Adds a line below the previous one and repaints at once.
    void AddLine(const QString &text);
    QString LastLine() const;
    bool Stopped() const { return m_stopped; }
    void setStopEnabled(bool enabled);
    QProgressBar *progressBar() const { return m_progress; }

private:
    void stop();

    QVBoxLayout *m_lines;
    QLabel *m_last = nullptr;
    QProgressBar *m_progress;
    QPushButton *m_stop;
    bool m_stopped = false;
};
