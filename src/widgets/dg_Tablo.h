#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The message board: a picture, a heading and a text, with OK (and Cancel
// for questions). The level picks caption and picture: 0 ":o)", 1 "MESSAGE",
// 2 "WARNING", 3 "STOP"; any other level leaves the caption empty.
class TdgTablo : public QDialog
{
    Q_OBJECT
public:
    TdgTablo(const QString &text, const QString &heading, int level, bool withCancel,
             QWidget *parent = nullptr);

    static QString captionForLevel(int level);

private:
    QLabel *m_picture;
    QLabel *m_heading;
    QLabel *m_text;
};

// The board with OK only; true when OK was pressed.
bool ShowBoard(const QString &text, const QString &heading, int level, QWidget *parent = nullptr);
// The board with OK and Cancel; true when OK was pressed.
bool AskBoard(const QString &text, const QString &heading, int level, QWidget *parent = nullptr);

// Texts given with "\r" as line breaks are shown with real line breaks.
QString BoardText(const QString &text);

class QDialog;
class QDialogButtonBox;
// The OK and "Отмена" buttons of a dialog (named bOK and bCancel), wired to
// its accept() and reject(); the caller places the box.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);
