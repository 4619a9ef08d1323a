#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// A multi-line text box with OK and Cancel.
class TdgInputText : public QDialog
{
    Q_OBJECT
public:
    explicit TdgInputText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // Read-only notice: only the Cancel button, captioned to close.
    void setNoticeMode();

private:
    QPlainTextEdit *m_memo;
    QPushButton *m_ok;
};

// Edits text in the window; on OK the text takes the edited content and
// true is returned; on Cancel the text is left as it was.
bool InputText(QString &text, const QString &caption, QWidget *parent = nullptr);
// Shows a text with only the Cancel button.
void ShowText(const QString &text, const QString &caption, QWidget *parent = nullptr);
