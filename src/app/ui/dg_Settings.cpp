/*
 * Shows and saves the program settings on four tabs. Most fields are made through boundEdit and
 * boundBox, which record each widget with its settings key in m_texts or m_flags. load() fills
 * every recorded field, and SaveSettings() writes them all back in a single DbTransaction. A few
 * fields are read and written by name: client type, netpass, the delay, the address and the 1C
 * folder. The pages must be built before load() runs, because load() only walks the lists the
 * builders filled. The server buttons save the settings before running the VPN commands.
 */
#include "app/ui/dg_Settings.h"
#include "app/ui/HelpWindow.h"

#include "data/Database.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/ui/DocControls.h"
#include "exchange/Connectivity.h"
#include "widgets/CommandRunner.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Настройки");

// These edits are in neither binding list, so what they show is never saved.
QLineEdit *readOnlyEdit(QWidget *parent, const char16_t *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromUtf16(name));
    edit->setReadOnly(true);
    return edit;
}

// The stretch below the group box keeps it at the top of the page. The caller gives the box its
// own layout.
QGroupBox *panel(QWidget *page, const QString &title)
{
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(title, page);
    layout->addWidget(box);
    layout->addStretch(1);
    return box;
}

} // namespace

TdgSettings::TdgSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgSettings"));
    setWindowTitle(kCaption);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcSettings"));
    m_pages->addTab(createGeneralPage(), QStringLiteral("Общая информация"));
    m_pages->addTab(createServerPage(), QStringLiteral("Сервер"));
    m_pages->addTab(createOtherPage(), QStringLiteral("Разное"));
    m_pages->addTab(create1cPage(), QStringLiteral("1c"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("bOK"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("bCancel"));
    cancel->setText(QStringLiteral("Отмена"));
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("bHelp"));
    help->setText(QStringLiteral("Справка"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TdgSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(this); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    // This has to come last, after every page builder has registered its fields.
    load();
}

QLineEdit *TdgSettings::boundEdit(const char16_t *name, const QString &key)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromUtf16(name));
    // Registering the edit here is what makes load() fill it and SaveSettings() store it under the
    // key.
    m_texts.append({edit, key});
    return edit;
}

QCheckBox *TdgSettings::boundBox(const char16_t *name, const QString &text, const QString &key,
                                 bool defaultValue)
{
    auto *box = new QCheckBox(text, this);
    box->setObjectName(QString::fromUtf16(name));
    // The default only matters when load() finds no stored value for the key.
    m_flags.append({box, key, defaultValue});
    return box;
}

QWidget *TdgSettings::createGeneralPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto *form = new QFormLayout(page);
    QLineEdit *name = boundEdit(u"edName", QStringLiteral("client.name"));
    QFont heavy = name->font();
    heavy.setBold(true);
    name->setFont(heavy);
    form->addRow(QStringLiteral("Наименование клиента"), name);
    auto *codes = new QHBoxLayout;
    // Elements of a braced list are created left to right, so the three edits are registered in
    // the order INN, KPP, number.
    for (const auto &[label, edit] :
         {std::pair{QStringLiteral("ИНН"), boundEdit(u"edINN", QStringLiteral("client.inn"))},
          std::pair{QStringLiteral("КПП"), boundEdit(u"edKPP", QStringLiteral("client.kpp"))},
          std::pair{QStringLiteral("номер"),
                    boundEdit(u"edNUM", QStringLiteral("client.number"))}}) {
        codes->addWidget(new QLabel(label, page));
        codes->addWidget(edit, 1);
    }
    form->addRow(codes);
    // The client's INN turns maroon with the expected check digits while they disagree.
    if (auto *inn = findChild<QLineEdit *>(QStringLiteral("edINN")))
        connect(inn, &QLineEdit::textChanged, inn, [inn] { ShowInnCheckState(inn); });
    auto *kind = new QHBoxLayout;
    kind->addWidget(boundBox(u"cbResident", QStringLiteral("Резидент"),
                             QStringLiteral("client.resident"), true));
    // The item order is stored as client.type: 0 for a legal entity, 1 for ИП and 2 for an
    // individual. load() clamps the stored value into that range.
    m_type = new QComboBox(page);
    m_type->setObjectName(QStringLiteral("cbType"));
    m_type->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon),
                    QStringLiteral("Юридическое лицо"));
    m_type->addItem(style()->standardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("ИП"));
    m_type->addItem(style()->standardIcon(QStyle::SP_DialogYesButton),
                    QStringLiteral("Физическое лицо"));
    kind->addWidget(m_type, 1);
    form->addRow(kind);

    form->addRow(QStringLiteral("netuid"), boundEdit(u"eNetuid", QStringLiteral("netuid")));
    // The password is not a bound edit, so SaveSettings() stores it only when its text differs
    // from the stored form.
    m_netpass = new QLineEdit(page);
    m_netpass->setObjectName(QStringLiteral("eNetpass"));
    m_netpass->setEchoMode(QLineEdit::Password);
    auto *show = new QToolButton(page);
    show->setObjectName(QStringLiteral("bShowNetpass"));
    show->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    show->setToolTip(QStringLiteral("Показать пароль, пока кнопка нажата"));
    // The password is shown only while the button is held down, and released puts the mask back.
    connect(show, &QToolButton::pressed, m_netpass,
            [this] { m_netpass->setEchoMode(QLineEdit::Normal); });
    connect(show, &QToolButton::released, m_netpass,
            [this] { m_netpass->setEchoMode(QLineEdit::Password); });
    auto *password = new QHBoxLayout;
    password->addWidget(m_netpass, 1);
    password->addWidget(show);
    form->addRow(QStringLiteral("netpass"), password);

    form->addRow(QStringLiteral("Наименование банка"),
                 boundEdit(u"edBankName", QStringLiteral("bank.name")));
    // The full name sits on a row with an empty label under the short bank name.
    form->addRow(QString(), boundEdit(u"edBankFullName", QStringLiteral("bank.fullname")));
    form->addRow(QStringLiteral("БИК банка"), boundEdit(u"edBankBIC", QStringLiteral("bank.bic")));
    form->addRow(QStringLiteral("Корр.счет банка"),
                 boundEdit(u"edBankCA", QStringLiteral("bank.cab")));
    return page;
}

QWidget *TdgSettings::createServerPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsServer"));
    QGroupBox *box = panel(page, QStringLiteral("Настройка VPN"));
    box->setObjectName(QStringLiteral("panVpn"));
    auto *layout = new QVBoxLayout(box);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("профиль"),
                 readOnlyEdit(box, u"eConfig", GetSetting(QStringLiteral("taliron.config"))));
    form->addRow(QStringLiteral("тип VPN"), readOnlyEdit(box, u"eVpn", VpnType()));
    form->addRow(QStringLiteral("сервер"), readOnlyEdit(box, u"eServer", BankServerHost()));
    layout->addLayout(form);
    layout->addWidget(boundBox(u"cbVpn", QStringLiteral("Использовать команды соединения чрез vpn"),
                               QStringLiteral("vpn.use"), true));
    layout->addWidget(boundBox(u"cbUsePing",
                               QStringLiteral("Использовать Ping для ожидания соединения Openvpn"),
                               QStringLiteral("vpn.useping"), true));
    auto *delay = new QHBoxLayout;
    delay->addWidget(boundBox(
        u"cbUseDelay",
        QStringLiteral("Использовать задержку после  выполнения команды соединения OpenVpn"),
        QStringLiteral("vpn.usedelay"), true));
    // This is a plain edit with no validator. SaveSettings() converts its text through
    // SafeStrToInt, with 0 as the fallback.
    m_delay = new QLineEdit(box);
    m_delay->setObjectName(QStringLiteral("neDelay"));
    m_delay->setMaximumWidth(80);
    delay->addWidget(m_delay);
    delay->addWidget(new QLabel(QStringLiteral("msec"), box));
    delay->addStretch(1);
    layout->addLayout(delay);

    auto *buttons = new QHBoxLayout;
    auto button = [box, buttons](const char16_t *name, const QString &text) {
        auto *b = new QPushButton(text, box);
        b->setObjectName(QString::fromUtf16(name));
        buttons->addWidget(b);
        return b;
    };
    // The settings are saved before the command runs, so they stay stored even if the dialog is
    // cancelled later.
    connect(button(u"bVpn", QStringLiteral("подключение")), &QPushButton::clicked, this,
            [this] { saveAndRun(&VpnConnect); });
    connect(button(u"bOff", QStringLiteral("отключение")), &QPushButton::clicked, this,
            [this] { saveAndRun(&VpnDisconnect); });
    // Pinging the server does not save anything first.
    connect(button(u"bGo", QStringLiteral("ping сервера")), &QPushButton::clicked, this,
            &TdgSettings::pingServer);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

QWidget *TdgSettings::createOtherPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOther"));
    QGroupBox *box = panel(page, QStringLiteral("Доп.информация о клиенте"));
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("Телефон"),
                 boundEdit(u"edPhoneNumber", QStringLiteral("client.phone")));
    form->addRow(QStringLiteral("Факс"), boundEdit(u"edFaxNumber", QStringLiteral("client.fax")));
    // Country and city are asked for and never kept.
    auto *country = new QLineEdit(box);
    country->setObjectName(QStringLiteral("edCountry"));
    form->addRow(QStringLiteral("Страна"), country);
    auto *city = new QLineEdit(box);
    city->setObjectName(QStringLiteral("edCity"));
    form->addRow(QStringLiteral("Город"), city);
    // The address is a multi-line field, so it is loaded and saved by name, not through the
    // binding lists.
    m_address = new QPlainTextEdit(box);
    m_address->setObjectName(QStringLiteral("memAddress"));
    m_address->setMaximumHeight(80);
    form->addRow(QStringLiteral("Адрес"), m_address);
    form->addRow(QStringLiteral("Код ОКПО"), boundEdit(u"edOKPO", QStringLiteral("client.okpo")));
    form->addRow(QStringLiteral("Код ОКАТО"),
                 boundEdit(u"edOKATO", QStringLiteral("client.okato")));
    return page;
}

QWidget *TdgSettings::create1cPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ts1c"));
    QGroupBox *box = panel(page, QStringLiteral("Импорт файлов 1с"));
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(QStringLiteral("Путь к файлам 1с по умолчанию"), box));
    auto *row = new QHBoxLayout;
    // This is a label, not an edit: the only way to change it is the folder chooser, which stores
    // the folder at once.
    m_importDir = new QLabel(box);
    m_importDir->setObjectName(QStringLiteral("txtImport1cDir"));
    m_importDir->setFrameShape(QFrame::StyledPanel);
    m_importDir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_importDir, 1);
    auto *choose = new QToolButton(box);
    choose->setObjectName(QStringLiteral("bImport1cDir"));
    choose->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    choose->setToolTip(QStringLiteral("Изменить путь к BNKSEEK"));
    connect(choose, &QToolButton::clicked, this, &TdgSettings::chooseImportFolder);
    row->addWidget(choose);
    layout->addLayout(row);
    layout->addWidget(boundBox(u"cb1cDeleteAfrerImport",
                               QStringLiteral("Автоматически удалять файлы после импорта"),
                               QStringLiteral("1C.DELETEALTERIMPORT"), false));
    return page;
}

void TdgSettings::load()
{
    for (const TextBinding &binding : std::as_const(m_texts))
        binding.edit->setText(GetSetting(binding.key));
    for (const FlagBinding &binding : std::as_const(m_flags))
        binding.box->setChecked(GetSettingBool(binding.key, binding.defaultValue));
    // The stored type is clamped into 0..2. For example, a stored 5 shows as item 2 and -1 shows
    // as item 0.
    m_type->setCurrentIndex(qBound(0, GetSettingInt(QStringLiteral("client.type"), 0), 2));
    // The stored form is kept so that SaveSettings() can tell whether the user changed the
    // password.
    m_storedNetpass = GetSetting(QStringLiteral("netpass"));
    m_netpass->setText(m_storedNetpass);
    // When vpn.delaymsec has never been stored, the delay shows 2000.
    m_delay->setText(QString::number(GetSettingInt(QStringLiteral("vpn.delaymsec"), 2000)));
    m_address->setPlainText(GetSetting(QStringLiteral("client.address")));
    m_importDir->setText(GetSetting(QStringLiteral("1C.DEFAULTIMPORTDIR")));
}

void TdgSettings::SaveSettings()
{
    // Every write below belongs to this one transaction. An exception before commit() means the
    // commit is skipped.
    DbTransaction transaction;
    for (const TextBinding &binding : std::as_const(m_texts))
        SetSetting(binding.key, binding.edit->text());
    for (const FlagBinding &binding : std::as_const(m_flags))
        SetSettingBool(binding.key, binding.box->isChecked());
    SetSettingInt(QStringLiteral("client.type"), m_type->currentIndex());
    // An unchanged password keeps the form it was stored in (the bank's
    // scrambled one); only a password the user typed is stored anew.
    if (m_netpass->text() != m_storedNetpass) {
        SetSetting(QStringLiteral("netpass"), m_netpass->text());
        m_storedNetpass = m_netpass->text();
    }
    // The text is trimmed before conversion, so " 500 " is stored as 500.
    SetSettingInt(QStringLiteral("vpn.delaymsec"), SafeStrToInt(m_delay->text().trimmed(), 0));
    SetSetting(QStringLiteral("client.address"), m_address->toPlainText());
    transaction.commit();
}

// The folder is stored straight away, without waiting for OK. The label changes only after the
// write, so a failed write leaves the old folder shown.
void TdgSettings::SetImportFolder(const QString &folder)
{
    SetSetting(QStringLiteral("1C.DEFAULTIMPORTDIR"), folder);
    m_importDir->setText(folder);
}

void TdgSettings::chooseImportFolder()
{
    const QString folder = FileDialog::existingFolder(
        this, QStringLiteral("Каталог с импортируемыми файлами 1с"), m_importDir->text());
    // An empty result from the folder chooser means it was cancelled, so nothing changes.
    if (folder.isEmpty())
        return;
    RunCommand(
        this, [&] { SetImportFolder(QDir::toNativeSeparators(folder)); },
        QStringLiteral("Каталог не сохранен."), kCaption);
}

void TdgSettings::accept()
{
    // The dialog closes only if the settings were saved; otherwise it stays open with the user's
    // entries.
    if (RunCommand(this, [this] { SaveSettings(); }, QStringLiteral("Настройки не сохранены."),
                   kCaption))
        QDialog::accept();
}

// When saving fails, the command is not run at all. The command gets an empty failure text and
// only the caption.
void TdgSettings::saveAndRun(void (*command)())
{
    if (!RunCommand(this, [this] { SaveSettings(); }, QStringLiteral("Настройки не сохранены."),
                    kCaption))
        return;
    RunCommand(this, command, {}, kCaption);
}

void TdgSettings::pingServer()
{
    RunCommand(
        this,
        [this] {
            // When no host is set, the user is told so and no ping is sent.
            const QString host = BankServerAddress().host;
            if (host.isEmpty()) {
                QMessageBox::information(this, kCaption, QStringLiteral("Адрес сервера не задан."));
                return;
            }
            const bool answered = PingHost(host);
            QMessageBox::information(this, kCaption,
                                     answered ? QStringLiteral("Сервер %1 отвечает.").arg(host)
                                              : QStringLiteral("Сервер %1 не отвечает.").arg(host));
        },
        {}, kCaption);
}
