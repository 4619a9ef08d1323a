/*
 * Builds and runs the main window. The constructor creates the actions, menus and toolbar, a
 * stacked client area with a background page, a bottom tab bar, two status bars and three dock
 * windows, then hands the parts ModuleHost needs to it; the module methods here forward to that
 * host. ApplyUser reloads whatever depends on the login and the database: the settings pool, the
 * database menu, the start menu tree, the outgoing count and which actions are allowed. It runs on
 * the first show and after each login. A five-second timer keeps the clock and outgoing count
 * current, and a return to the program after at least a second away refreshes the current module
 * in place.
 */
#include "app/ui/Main.h"
#include "app/HelpGuide.h"
#include "app/ui/HelpWindow.h"
#include "data/DatabaseUrl.h"
#include "exchange/ui/ExchangeCommands.h"

#include "app/DatabaseFiles.h"
#include "app/MainData.h"
#include "widgets/ClickableLabel.h"
#include "app/ui/ConfigCommands.h"
#include "app/ui/MainMenu.h"
#include "app/ui/ModuleHost.h"
#include "app/ui/dg_Login.h"
#include "modules/ModuleTree.h"
#include "data/DataPool.h"
#include "data/DbError.h"
#include "data/ProgramConfig.h"
#include "exchange/MailboxActions.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "directory/ui/DirectoryCommands.h"
#include "widgets/CommandRunner.h"
#include "exchange/ui/UpdateTemplatesDialog.h"
#include "exchange/ui/dg_Ie.h"
#include "exchange/ui/dg_StmtRequest.h"
#include "widgets/dg_Tablo.h"
#include "modules/ui/CustDBPlug.h"
#include "modules/ui/CustPlug.h"
#include "update/ui/UpdateCommands.h"
#include "webbank/VrlKey.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each status pane is a ClickableLabel named after name, with hint as its tooltip and at least 60
// pixels wide.
ClickableLabel *pane(QWidget *parent, const char16_t *name, const QString &hint = {})
{
    auto *label = new ClickableLabel(parent);
    label->setObjectName(QString::fromUtf16(name));
    label->setToolTip(hint);
    label->setMinimumWidth(60);
    return label;
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    // A file left behind by a replacement of the program goes.
    RemoveReplacedProgramOnStart();
    setObjectName(QStringLiteral("MainForm"));
    // Names and pictures are parallel lists, kept in step by GalleryIndex. Index 0, "EMPTY", is
    // the null picture given for any unknown name, and index 1 is the drive icon the database menu
    // uses.
    m_galleryNames = {QStringLiteral("EMPTY"), QStringLiteral("DATABASE")};
    m_gallery = {QPixmap(), style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(16, 16)};

    createActions();
    createMenus();
    createToolbar();

    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("panBackground"));
    m_background->setAutoFillBackground(true);
    m_background->setStyleSheet(
        QStringLiteral("#panBackground { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 #dfe6ee, stop:1 #b9c6d4); }"));
    m_client = new QStackedWidget(this);
    m_client->setObjectName(QStringLiteral("panClient"));
    // The background is the stack's first page, so it is the one showing until another page is
    // added.
    m_client->addWidget(m_background);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tbFix"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    // A tab bar always has a selected tab, so a click on the selected one
    // must switch too.
    const auto switchTab = [this](int index) {
        RunCommand(this, [this, index] { m_host->ShowTab(index); });
    };
    connect(m_tabs, &QTabBar::currentChanged, this, switchTab);
    connect(m_tabs, &QTabBar::tabBarClicked, this, switchTab);

    // The status bars must exist here: the frame takes m_records, and the window's bottom bar
    // below stacks m_sbSys and m_sbMail.
    createStatusBars();
    ModuleHost::Frame frame;
    frame.window = this;
    frame.client = m_client;
    frame.background = m_background;
    frame.tabs = m_tabs;
    frame.helpMenu = m_helpMenu;
    frame.records = m_records;
    // Looked up by name among the window's direct children, so createActions must already have
    // run; the host gets null when no such action exists.
    frame.fixAction = findChild<QAction *>(QStringLiteral("mFixupModule"), Qt::FindDirectChildrenOnly);
    m_host = std::make_unique<ModuleHost>(frame);
    // The host calls back here when a module asks for an account statement.
    m_host->onStatementRequested = [this](qint64 accountId) { RequestStatement(accountId); };
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_client, 1);
    layout->addWidget(m_tabs);
    setCentralWidget(central);
    // The status bars run the whole width of the window, below the tool
    // windows, which would otherwise cover their right-hand panes.
    auto *bottom = new QStatusBar(this);
    bottom->setObjectName(QStringLiteral("sbBottom"));
    bottom->setSizeGripEnabled(false);
    bottom->setContentsMargins(0, 0, 0, 0);
    // Both bars are stacked in one widget with stretch 1 inside the window's own status bar, so
    // together they fill its width.
    auto *bars = new QWidget(bottom);
    auto *barsLayout = new QVBoxLayout(bars);
    barsLayout->setContentsMargins(0, 0, 0, 0);
    barsLayout->setSpacing(0);
    barsLayout->addWidget(m_sbSys);
    barsLayout->addWidget(m_sbMail);
    bottom->addPermanentWidget(bars, 1);
    setStatusBar(bottom);
    createToolWindows();
    ConnectExchangeCommands(*this);

    m_startMenu = new TApplicationMenu(this);
    // Closing the start menu unchecks its toolbar button, however the menu was closed.
    connect(m_startMenu, &TApplicationMenu::closed, this,
            [this] { findChild<QAction *>(QStringLiteral("bMainMenu"))->setChecked(false); });
    connect(m_startMenu, &TApplicationMenu::openRequested, this,
            [this](int code, const QString &caption, const QString &parentCaption,
                   const QPixmap &icon) {
                RunCommand(this,
                           [&] { OpenModule(code, caption, parentCaption, false, true, icon); });
            });

    // Other workstations write to a shared database meanwhile: coming back
    // from another program reads the list again. A moment away is not a
    // return: a question box of our own (the platform may report it as the
    // program leaving the front) must not reload the list under the command
    // that asked it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    // Only the first non-active state starts the clock, so several state changes
                    // while away keep the earliest time.
                    if (!m_awaySince.isValid())
                        m_awaySince.start();
                    return;
                }
                // Away 300 ms, as when a question box opens, gives no refresh; away 5 seconds
                // refreshes the current module.
                const bool returned = m_awaySince.isValid() && m_awaySince.elapsed() >= 1000;
                m_awaySince.invalidate();
                if (returned)
                    refreshOnReturn();
            });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Every 5000 ms, timerTick updates the clock and the outgoing count.
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &TMainForm::timerTick);
    m_timer->start();
    // Set now, so the clock pane is not blank until the first tick.
    updateClock();
    resize(1024, 720);
}

TMainForm::~TMainForm()
{
    // Modules are closed while the host and the panes they use still exist.
    CloseModule();
    CloseFixedModules();
}

void TMainForm::ViewDirectory()
{
    // The module shows the directory there is, also when the download failed.
    DownloadDirectory(this);
    OpenModule(90, QStringLiteral("Справочник банков"), {}, true);
}

void TMainForm::createStatusBars()
{
    m_sbSys = new QStatusBar(this);
    m_sbSys->setObjectName(QStringLiteral("sbSys"));
    m_sbSys->setSizeGripEnabled(false);
    // A right-click on the user pane pops up the database menu at the cursor.
    m_records = pane(m_sbSys, u"ssRecords", QStringLiteral("Количество записей"));
    m_user = pane(m_sbSys, u"ssUser", QStringLiteral("База данных и пользователь"));
    m_user->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_user, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &at) { pmDatabases->popup(m_user->mapToGlobal(at)); });
    m_newMail = pane(m_sbSys, u"spNewmail", QStringLiteral("Новые сообщения"));
    m_clock = pane(m_sbSys, u"ssClock", QStringLiteral("Текущая дата"));
    m_sbSys->addWidget(m_records);
    // The user pane takes the spare width; the permanent panes stay at the right edge.
    m_sbSys->addWidget(m_user, 1);
    m_sbSys->addPermanentWidget(m_newMail);
    m_sbSys->addPermanentWidget(m_clock);

    m_sbMail = new QStatusBar(this);
    m_sbMail->setObjectName(QStringLiteral("sbMail"));
    ClickableLabel *outBox = pane(m_sbMail, u"spOutBox", QStringLiteral("На отправку"));
    // A double click on the outgoing count opens module 20.
    outBox->onDoubleClick = [this] {
        RunCommand(this, [this] { OpenModule(20, QStringLiteral("Отправка")); });
    };
    m_outBox = outBox;
    m_outBoxIcon = new QLabel(m_sbMail);
    m_outBoxIcon->setObjectName(QStringLiteral("spOutBoxIcon"));
    // The icon falls back from the theme's "mail-outbox" to "mail-send-receive", then to the
    // style's up arrow.
    m_outBoxIcon->setPixmap(
        QIcon::fromTheme(QStringLiteral("mail-outbox"),
                         QIcon::fromTheme(QStringLiteral("mail-send-receive"),
                                          style()->standardIcon(QStyle::SP_ArrowUp)))
            .pixmap(16, 16));
    m_outBoxIcon->setToolTip(outBox->toolTip());
    // Hidden until UpdateOutBoxCount finds something to send.
    m_outBoxIcon->hide();
    m_postStatus = pane(m_sbMail, u"spPostStatus");
    m_vpn = pane(m_sbMail, u"spVpn");
    m_dialup = pane(m_sbMail, u"ssDialup");
    m_progress = new QProgressBar(m_sbMail);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    m_sbMail->addWidget(m_outBoxIcon);
    m_sbMail->addWidget(m_outBox);
    m_sbMail->addWidget(m_postStatus, 1);
    m_sbMail->addPermanentWidget(m_vpn);
    m_sbMail->addPermanentWidget(m_dialup);
    m_sbMail->addPermanentWidget(m_progress);
}

void TMainForm::createToolWindows()
{
    m_twPost = new QDockWidget(QStringLiteral("Статистика"), this);
    m_twPost->setObjectName(QStringLiteral("twPost"));
    m_postList = new QTreeWidget(m_twPost);
    m_postList->setObjectName(QStringLiteral("lvPost"));
    m_postList->setHeaderLabels({QStringLiteral("Сообщение"), QStringLiteral("##")});
    m_postList->setRootIsDecorated(false);
    m_postList->header()->setStretchLastSection(false);
    m_postList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_twPost->setWidget(m_postList);

    m_twLog = new QDockWidget(QStringLiteral("Протокол"), this);
    m_twLog->setObjectName(QStringLiteral("twLog"));
    m_log = new QPlainTextEdit(m_twLog);
    m_log->setObjectName(QStringLiteral("LogMemo"));
    m_log->setReadOnly(true);
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_twLog->setWidget(m_log);

    m_twMail = new QDockWidget(QStringLiteral("Сообщения"), this);
    m_twMail->setObjectName(QStringLiteral("twMail"));
    auto *notice = new QWidget(m_twMail);
    auto *noticeLayout = new QVBoxLayout(notice);
    auto *text = new QLabel(QStringLiteral("ПОСТУПИЛИ ВАЖНЫЕ СООБЩЕНИЯ"), notice);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    text->setStyleSheet(QStringLiteral("color: maroon;"));
    m_viewMail = new QPushButton(QStringLiteral("просмотреть"), notice);
    m_viewMail->setObjectName(QStringLiteral("bViewMail"));
    noticeLayout->addWidget(text);
    noticeLayout->addWidget(m_viewMail);
    m_twMail->setWidget(notice);

    for (QDockWidget *dock : {m_twPost, m_twLog, m_twMail}) {
        addDockWidget(Qt::RightDockWidgetArea, dock);
        // Every dock starts hidden in the right dock area.
        dock->hide();
    }
}

void TMainForm::timerTick()
{
    updateClock();
    // A count that cannot be read is reported once; the ticks after it stay
    // quiet until the count reads again.
    if (m_outBoxFailing) {
        // On the quiet path, errors are swallowed and no box is shown; the flag clears only once
        // the count reads again.
        try {
            UpdateOutBoxCount();
            m_outBoxFailing = false;
        } catch (const AppError &) {
        }
        return;
    }
    m_outBoxFailing = true; // the ticks while the box is open are quiet ones
    // The flag ends up as the negation of RunCommand's result, so after a failure the following
    // ticks take the quiet path.
    m_outBoxFailing = !RunCommand(
        this, [this] { UpdateOutBoxCount(); }, {}, {}, CommandCursor::Unchanged);
}

void TMainForm::refreshOnReturn()
{
    TCustomPlugin *current = m_host->current();
    // Nothing is refreshed when no module is open, the database is not connected, or a modal
    // dialog is up.
    if (!current || !TData::instance().Connected() || QApplication::activeModalWidget())
        return;
    try {
        current->RefreshInPlace();
    } catch (const DbConnectionError &e) {
        m_records->setText(e.sentence());
    } catch (const AppError &e) {
        m_records->setText(e.message());
    }
}

void TMainForm::updateClock()
{
    const QDate today = QDate::currentDate();
    // The day is zero-padded to two digits, so day 5 gives "05", followed by MonthGenitive's month
    // word and the year.
    m_clock->setText(QStringLiteral("%1 %2 %3")
                         .arg(today.day(), 2, 10, QLatin1Char('0'))
                         .arg(MonthGenitive(today))
                         .arg(today.year()));
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Maximising and the first ApplyUser happen on the first show only; later shows, such as after
    // a restore, skip them.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    setWindowState(windowState() | Qt::WindowMaximized);
    // The offer to load the bank's configuration file into an installation
    // without accounts follows the first show (OfferConfigurationOnStart).
    ApplyUser();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Every module is closed before the window accepts closing.
    CloseModule();
    CloseFixedModules();
    event->accept();
}

void TMainForm::StartButtonToggled(bool down)
{
    QAction *start = findChild<QAction *>(QStringLiteral("bMainMenu"));
    // The click that closed the menu also toggles the button; within 250 ms that click is undone
    // instead of reopening the menu.
    if (m_startMenu->msecsSinceClosed() < 250) {
        // The click that closed the menu does not open it again.
        start->setChecked(false);
        return;
    }
    if (!down) {
        m_startMenu->hide();
        return;
    }
    // widgetForAction may return null, and then the menu opens at the window's top-left corner.
    QWidget *button = m_toolbar->widgetForAction(start);
    const QPoint below =
        button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint());
    const QSize screen = this->screen() ? this->screen()->size() : QSize();
    // Only the saved size is used; the menu always opens below the button.
    const QRect saved =
        LoadWindowPosition(m_startMenu->objectName(), m_startMenu->geometry(), screen);
    m_startMenu->setGeometry(QRect(below, saved.size()));
    // The current module's code is selected in the tree when a module is open.
    if (CurrentModule())
        m_startMenu->selectCode(CurrentModule()->ModuleCode);
    m_startMenu->show();
    start->setChecked(true);
}

void TMainForm::LoadSettingsPool()
{
    TData &dataModule = TData::instance();
    // The user pane reads "path (user)".
    m_user->setText(dataModule.DatabasePath() + QStringLiteral(" (") +
                    dataModule.login().CurrentUser + QLatin1Char(')'));
    ::LoadSettingsPool();
    // Built after the pool is loaded, since it reads client.name from it.
    m_host->setAppCaption(QStringLiteral("TALIRON 750 - ") +
                          PoolValue(QStringLiteral("client.name")));
}

void TMainForm::ApplyUser()
{
    UnloadKey(); // a new login or database does not keep the internet-bank key
    LoadSettingsPool();
    fillDatabaseMenu();
    const LoginState &login = TData::instance().login();
    // Which modules appear depends on acPost; the callback finds the tree's pictures through the
    // gallery.
    m_startMenu->setTree(BuildModuleTree(login.acPost),
                         [this](const QString &name) { return GalleryBitmap(name); });
    UpdateOutBoxCount();
    // Finds an action by name among direct children; the result is null when none has that name.
    auto act = [this](const char *name) {
        return findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    setActionAllowed(act("mSettings"), login.acSettings);
    setActionAllowed(act("bSettings"), login.acSettings);
    // Without the settings right, the tools menu is both disabled and hidden.
    mTools->setEnabled(login.acSettings);
    mTools->menuAction()->setVisible(login.acSettings);
    // The six send and receive actions follow the mail right.
    for (const char *name : {"mSendmail", "mReceivemail", "mSendAndReceivemail", "bSendAndReceive",
                             "bSend", "bReceive"})
        setActionAllowed(act(name), login.acPost);
    m_vpn->setText(GetSetting(QStringLiteral("vpn")).toUpper());
}

void TMainForm::UpdateOutBoxCount()
{
    // When not connected, the pane keeps its last text.
    if (!TData::instance().Connected())
        return;
    const qint64 count = OutBoxCount();
    // A count of zero leaves the pane empty and hides the icon.
    m_outBox->setText(count ? QString::number(count) : QString());
    m_outBoxIcon->setVisible(count != 0);
}

int TMainForm::GalleryIndex(const QString &name)
{
    // Names are matched upper-cased, so "database" finds the built-in index 1 without a database
    // read.
    const QString upper = name.toUpper();
    const qsizetype known = m_galleryNames.indexOf(upper);
    if (known >= 0)
        return int(known);
    // A miss while disconnected, or with no stored picture, gives 0 and caches nothing, so the
    // name is asked for again next time.
    if (!TData::instance().Connected())
        return 0;
    const QByteArray stored = GalleryPicture(upper);
    if (stored.isEmpty())
        return 0;
    QPixmap picture;
    // The picture is cached under its name whether or not loadFromData succeeds.
    picture.loadFromData(stored);
    m_gallery.append(picture);
    m_galleryNames.append(upper);
    return int(m_galleryNames.size() - 1);
}

QPixmap TMainForm::GalleryBitmap(const QString &name)
{
    return m_gallery.value(GalleryIndex(name));
}

void TMainForm::ShellOpen(const QString &pathOrAddress)
{
    // Blank input is ignored. A relative path such as "docs/a.pdf" is taken as a file under the
    // current directory.
    if (pathOrAddress.trimmed().isEmpty())
        return;
    QDesktopServices::openUrl(
        QUrl::fromUserInput(pathOrAddress, QDir::currentPath(), QUrl::AssumeLocalFile));
}

void TMainForm::AddLogLine(const QString &text)
{
    // Lines arriving while the log dock is hidden are dropped, not kept for later.
    if (!m_twLog->isVisible())
        return;
    QString line = text;
    // Each entry stays on one log line: "a\r\nb" becomes "a b".
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.remove(QLatin1Char('\n'));
    m_log->appendPlainText(line);
}

void TMainForm::OpenModule(int code, const QString &caption, const QString &parentNodeText,
                           bool readOnly, bool start, const QPixmap &icon)
{
    m_host->OpenModule(code, caption, parentNodeText, readOnly, start, icon);
}

void TMainForm::CloseModule()
{
    m_host->CloseModule();
}

void TMainForm::CloseFixedModules()
{
    m_host->CloseFixedModules();
}

void TMainForm::ToggleFixModule()
{
    m_host->ToggleFixModule();
}

TCustomPlugin *TMainForm::CurrentModule() const
{
    return m_host->current();
}

const QList<TCustomPlugin *> &TMainForm::FixedModules() const
{
    return m_host->fixed();
}

bool TMainForm::HasOpenModules() const
{
    // True when a current module is open or any fixed module remains.
    return m_host->current() || !m_host->fixed().isEmpty();
}

QString TMainForm::AppCaption() const
{
    return m_host->appCaption();
}

void TMainForm::CloseAllModules()
{
    CloseModule();
    CloseFixedModules();
}

ShellPanes TMainForm::panes()
{
    ShellPanes panes;
    panes.mailBar = m_sbMail;
    panes.newMail = m_newMail;
    panes.postStatus = m_postStatus;
    panes.clock = m_clock;
    panes.progress = m_progress;
    panes.statistics = m_twPost;
    panes.statisticsList = m_postList;
    panes.mail = m_twMail;
    panes.viewMail = m_viewMail;
    return panes;
}

void TMainForm::RequestStatement(qint64 accountId)
{
    // Modules are refreshed only when the dialog returns true; the outgoing count is updated
    // either way.
    if (RequestStatementDialog(accountId, this))
        RefreshModules();
    UpdateOutBoxCount();
}

void TMainForm::RefreshModules()
{
    m_host->RefreshModules();
}

void TMainForm::RefreshCurrentModule()
{
    m_host->RefreshCurrentModule();
}

void TMainForm::ShowAbout()
{
    QDialog about(this);
    about.setObjectName(QStringLiteral("AboutBox"));
    about.setWindowTitle(QStringLiteral("About..."));
    auto *layout = new QVBoxLayout(&about);
    auto *title = new QLabel(QStringLiteral("TALIRON 750\nРабочее место клиента банка"), &about);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto *build = new QLabel(QStringLiteral("Build:") + ProgramVersionText(), &about);
    build->setObjectName(QStringLiteral("lBuild"));
    build->setAlignment(Qt::AlignCenter);
    auto *ip = new QLabel(ipaddress, &about);
    ip->setObjectName(QStringLiteral("lIpAddress"));
    // The address label is created but stays hidden.
    ip->hide();
    auto *buttons = new QDialogButtonBox(&about);
    QPushButton *close =
        buttons->addButton(QStringLiteral("закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("bClose"));
    connect(buttons, &QDialogButtonBox::rejected, &about, &QDialog::reject);
    layout->addWidget(title);
    layout->addWidget(build);
    layout->addWidget(ip);
    layout->addWidget(buttons);
    about.exec();
}

void TMainForm::ExitWithConfirmation()
{
    // close() leads to closeEvent, which closes every module before the window goes.
    if (AskBoard(QStringLiteral("Вы действительно хотите выйти из TALIRON ?"),
                 QStringLiteral("Выход"), 0, this))
        close();
}
