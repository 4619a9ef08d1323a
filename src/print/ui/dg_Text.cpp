#include "print/ui/dg_Text.h"

#include "print/TextPrinter.h"
#include "print/ui/TextViewerActions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>


TdgText::TdgText(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgText"));
    setWindowTitle(QStringLiteral("просмотр текста"));
    auto *tools = new QToolBar(this);
    QAction *save = AddViewerAction(tools, "bSave", QStyle::SP_DialogSaveButton,
                                    QStringLiteral("Сохранить"), QStringLiteral("Сохранить"));
    QAction *print = AddViewerAction(tools, "bPrint", QStyle::SP_FileIcon, QStringLiteral("Печать"),
                                     QStringLiteral("Печать"));
    m_memo = CreateViewerMemo(this, QStringLiteral("RzMemo1"), text);
    m_memo->setStyleSheet(QStringLiteral("color: navy;"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(save, &QAction::triggered, this, [this] { SaveViewerLines(this, lines()); });
    connect(print, &QAction::triggered, this, [this] { PrintViewerLines(this, lines()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tools);
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
    resize(900, 600);
}

QStringList TdgText::lines() const
{
    return SplitTextLines(m_memo->toPlainText());
}

void ShowTextViewer(const QString &text, QWidget *parent)
{
    TdgText viewer(text, parent ? parent : QApplication::activeWindow());
    viewer.setWindowState(viewer.windowState() | Qt::WindowMaximized);
    viewer.exec();
}
