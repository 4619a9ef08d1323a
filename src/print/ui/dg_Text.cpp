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

namespace {

QFont viewerFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

} // namespace

TdgText::TdgText(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgText"));
    setWindowTitle(QStringLiteral("просмотр текста"));
    auto *tools = new QToolBar(this);
    QAction *save = tools->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                     QStringLiteral("Сохранить"));
    save->setObjectName(QStringLiteral("bSave"));
    save->setToolTip(QStringLiteral("Сохранить"));
    QAction *print = tools->addAction(style()->standardIcon(QStyle::SP_FileIcon),
                                      QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("bPrint"));
    print->setToolTip(QStringLiteral("Печать"));

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("RzMemo1"));
    m_memo->setReadOnly(true);
    m_memo->setFont(viewerFont());
    m_memo->setStyleSheet(QStringLiteral("color: navy;"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setPlainText(text);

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
