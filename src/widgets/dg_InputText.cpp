/*
 * Shows a text in a fixed-width editor inside an OK/Cancel dialog. InputText lets the user edit it
 * and writes it back only when the dialog is accepted. ShowText turns the same dialog into a
 * read-only notice whose one remaining button closes it.
 */
#include "widgets/dg_InputText.h"
#include "widgets/dg_Tablo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdgInputText::TdgInputText(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgInputText"));
    setWindowTitle(QStringLiteral("***"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QDialogButtonBox *buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
    resize(560, 380);
}

void TdgInputText::setText(const QString &text)
{
    m_memo->setPlainText(text);
}

QString TdgInputText::text() const
{
    return m_memo->toPlainText();
}

void TdgInputText::setNoticeMode()
{
    m_ok->hide();
    m_memo->setReadOnly(true);
    // The rename relies on the button from OkCancelButtons being named bCancel; without that name
    // the button keeps its text.
    if (auto *cancel = findChild<QPushButton *>(QStringLiteral("bCancel")))
        cancel->setText(QStringLiteral("Закрыть"));
}

bool InputText(QString &text, const QString &caption, QWidget *parent)
{
    // With no parent given, the dialog takes the active window, if any, as its parent.
    TdgInputText dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setText(text);
    // On cancel the caller's text is left as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.text();
    return true;
}

void ShowText(const QString &text, const QString &caption, QWidget *parent)
{
    TdgInputText dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setText(text);
    dialog.setNoticeMode();
    dialog.exec();
}
