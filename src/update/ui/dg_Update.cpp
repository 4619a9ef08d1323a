/*
 * Builds the confirmation dialog for one update script. It shows a warning icon and a bold
 * heading, the script's path in a selectable label, the description as plain text inside a group,
 * and the question. OK and Cancel are wired to accept and reject, so exec() returns Accepted only
 * for OK.
 */
#include "update/ui/dg_Update.h"

#include "widgets/dg_Tablo.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TdgUpdate::TdgUpdate(const QString &path, const QString &description, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgUpdate"));
    setWindowTitle(QStringLiteral("Обновление"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // The style's standard warning icon at 48 by 48 pixels.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    top->addWidget(picture, 0, Qt::AlignTop);
    auto *heading =
        new QLabel(BoardText(QStringLiteral("Внимание!\rОбновление базы данных")), this);
    heading->setObjectName(QStringLiteral("lbHeading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    // The heading is 1.3 times the label's default point size.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    top->addWidget(heading, 1);
    layout->addLayout(top);

    m_txtFilename = new QLabel(path, this);
    m_txtFilename->setObjectName(QStringLiteral("txtFilename"));
    m_txtFilename->setStyleSheet(QStringLiteral("color: navy;"));
    // Selectable so the user can copy the path.
    m_txtFilename->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_txtFilename->setWordWrap(true);
    layout->addWidget(m_txtFilename);

    auto *group = new QGroupBox(QStringLiteral("Обновление"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_txtSertificate = new QLabel(BoardText(description), group);
    m_txtSertificate->setObjectName(QStringLiteral("txtSertificate"));
    // Plain text, so markup inside a description is shown literally rather than rendered.
    m_txtSertificate->setTextFormat(Qt::PlainText);
    m_txtSertificate->setWordWrap(true);
    QFont heavy = m_txtSertificate->font();
    heavy.setWeight(QFont::Black);
    m_txtSertificate->setFont(heavy);
    groupLayout->addWidget(m_txtSertificate);
    // Stretch factor 1: the description group takes any extra height.
    layout->addWidget(group, 1);

    auto *question = new QLabel(QStringLiteral("Выполнить обновление ?"), this);
    question->setObjectName(QStringLiteral("lbQuestion"));
    layout->addWidget(question);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 320);
}
