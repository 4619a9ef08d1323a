#include "documents/ui/DocControls.h"

#include "data/DbError.h"
#include "documents/PaymentOrder.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

QLineEdit *MakeLineEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QPlainTextEdit *MakeMemo(QWidget *parent, const char *name, int lines, bool readOnly)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 10);
    return edit;
}

void LimitLength(QPlainTextEdit *memo, int max)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, max] {
        const QString text = memo->toPlainText();
        if (text.size() <= max)
            return;
        const QSignalBlocker block(memo);
        memo->setPlainText(text.left(max));
        memo->moveCursor(QTextCursor::End);
    });
}

void SetTextColor(QWidget *edit, const QColor &color)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
}

void ShowDbErrorBox(QWidget *parent, const DbError &error)
{
    QMessageBox::critical(parent, QStringLiteral("Ошибка"),
                          QStringLiteral("Ошибка при работе с базой данных.\n\nПодробности: ") +
                              error.message());
}

void ShowAccountKeyHint(QWidget *parent, const QString &account, const QString &bic)
{
    try {
        QString hint = AccountKeyHint(account, bic);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ключ"),
                        hint.replace(QLatin1Char('\r'), QLatin1Char('\n')), QMessageBox::Ok,
                        parent);
        box.setObjectName(QStringLiteral("AccountKeyHint"));
        box.exec();
    } catch (const DbError &e) {
        ShowDbErrorBox(parent, e);
    }
}
