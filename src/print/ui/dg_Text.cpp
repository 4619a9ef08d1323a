/*
 * Shows arbitrary text in a maximised modal viewer with save and print. TdgText sets up its
 * toolbar and an OK button and passes them to TextViewerDialog::build, then colours the memo that
 * build created.
 */
#include "print/ui/dg_Text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

// The toolbar holds only save and print; the dialog is closed through the OK button, which accepts
// it.
TdgText::TdgText(const QString &text, QWidget *parent) : TextViewerDialog(parent)
{
    setObjectName(QStringLiteral("TdgText"));
    setWindowTitle(QStringLiteral("просмотр текста"));
    auto *tools = new QToolBar(this);
    QAction *save = AddViewerAction(tools, "bSave", QStyle::SP_DialogSaveButton,
                                    QStringLiteral("Сохранить"), QStringLiteral("Сохранить"));
    QAction *print = AddViewerAction(tools, "bPrint", QStyle::SP_FileIcon, QStringLiteral("Печать"),
                                     QStringLiteral("Печать"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    build(tools, save, print, QStringLiteral("RzMemo1"), text, buttons);
    // Runs after build because m_memo is still null until build creates it.
    m_memo->setStyleSheet(QStringLiteral("color: navy;"));
}

// With no parent given, the active window becomes the parent.
void ShowTextViewer(const QString &text, QWidget *parent)
{
    TdgText viewer(text, parent ? parent : QApplication::activeWindow());
    // The existing state flags are kept and only the maximised flag is added.
    viewer.setWindowState(viewer.windowState() | Qt::WindowMaximized);
    viewer.exec();
}
