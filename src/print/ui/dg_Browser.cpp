#include "print/ui/dg_Browser.h"

#include "data/Query.h"
#include "print/TextPrinter.h"
#include "print/ui/TextViewerActions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TdgBrowser::TdgBrowser(const QString &caption, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgBrowser"));
    setWindowTitle(caption);
    auto *tools = new QToolBar(this);
    QAction *exit = AddViewerAction(tools, "bExit", QStyle::SP_DialogCloseButton,
                                    QStringLiteral("Закрыть"), QStringLiteral("Закрыть окно"));
    QAction *save = AddViewerAction(tools, "bSave", QStyle::SP_DialogSaveButton,
                                    QStringLiteral("Сохранить"),
                                    QStringLiteral("Сохранить сообщение в текстовом файле"));
    QAction *print = AddViewerAction(tools, "bPrint", QStyle::SP_FileIcon, QStringLiteral("Печать"),
                                     QStringLiteral("Печать сообщения"));
    m_memo = CreateViewerMemo(this, QStringLiteral("Memo"), text);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("bClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(save, &QAction::triggered, this, [this] { SaveViewerLines(this, lines()); });
    connect(print, &QAction::triggered, this, [this] { PrintViewerLines(this, lines()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tools);
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
    resize(900, 600);
}

QStringList TdgBrowser::lines() const
{
    return SplitTextLines(m_memo->toPlainText());
}

void ShowQueryText(const QString &caption, const QString &sql, QWidget *parent)
{
    TdgBrowser viewer(caption, ScalarText(sql), parent ? parent : QApplication::activeWindow());
    viewer.exec();
}

void ShowMessageText(const QString &sql, QWidget *parent)
{
    ShowQueryText(QStringLiteral("Текстовое сообщение"), sql, parent);
}
