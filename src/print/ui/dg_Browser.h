#pragma once

#include <QDialog>

class QPlainTextEdit;

// The viewer of a text read from the database (statements, messages, letters).
class TdgBrowser : public QDialog
{
    Q_OBJECT
public:
    TdgBrowser(const QString &caption, const QString &text, QWidget *parent = nullptr);
    QStringList lines() const;

private:
    QPlainTextEdit *m_memo;
};

// Shows the first column of the first row the statement returns.
void ShowQueryText(const QString &caption, const QString &sql, QWidget *parent = nullptr);
// ShowQueryText with the caption "Текстовое сообщение".
void ShowMessageText(const QString &sql, QWidget *parent = nullptr);
