#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QDialogButtonBox;
class QPlainTextEdit;
class QToolBar;
class QWidget;

// What both text viewers do with their lines.

// Asks for a file and saves the lines there (Windows-1251, CR LF).
void SaveViewerLines(QWidget *parent, const QStringList &lines);
// Shows a print preview of the lines, from which they are printed on a
// printer or into a PDF file: default text settings, title "TALIRON
// DOCUMENT", landscape when a line is longer than 118 characters.
void PrintViewerLines(QWidget *parent, const QStringList &lines);

// The read-only fixed-pitch text area of the viewers, no line wrapping.
QPlainTextEdit *CreateViewerMemo(QWidget *parent, const QString &objectName, const QString &text);
// Adds a viewer button to the toolbar; a click saves or prints the viewer's lines.
QAction *AddViewerAction(QToolBar *tools, const char *objectName, int standardIcon,
                         const QString &text, const QString &hint);

// What both viewers are: a toolbar, the read-only text and a button row.
class TextViewerDialog : public QDialog
{
    Q_OBJECT
public:
    QStringList lines() const;

protected:
    using QDialog::QDialog;
    // Lays the window out and makes save and print act on the viewer's lines.
    void build(QToolBar *tools, QAction *save, QAction *print, const QString &memoName,
               const QString &text, QDialogButtonBox *buttons);

    QPlainTextEdit *m_memo = nullptr;
};
