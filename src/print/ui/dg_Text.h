#pragma once

#include <QDialog>

class QPlainTextEdit;

// The read-only text viewer with save and print.
class TdgText : public QDialog
{
    Q_OBJECT
public:
    explicit TdgText(const QString &text, QWidget *parent = nullptr);
    QStringList lines() const;

private:
    QPlainTextEdit *m_memo;
};

// Shows any text in the viewer, maximised.
void ShowTextViewer(const QString &text, QWidget *parent = nullptr);
