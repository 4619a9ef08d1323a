/*
 * Builds the internet-bank module with three tabs: connecting, the accounts page and the
 * statement. The last two are shown only after a version has been received. Every action runs
 * through RunVrlCommand, so errors appear in one box. Pages come from VirelineConnection::call and
 * are shown in VrlPageView, which follows no links and loads no resources. Statements are fetched
 * for the chosen account and the two dates, then shown in a text viewer or saved through a file
 * dialog. PrepareModule refills the accounts, drops the connection and returns to the first tab.
 */
#include "webbank/ui/pi_Vireline.h"

#include "data/Settings.h"
#include "exchange/Connectivity.h"
#include "widgets/DateField.h"
#include "print/ui/dg_Text.h"
#include "webbank/ui/VrlCommand.h"
#include "webbank/ui/dg_Vrlkey.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

VrlPageView::VrlPageView(QWidget *parent) : QTextBrowser(parent)
{
    // Links in the bank's page are not followed, inside or outside the program.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QVariant VrlPageView::loadResource(int, const QUrl &)
{
    // The bank's HTML may name pictures or style sheets anywhere; none is read.
    return {};
}

namespace {

QAction *toolAction(QToolBar *bar, const char *name, QStyle::StandardPixmap icon,
                    const QString &hint)
{
    QAction *action = bar->addAction(bar->style()->standardIcon(icon), hint);
    action->setObjectName(QString::fromLatin1(name));
    // The hints use CR as the line break. The tooltip turns each CR into LF so it shows on several
    // lines, while the action text keeps the hint as given.
    action->setToolTip(QString(hint).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    return action;
}

} // namespace

TpiVireline::TpiVireline()
{
    setObjectName(QStringLiteral("TpiVireline"));
    m_panel->setWindowTitle(QStringLiteral("VIRELINE 602"));
    m_pages = new QTabWidget(m_panel);
    m_pages->setObjectName(QStringLiteral("pgScreen"));
    m_panel->layout()->addWidget(m_pages);
    // The tab order 0, 1, 2 gives the indices mRefreshClick switches on; hiding a tab does not
    // change them.
    m_tabs[0] = buildConnectTab();
    m_tabs[1] = buildAccountsTab();
    m_tabs[2] = buildStatementTab();
    m_pages->addTab(m_tabs[0], QStringLiteral("подключение к vireline"));
    m_pages->addTab(m_tabs[1], QStringLiteral("информация по счетам"));
    m_pages->addTab(m_tabs[2], QStringLiteral("выписка"));

    QMenu *operations = addModuleMenu(QStringLiteral("Операции"));
    operations->setObjectName(QStringLiteral("mOperations"));
    QAction *refresh = operations->addAction(QStringLiteral("Обновить текущую страницу"));
    refresh->setObjectName(QStringLiteral("mRefresh"));
    refresh->setShortcut(Qt::Key_F5);
    // The shortcut works while the module's panel is shown, menu merged or not.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_panel->addAction(refresh);
    connect(refresh, &QAction::triggered, this, &TpiVireline::mRefreshClick);
    // Only the VPN is brought up again; the connection's proxy and version are kept.
    QAction *vpn = operations->addAction(QStringLiteral("Возобновить соединение с сервером"));
    vpn->setObjectName(QStringLiteral("N3"));
    connect(vpn, &QAction::triggered, this, &TpiVireline::N3Click);
}

QWidget *TpiVireline::buildConnectTab()
{
    auto *tab = new QWidget(m_panel);
    tab->setObjectName(QStringLiteral("tab0"));
    auto *layout = new QVBoxLayout(tab);
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(tab->style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(picture);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // Each button is connected to its slot and placed between the two stretches, so the row stays
    // centred.
    const auto button = [&](const char *name, const QString &text, void (TpiVireline::*slot)()) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(140);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    // Enter on the tab presses start.
    button("bConnect", QStringLiteral("старт"), &TpiVireline::bConnectClick)->setDefault(true);
    button("bOpenKey", QStringLiteral("выбор ключа"), &TpiVireline::bOpenKeyClick);
    button("bNewKey", QStringLiteral("генерация ключа"), &TpiVireline::bNewKeyClick);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return tab;
}

QWidget *TpiVireline::buildAccountsTab()
{
    auto *tab = new QWidget(m_panel);
    tab->setObjectName(QStringLiteral("tab1"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(tab);
    layout->addWidget(bar);
    connect(
        toolAction(bar, "bRefresh1", QStyle::SP_BrowserReload, QStringLiteral("Обновить страницу")),
        &QAction::triggered, this, &TpiVireline::LoadAccountsPage);
    m_browser1 = new VrlPageView(tab);
    m_browser1->setObjectName(QStringLiteral("WebBrowser1"));
    connect(toolAction(bar, "bPrint1", QStyle::SP_FileDialogDetailedView, QStringLiteral("Печать")),
            &QAction::triggered, this, [this] { PrintPage(m_browser1); });
    layout->addWidget(m_browser1);
    return tab;
}

QWidget *TpiVireline::buildStatementTab()
{
    auto *tab = new QWidget(m_panel);
    tab->setObjectName(QStringLiteral("tab2"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(tab);
    layout->addWidget(bar);
    m_account = new QComboBox;
    m_account->setObjectName(QStringLiteral("cbAcc"));
    QFont heavy = m_account->font();
    heavy.setBold(true);
    m_account->setFont(heavy);
    m_account->setMinimumContentsLength(22);
    bar->addWidget(m_account);
    const auto dateEdit = [&](const char *name, const QString &hint) {
        // Both dates start at today, so the first request covers a single day.
        auto *edit = new TDateField(QDate::currentDate());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setToolTip(hint);
        bar->addWidget(edit);
        return edit;
    };
    m_date1 = dateEdit("calDate1", QStringLiteral("Дата начала периода"));
    m_date2 = dateEdit("calDate2", QStringLiteral("Дата конца периода"));
    connect(
        toolAction(bar, "dxButton1", QStyle::SP_BrowserReload, QStringLiteral("Обновить страницу")),
        &QAction::triggered, this, &TpiVireline::LoadStatementPage);
    connect(toolAction(bar, "bStmtPeserver", QStyle::SP_FileIcon,
                       QStringLiteral("Получить выписку по лицевому счету\rв текстовом формате "
                                      "Taliron")),
            &QAction::triggered, this, &TpiVireline::bStmtPeserverClick);
    connect(toolAction(bar, "bStmtXls", QStyle::SP_FileDialogListView,
                       QStringLiteral("Получить выписку по лицевому счету\rв формате "
                                      "xml\rдля Microsoft Excel")),
            &QAction::triggered, this, &TpiVireline::bStmtXlsClick);
    connect(toolAction(bar, "bStmt1c", QStyle::SP_DialogSaveButton,
                       QStringLiteral("Получить выписку по лицевому счету\rв текстовом формате "
                                      "для \"1с\"")),
            &QAction::triggered, this, &TpiVireline::bStmt1cClick);
    m_browser2 = new VrlPageView(tab);
    m_browser2->setObjectName(QStringLiteral("WebBrowser2"));
    connect(toolAction(bar, "bPrint2", QStyle::SP_FileDialogDetailedView, QStringLiteral("Печать")),
            &QAction::triggered, this, [this] { PrintPage(m_browser2); });
    layout->addWidget(m_browser2);
    return tab;
}

void TpiVireline::PrepareModule()
{
    // The accounts are read inside a command so a database error is shown. The combo is cleared
    // first and stays empty in that case.
    RunVrlCommand(m_panel, [this] {
        m_account->clear();
        m_account->addItems(VirelineAccounts());
        // The first account is chosen, or none when the list is empty.
        m_account->setCurrentIndex(m_account->count() > 0 ? 0 : -1);
    });
    // A fresh connection drops the proxy and the version, so connected() is false until start
    // succeeds again.
    m_connection = VirelineConnection();
    m_pages->setTabVisible(1, false);
    m_pages->setTabVisible(2, false);
    m_pages->setTabVisible(0, true);
    m_pages->setCurrentIndex(0);
}

QString TpiVireline::chooseKeyFile(const QString &preset)
{
    FileDialog dialog(m_panel, QStringLiteral("Выбор ключа доступа"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("vireline key (vrl_*.key)"));
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    // Cancel returns an empty path and leaves the setting as it was. A chosen file is stored as
    // vrl.filename at once, before it is loaded.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    SetSetting(QStringLiteral("vrl.filename"), path);
    return path;
}

void TpiVireline::bConnectClick()
{
    RunVrlCommand(m_panel, [this] {
        // A key is looked for only when none is loaded: the stored path is used if it names a
        // file, otherwise the user picks one starting from it.
        if (!VirelineKey().loaded()) {
            QString path = GetSetting(QStringLiteral("vrl.filename"));
            if (!QFileInfo(path).isFile())
                path = chooseKeyFile(path);
            if (QFileInfo(path).isFile())
                LoadKey(path);
        }
        if (!VirelineKey().loaded())
            return;
        m_connection.Connect();
        // Without a version the tabs stay as they are, and start can be pressed again.
        if (!m_connection.connected())
            return;
        m_pages->setTabVisible(0, false);
        m_pages->setTabVisible(1, true);
        m_pages->setTabVisible(2, true);
        m_pages->setCurrentIndex(1);
    });
    // The page is loaded through its own command after this one ends, so a failed page load shows
    // its own error while the tabs stay switched.
    if (m_connection.connected() && m_pages->currentIndex() == 1)
        LoadAccountsPage();
}

void TpiVireline::bOpenKeyClick()
{
    RunVrlCommand(m_panel, [this] {
        const QString path = chooseKeyFile(GetSetting(QStringLiteral("vrl.filename")));
        // If the choice is cancelled, the stored path is loaded again; a path that is not a file
        // loads nothing.
        const QString current = path.isEmpty() ? GetSetting(QStringLiteral("vrl.filename")) : path;
        if (QFileInfo(current).isFile())
            LoadKey(current);
    });
}

void TpiVireline::bNewKeyClick()
{
    RunVrlCommand(m_panel, [this] {
        // The dialog is modal and loads no key. The saved file's path goes to vrl.filename, so
        // start loads it when no key is loaded yet.
        TdgVrlkey dialog(m_panel);
        dialog.exec();
    });
}

void TpiVireline::LoadAccountsPage()
{
    RunVrlCommand(m_panel,
                  [this] { m_browser1->setHtml(m_connection.call(VrlOperation::AccountsPage)); });
}

void TpiVireline::LoadStatementPage()
{
    RunVrlCommand(m_panel, [this] {
        m_browser2->setHtml(m_connection.call(VrlOperation::StatementPage, statementRequest()));
    });
}

void TpiVireline::mRefreshClick()
{
    // Index -1, when there is no tab, does nothing.
    switch (m_pages->currentIndex()) {
    case 0:
        bConnectClick();
        break;
    case 1:
        LoadAccountsPage();
        break;
    case 2:
        LoadStatementPage();
        break;
    default:
        break;
    }
}

void TpiVireline::N3Click()
{
    RunVrlCommand(m_panel, [] { VpnConnect(); });
}

QString TpiVireline::statementRequest() const
{
    return StatementRequestXml(m_account->currentText(), m_date1->date(), m_date2->date());
}

QString TpiVireline::fetchStatement(VrlOperation operation)
{
    QString text;
    // After an error box the text stays empty, so callers treat an empty text as nothing to show
    // or save.
    RunVrlCommand(m_panel, [&] { text = m_connection.call(operation, statementRequest()); });
    return text;
}

void TpiVireline::saveStatement(const QString &text, const QString &fileName, const QString &filter,
                                const QString &suffix, const QString &folder)
{
    // Also returns on an empty answer from the bank, with no message.
    if (text.isEmpty())
        return;
    FileDialog dialog(m_panel, QStringLiteral("Сохранение выписки"), folder, filter);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // The fetched text is written only after a path is accepted; a write error is shown by the
    // command.
    RunVrlCommand(m_panel, [&] { SaveStatementFile(path, text); });
}

void TpiVireline::bStmtPeserverClick()
{
    const QString text = fetchStatement(VrlOperation::TextStatement);
    if (!text.isEmpty())
        ShowTextViewer(text, m_panel);
}

void TpiVireline::bStmtXlsClick()
{
    // No start folder is given here, unlike for the 1C statement.
    saveStatement(fetchStatement(VrlOperation::XlsStatement),
                  XlsStatementFileName(m_account->currentText(), m_date1->date(), m_date2->date()),
                  QStringLiteral("Файлы Excel (*.xls);;Все файлы (*.*)"), QStringLiteral("xls"), {});
}

void TpiVireline::bStmt1cClick()
{
    QString folder;
    // If reading the setting fails, the folder stays empty and the save still goes ahead.
    RunVrlCommand(m_panel, [&] { folder = GetSetting(QStringLiteral("1C.DEFAULTEXPORTDIR")); });
    saveStatement(fetchStatement(VrlOperation::OneCStatement),
                  OneCStatementFileName(m_account->currentText()),
                  QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"), QStringLiteral("txt"),
                  folder);
}

void TpiVireline::PrintPage(VrlPageView *browser)
{
    // Printed without a page header or footer; errors of printing are not
    // reported, as the page was already shown.
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, m_panel);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // The preview asks for pages whenever it repaints, and each time the browser's whole document
    // is printed onto its printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [browser](QPrinter *target) { browser->document()->print(target); });
    preview.exec();
}
