/*
 * Shows a piece of text fetched from the database in a modal viewer. ShowQueryText runs the
 * statement through ScalarText first, then builds a TdgBrowser around the resulting text. The
 * constructor adds close, save and print toolbar actions plus a close button, and hands them to
 * TextViewerDialog::build for layout and the save and print wiring.
 */
#include "print/ui/dg_Browser.h"

#include "data/Query.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

// Both the toolbar's exit action and the "Закрыть" button reject the dialog, so every way of
// closing gives the same result.
TdgBrowser::TdgBrowser(const QString &caption, const QString &text, QWidget *parent)
    : TextViewerDialog(parent)
{
    setObjectName(QStringLiteral("TdgBrowser"));
    setWindowTitle(caption);
    auto *tools = new QToolBar(this);
    QAction *exit = AddViewerAction(tools, "bExit", QStyle::SP_DialogCloseButton,
                                    QStringLiteral("Закрыть"), QStringLiteral("Закрыть окно"));
    QAction *save =
        AddViewerAction(tools, "bSave", QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить"),
                        QStringLiteral("Сохранить сообщение в текстовом файле"));
    QAction *print = AddViewerAction(tools, "bPrint", QStyle::SP_FileIcon, QStringLiteral("Печать"),
                                     QStringLiteral("Печать сообщения"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("bClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    // build comes last because it needs the save and print actions and the button box created
    // above it.
    build(tools, save, print, QStringLiteral("Memo"), text, buttons);
}

// The query runs before any window exists, so a failing statement never opens a viewer.
void ShowQueryText(const QString &caption, const QString &sql, QWidget *parent)
{
    // With no parent given, the active window becomes the parent; when none is active, the parent
    // stays null.
    TdgBrowser viewer(caption, ScalarText(sql), parent ? parent : QApplication::activeWindow());
    viewer.exec();
}

void ShowMessageText(const QString &sql, QWidget *parent)
{
    ShowQueryText(QStringLiteral("Текстовое сообщение"), sql, parent);
}
