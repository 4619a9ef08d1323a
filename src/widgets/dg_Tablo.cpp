/*
 * Builds the modal message board: an icon and a caption chosen by level, a bold heading over a
 * wrapped text, and a button box with OK and, for questions, Cancel. ShowBoard and AskBoard each
 * build one on the stack, fall back to the active window as parent, and report whether the dialog
 * was accepted. BoardText normalizes line breaks before either label shows them. OkCancelButtons
 * gives other dialogs the same named and wired pair of buttons.
 */
#include "widgets/dg_Tablo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Levels outside 0 to 3 get a null icon, which the constructor checks so the picture label stays
// empty.
QIcon levelIcon(int level)
{
    QStyle *style = QApplication::style();
    switch (level) {
    case 0:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 2:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 3:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return QIcon();
    }
}

QWidget *boardParent(QWidget *parent)
{
    // With no parent given, the board goes over whichever window is active; when no window is
    // active this is still null.
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

QString BoardText(const QString &text)
{
    QString shown = text;
    // CRLF must be replaced before a lone CR, or "a\r\nb" would become "a\n\nb" with an extra
    // blank line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString TdgTablo::captionForLevel(int level)
{
    switch (level) {
    case 0:
        return QStringLiteral(":o)");
    case 1:
        return QStringLiteral("MESSAGE");
    case 2:
        return QStringLiteral("WARNING");
    case 3:
        return QStringLiteral("STOP");
    default:
        return QString();
    }
}

TdgTablo::TdgTablo(const QString &text, const QString &heading, int level, bool withCancel,
                   QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TdgTablo"));
    setWindowTitle(captionForLevel(level));

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image"));
    m_picture->setFixedSize(40, 40);
    const QIcon icon = levelIcon(level);
    if (!icon.isNull())
        m_picture->setPixmap(icon.pixmap(40, 40));

    m_heading = new QLabel(BoardText(heading), this);
    m_heading->setObjectName(QStringLiteral("lHeader"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);

    m_text = new QLabel(BoardText(text), this);
    m_text->setObjectName(QStringLiteral("lText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // OK is the default button, so Enter accepts the board.
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("bOK"));
    ok->setDefault(true);
    if (withCancel) {
        QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName(QStringLiteral("bCancel"));
        cancel->setText(QStringLiteral("Отмена"));
    }
    // The box emits accepted for OK and rejected for Cancel, and these map to the dialog's result
    // codes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_heading);
    texts->addWidget(m_text);
    auto *top = new QHBoxLayout;
    top->addWidget(m_picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it; the 320-pixel minimum on the text sets its narrowest width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ShowBoard(const QString &text, const QString &heading, int level, QWidget *parent)
{
    TdgTablo board(text, heading, level, false, boardParent(parent));
    // Escape rejects the dialog, so the result is true only for OK.
    return board.exec() == QDialog::Accepted;
}

bool AskBoard(const QString &text, const QString &heading, int level, QWidget *parent)
{
    TdgTablo board(text, heading, level, true, boardParent(parent));
    return board.exec() == QDialog::Accepted;
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bOK"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("bCancel"));
    cancel->setText(QStringLiteral("Отмена"));
    // accept() is virtual: a dialog's own check runs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
