/*
 * Runs the three-step dialog that creates an access key: generate a pair, save the key file, then
 * queue the key message for the bank. Each step is a grid row of arrow, text, button and result
 * icon. Only the first button starts enabled, and a successful step disables its own button and
 * enables the next, so the steps run once and in order. The identifiers and both blocks stay in
 * members between steps. Each step runs through RunVrlCommand, so a thrown error shows in one box
 * and the step can be tried again.
 */
#include "webbank/ui/dg_Vrlkey.h"

#include "data/Settings.h"
#include "webbank/VrlKeyPair.h"
#include "webbank/ui/VrlCommand.h"
#include "widgets/FileDialog.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPixmap stdPixmap(const QWidget *widget, QStyle::StandardPixmap which)
{
    return widget->style()->standardIcon(which).pixmap(24, 24);
}

} // namespace

TdgVrlkey::TdgVrlkey(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dgVrlkey"));
    setWindowTitle(QStringLiteral("АКТИВАЦИЯ КЛЮЧЕЙ ДОСТУПА"));
    // No window buttons: the dialog is closed with "Выход".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_steps[0] =
        addStep(1,
                QStringLiteral("1) Создайте ключ доступа к подсистеме vireline. Этот ключ не будет "
                               "использоваться для подписи платежных документов, он может быть "
                               "использован только для доступа к подсистеме \"vireline\"."),
                "but2", QStringLiteral("генерация"));
    m_steps[1] = addStep(2, QStringLiteral("2) Сохраните созданный ключ доступа."), "but3",
                         QStringLiteral("сохранить"));
    m_steps[2] = addStep(
        3,
        QStringLiteral("3) Перешлите контрольную часть нового ключа доступа в банк. Нажмите "
                       "кнопку \"переслать\". Будет создано исходящее сообщение, которое надо "
                       "будет подписать и передать в банк по обычному каналу клиент-банка."),
        "but4", QStringLiteral("переслать"));
    // The columns are 0 arrow, 1 wrapped text (the only stretching column), 2 button and 3 result
    // icon.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(m_steps[i].pointer, i, 0);
        grid->addWidget(m_steps[i].text, i, 1);
        grid->addWidget(m_steps[i].button, i, 2);
        grid->addWidget(m_steps[i].result, i, 3);
    }
    m_note = new QLabel(QStringLiteral(
        "Сообщение в банк сформировано. Не забудьте провести стандартный сеанс связи с банком. "
        "Доступ включится автоматически после обработки банком вашего сообщения."));
    m_note->setObjectName(QStringLiteral("lNote"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: navy"));
    // Stays hidden until the key message has been queued in the last step.
    m_note->hide();
    layout->addWidget(m_note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *exit = new QPushButton(QStringLiteral("Выход"));
    exit->setObjectName(QStringLiteral("bExit"));
    // Exit only accepts the dialog; nothing generated or saved is undone.
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    connect(m_steps[0].button, &QPushButton::clicked, this, &TdgVrlkey::but2Click);
    connect(m_steps[1].button, &QPushButton::clicked, this, &TdgVrlkey::but3Click);
    connect(m_steps[2].button, &QPushButton::clicked, this, &TdgVrlkey::but4Click);
    moveTo(0);
    // The width is fixed at 640 and the height is what the layout asks for with the wrapped texts.
    resize(640, sizeHint().height());
}

TdgVrlkey::Step TdgVrlkey::addStep(int number, const QString &text, const char *buttonName,
                                   const QString &caption)
{
    Step step;
    step.pointer = new QLabel(this);
    step.pointer->setObjectName(QStringLiteral("imgStep%1").arg(number));
    step.pointer->setPixmap(stdPixmap(this, QStyle::SP_ArrowRight));
    step.pointer->setFixedWidth(28);
    step.result = new QLabel(this);
    step.result->setObjectName(QStringLiteral("imgResult%1").arg(number));
    step.result->setFixedWidth(28);
    step.text = new QLabel(text, this);
    step.text->setWordWrap(true);
    step.button = new QPushButton(caption, this);
    step.button->setObjectName(QString::fromLatin1(buttonName));
    // Only step 1 starts with its button enabled.
    step.button->setEnabled(number == 1);
    return step;
}

void TdgVrlkey::showResult(const Step &step, bool success)
{
    step.result->setPixmap(
        stdPixmap(this, success ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical));
    // The outcome is also kept as the dynamic property "success" on the icon label.
    step.result->setProperty("success", success);
}

void TdgVrlkey::moveTo(int current)
{
    // Shows the arrow of one row only; an index outside 0..2, such as -1, hides all of them.
    for (int i = 0; i < 3; ++i)
        m_steps[i].pointer->setVisible(i == current);
}

void TdgVrlkey::but2Click()
{
    RunVrlCommand(this, [this] {
        // Each generation gets a fresh uid and net. The old blocks are cleared so a failed run
        // keeps none from before.
        m_ids = NewKeyFields();
        m_privateBlock.clear();
        m_publicBlock.clear();
        try {
            GenerateSignatureKey();
        } catch (const AppError &) {
            showResult(m_steps[0], false);
            throw;
        }
        const KeyBlocks blocks = ExportKeyBlocks();
        m_privateBlock = blocks.privateBlock;
        m_publicBlock = blocks.publicBlock;
        // An export that gives empty blocks is shown as a failed step with no message, and the
        // next step stays locked.
        const bool ok = !m_privateBlock.isEmpty() && !m_publicBlock.isEmpty();
        showResult(m_steps[0], ok);
        if (!ok)
            return;
        moveTo(1);
        m_steps[0].button->setEnabled(false);
        m_steps[1].button->setEnabled(true);
    });
}

void TdgVrlkey::but3Click()
{
    RunVrlCommand(this, [this] {
        FileDialog dialog(this, QStringLiteral("Сохранение ключа доступа"));
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        // The warning goes under the file list, where it is read whole.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            auto *warning = new QLabel(QStringLiteral("Ключ записывается незашифрованным; "
                                                      "файл будет доступен только вам."),
                                       &dialog);
            warning->setObjectName(QStringLiteral("lKeyWarning"));
            warning->setWordWrap(true);
            grid->addWidget(warning, grid->rowCount(), 0, 1, grid->columnCount());
        }
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Ключ доступа (vrl_*.key)"));
        dialog.selectFile(KeyFileName(m_ids.uid));
        // Cancel leaves the step as it was, so it can be repeated.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = dialog.selectedFiles().first();
        // The file gets the client number, host and current time along with the uid and net made
        // in step 1. The path and uid go to the settings only after the file is written.
        SaveKeyFile(path, CurrentKeyFields(m_ids.uid, m_ids.net), m_privateBlock);
        SetSetting(QStringLiteral("vrl.filename"), path);
        SetSetting(QStringLiteral("vrl.uid"), m_ids.uid);
        moveTo(2);
        m_steps[1].button->setEnabled(false);
        m_steps[2].button->setEnabled(true);
        showResult(m_steps[1], true);
    });
}

void TdgVrlkey::but4Click()
{
    RunVrlCommand(this, [this] {
        // The fields are built again here, so the message carries the time of sending, not of
        // saving. If queueing throws, the step stays open.
        QueueKeyMessage(KeyMessage(CurrentKeyFields(m_ids.uid, m_ids.net), m_publicBlock));
        // After the last step no arrow is shown.
        moveTo(-1);
        m_steps[2].button->setEnabled(false);
        showResult(m_steps[2], true);
        m_note->show();
    });
}
