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
#include "app/ui/dg_Login.h"
#include "modules/ModuleTree.h"
#include "data/DataPool.h"
#include "data/ProgramConfig.h"
#include "data/Query.h"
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

const char16_t kNotAvailable[] = u"Команда пока недоступна в этой версии программы";
const char16_t kReconnectQuestion[] =
    u"Перед попыткой переопределить базу данных\rвсе текущие приложения будут закрыты.\r"
    u"Вы уверены, что хотите переприсоединиться к базе?";
const char16_t kDefaultBankSite[] = u"https://www.cbr.ru/";
constexpr QSize kToolbarIconSize(24, 24);

QAction *namedAction(QObject *owner, const char16_t *name, const QString &text,
                     const QString &hint = {})
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromUtf16(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

// The icon drawn on a canvas of the toolbar's icon size: a picture that
// comes smaller would lift its button's label above the others.
QIcon toolbarIcon(const QIcon &icon, const QSize &size)
{
    const QPixmap picture = icon.pixmap(size);
    if (picture.deviceIndependentSize().toSize() == size)
        return icon;
    QPixmap canvas(size * picture.devicePixelRatio());
    canvas.setDevicePixelRatio(picture.devicePixelRatio());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QSize drawn = picture.deviceIndependentSize().toSize();
    painter.drawPixmap(QPoint((size.width() - drawn.width()) / 2,
                              (size.height() - drawn.height()) / 2),
                       picture);
    painter.end();
    return QIcon(canvas); // the disabled look is made from it
}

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
    RemoveReplacedProgramOnStart();
    setObjectName(QStringLiteral("MainForm"));
    // A file left behind by a replacement of the program goes.
    QFile::remove(QCoreApplication::applicationFilePath() + QStringLiteral(".delete"));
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
    m_client->addWidget(m_background);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tbFix"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    // A tab bar always has a selected tab, so a click on the selected one
    // must switch too.
    const auto switchTab = [this](int index) {
        RunCommand(this, [this, index] { tabChanged(index); });
    };
    connect(m_tabs, &QTabBar::currentChanged, this, switchTab);
    connect(m_tabs, &QTabBar::tabBarClicked, this, switchTab);

    createStatusBars();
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
    connect(m_startMenu, &TApplicationMenu::closed, this,
            [this] { findChild<QAction *>(QStringLiteral("bMainMenu"))->setChecked(false); });
    connect(m_startMenu, &TApplicationMenu::openRequested, this,
            [this](int code, const QString &caption, const QString &parentCaption,
                   const QPixmap &icon) {
                RunCommand(this,
                           [&] { OpenModule(code, caption, parentCaption, false, true, icon); });
            });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &TMainForm::timerTick);
    m_timer->start();
    updateClock();
    resize(1024, 720);
}

TMainForm::~TMainForm()
{
    CloseModule();
    CloseFixedModules();
}

void TMainForm::createActions()
{
    // Flags of a command beyond its caption.
    enum : unsigned { Checkable = 1, Hidden = 2, Unavailable = 4, Disabled = 8 };
    constexpr int noIcon = -1;
    struct Command
    {
        const char16_t *name;
        QString caption;
        QString hint;
        QKeySequence shortcut;
        int icon;                  // the QStyle::StandardPixmap of its toolbar button
        std::function<void()> run; // empty: connected by the exchange commands or the toolbar
        unsigned flags = 0;
    };
    const auto openSite = [] {
        ShellOpen(
            GetSettingNonEmpty(QStringLiteral("bank.www"), QString::fromUtf16(kDefaultBankSite)));
    };
    const auto about = [this] { ShowAbout(); };
    const auto exitProgram = [this] { ExitWithConfirmation(); };
    const auto settings = [this] { ShowSettings(*this); };
    const auto directory = [this] { ViewDirectory(); };
    // One command a row.
    // clang-format off
    const Command commands[] = {
        {u"mMainMenu", QStringLiteral("Главное меню"), QStringLiteral("Главное меню"),
         QKeySequence(Qt::CTRL | Qt::Key_Down), noIcon,
         [this] {
             QAction *start = findChild<QAction *>(QStringLiteral("bMainMenu"));
             start->setChecked(!start->isChecked());
             m_startMenu->setVisible(start->isChecked());
             if (start->isChecked())
                 StartButtonToggled(true);
         }},
        {u"bMainMenu", QStringLiteral("Старт"), QStringLiteral("Главное меню"), {},
         QStyle::SP_ComputerIcon,
         [this] {
             StartButtonToggled(findChild<QAction *>(QStringLiteral("bMainMenu"))->isChecked());
         },
         Checkable},
        {u"mCloseModule", QStringLiteral("Закрыть модуль"), {}, {}, noIcon,
         [this] {
             if (!m_current)
                 return;
             if (m_current->Fixed)
                 ToggleFixModule();
             CloseModule();
             if (!m_fixed.empty())
                 tabChanged(0);
         }},
        {u"mFixupModule", QStringLiteral("Зафиксировать модуль"), {},
         QKeySequence(Qt::CTRL | Qt::Key_L), noIcon, [this] { ToggleFixModule(); }, Checkable},
        {u"mAccounts", QStringLiteral("Список лицевых счетов"), {}, {}, noIcon,
         [this] { OpenModule(1, GetSetting(QStringLiteral("Client.Name")), {}, true); }},
        {u"mSettings", QStringLiteral("Настройки"), {}, {}, noIcon, settings},
        {u"bSettings", QStringLiteral("Настройки"), QStringLiteral("Настройки"), {},
         QStyle::SP_FileDialogDetailedView, settings},
        {u"mUsers", QStringLiteral("Пользователи"), {}, {}, noIcon,
         [this] { OpenModule(91, QStringLiteral("Пользователи")); }},
        {u"mExecUpdate", QStringLiteral("Выполнить обновление"), {}, {}, noIcon,
         [this] { ExecUpdate(*this); }},
        {u"N10", QStringLiteral("Шаблоны сообщений"), {}, {}, noIcon,
         [this] { UpdateTemplatesDialog(this); }, Hidden},
        {u"mDBRename", QStringLiteral("Переименовать базу данных"), {}, {}, noIcon,
         [this] { RenameDatabase(); }},
        {u"mDBCompress", QStringLiteral("Сжать базу данных"), {}, {}, noIcon,
         [this] { CompressDatabase(); }},
        {u"mInit", QStringLiteral("Загрузить данные из файла инициализации"), {}, {}, noIcon,
         [this] { LoadInitialDataWithChoice(*this); }},
        {u"mLoadIni", QStringLiteral("Перезагрузить конфигурационный файл"), {}, {}, noIcon,
         [this] { ReloadConfigurationWithChoice(*this); }},
        {u"mReconfig", QStringLiteral("Реконфигурация"), {}, {}, noIcon,
         [this] { ReconfigureWithChoice(this); }},
        {u"mViewEd807", QStringLiteral("Просмотр справочника банков"), {}, {}, noIcon, directory},
        {u"mDownloadEd807", QStringLiteral("Скачать справочник банков с сайта ЦБ РФ и загрузить"),
         {}, {}, noIcon, [this] { DownloadDirectory(this); }},
        {u"mOpenEd807page",
         QStringLiteral("Перейти на сайт ЦБ РФ на страницу  получения справочника банков"), {}, {},
         noIcon, [] { OpenDirectoryPage(); }},
        {u"mReloadEd807", QStringLiteral("Загрузить справочник банков"), {}, {}, noIcon,
         [this] { ImportDirectoryWithChoice(this); }},
        {u"mSendmail", QStringLiteral("Отправить документы и сообщения в банк"), {}, {}, noIcon, {}},
        {u"mReceivemail", QStringLiteral("Принять документы и сообщения из бана"), {}, {}, noIcon,
         {}},
        {u"mSendAndReceivemail", QStringLiteral("Отправить и принять документы и сообщения"), {},
         QKeySequence(Qt::CTRL | Qt::Key_F12), noIcon, {}},
        {u"mParseOnly", QStringLiteral("Только обработка принятых"), {}, {}, noIcon, {}},
        {u"mPostStat", QStringLiteral("Статистика"), {}, QKeySequence(Qt::Key_F11), noIcon, {}},
        {u"mLoginasdifferentuser1", QStringLiteral("Сменить базу данных"), {}, {}, noIcon,
         [this] { Reconnect(); }},
        {u"mExit", QStringLiteral("Выход"), {}, QKeySequence(Qt::ALT | Qt::Key_X), noIcon,
         exitProgram},
        {u"mHelp", QStringLiteral("Справка"), {}, QKeySequence(Qt::Key_F1), noIcon,
         [this] { ShowHelp(this, m_current ? HelpTopicFor(m_current->objectName()) : QString()); }},
        {u"mUpdate", QStringLiteral("Обновление программы"), {}, {}, noIcon,
         [this] { WebUpdateCommand(*this); }},
        {u"mDownloadHash", QStringLiteral("Получить контрольный хеш-файл"), {}, {}, noIcon,
         [this] { DownloadHashCommand(*this); }, Hidden | Disabled},
        {u"mGoweb1", QStringLiteral("Перейти на web-сайт банка"), {}, {}, noIcon, openSite},
        {u"bWeb", QStringLiteral("Web-сайт банка"), QStringLiteral("Web-сайт банка"), {},
         QStyle::SP_DriveNetIcon, openSite},
        {u"mServerCheck", QStringLiteral("Проверка доступности сервера"), {}, {}, noIcon,
         [this] {
             TdgIe check(this);
             check.exec();
         }},
        {u"mAbout", QStringLiteral("О программе..."), {}, {}, noIcon, about},
        {u"bAbout", QStringLiteral("О программе..."), QStringLiteral("О программе..."), {},
         QStyle::SP_MessageBoxInformation, about},
        {u"bExit", QStringLiteral("Выход"), QStringLiteral("Выход"), {},
         QStyle::SP_DialogCloseButton, exitProgram},
        {u"bBNKSEEK", QStringLiteral("BNKSEEK"), QStringLiteral("Скачать и перезагрузить BNKSEEK"),
         {}, QStyle::SP_FileDialogContentsView, directory},
        {u"bDatabase", QStringLiteral("База данных"), QStringLiteral("Сменить базу данных"), {},
         QStyle::SP_DriveHDIcon, [this] { Reconnect(); }},
        {u"bSendAndReceive", QStringLiteral("Обмен"),
         QStringLiteral("Отправить и принять документы и сообщения"), {}, QStyle::SP_BrowserReload,
         {}},
        {u"bSend", QStringLiteral("Отправить"),
         QStringLiteral("Отправить документы и сообщения в банк"), {}, QStyle::SP_ArrowUp, {}},
        {u"bReceive", QStringLiteral("Принять"),
         QStringLiteral("Принять документы и сообщения из банка"), {}, QStyle::SP_ArrowDown, {}},
        {u"bStatement", QStringLiteral("Выписка"), QStringLiteral("Запрос выписки"), {},
         QStyle::SP_FileIcon, [this] { RequestStatement(0); }},
    };
    // clang-format on
    for (const Command &command : commands) {
        QAction *action = namedAction(this, command.name, command.caption, command.hint);
        action->setShortcut(command.shortcut);
        action->setCheckable(command.flags & Checkable);
        if (command.icon != noIcon)
            action->setIcon(toolbarIcon(
                style()->standardIcon(static_cast<QStyle::StandardPixmap>(command.icon)),
                kToolbarIconSize));
        if (command.flags & Hidden)
            action->setVisible(false);
        if (command.flags & Disabled)
            action->setEnabled(false);
        if (command.flags & Unavailable)
            markUnavailable(action);
        if (command.run)
            connect(action, &QAction::triggered, this,
                    [this, run = command.run] { RunCommand(this, run); });
    }
}

void TMainForm::ViewDirectory()
{
    // The module shows the directory there is, also when the download failed.
    DownloadDirectory(this);
    OpenModule(90, QStringLiteral("Справочник банков"), {}, true);
}

void TMainForm::markUnavailable(QAction *action)
{
    m_unavailable.insert(action);
    action->setEnabled(false);
    action->setToolTip(QString::fromUtf16(kNotAvailable));
    action->setStatusTip(QString::fromUtf16(kNotAvailable));
}

void TMainForm::setActionAllowed(QAction *action, bool allowed)
{
    if (action && !m_unavailable.contains(action))
        action->setEnabled(allowed);
}

void TMainForm::createMenus()
{
    auto act = [this](const char *name) {
        return findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    m_fileMenu->setObjectName(QStringLiteral("mFile"));
    m_fileMenu->setToolTipsVisible(true);
    for (const char *name : {"mMainMenu", "mCloseModule", "mFixupModule", "mAccounts", "mSettings"})
        m_fileMenu->addAction(act(name));
    mTools = m_fileMenu->addMenu(QStringLiteral("Специальные операции"));
    mTools->setObjectName(QStringLiteral("mTools"));
    mTools->setToolTipsVisible(true);
    for (const char *name : {"mUsers", "mExecUpdate", "N10", "mDBRename", "mDBCompress", "mInit",
                             "mLoadIni", "mReconfig"})
        mTools->addAction(act(name));
    mTools->addSeparator();
    for (const char *name : {"mViewEd807", "mDownloadEd807", "mOpenEd807page", "mReloadEd807"})
        mTools->addAction(act(name));
    m_fileMenu->addSeparator();
    for (const char *name :
         {"mSendmail", "mReceivemail", "mSendAndReceivemail", "mParseOnly", "mPostStat"})
        m_fileMenu->addAction(act(name));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("mLoginasdifferentuser1"));
    m_fileMenu->addAction(act("mExit"));

    m_helpMenu = menuBar()->addMenu(QStringLiteral("Справка"));
    m_helpMenu->setObjectName(QStringLiteral("mHelpMenu"));
    m_helpMenu->setToolTipsVisible(true);
    for (const char *name :
         {"mHelp", "mUpdate", "mDownloadHash", "mGoweb1", "mServerCheck", "mAbout"})
        m_helpMenu->addAction(act(name));

    pmDatabases = new QMenu(this);
    pmDatabases->setObjectName(QStringLiteral("pmDatabases"));
}

void TMainForm::createToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Система"));
    m_toolbar->setObjectName(QStringLiteral("SystemToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(kToolbarIconSize);
    // The buttons in their order; "|" is a separator.
    for (const char *name :
         {"bMainMenu", "bSettings", "bWeb", "bBNKSEEK", "bDatabase", "bSendAndReceive", "|",
          "bSend", "bReceive", "bStatement", "|", "bAbout", "|", "bExit"}) {
        if (qstrcmp(name, "|") == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction *action =
            findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        m_toolbar->addAction(action);
        if (qstrcmp(name, "bDatabase") == 0) {
            action->setMenu(pmDatabases);
            if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // Every button as tall as the tallest, so the labels stand on one line.
    const QList<QToolButton *> toolButtons = m_toolbar->findChildren<QToolButton *>();
    int height = 0;
    for (const QToolButton *button : toolButtons)
        height = qMax(height, button->sizeHint().height());
    for (QToolButton *button : toolButtons)
        button->setMinimumHeight(height);
}

void TMainForm::createStatusBars()
{
    m_sbSys = new QStatusBar(this);
    m_sbSys->setObjectName(QStringLiteral("sbSys"));
    m_sbSys->setSizeGripEnabled(false);
    m_records = pane(m_sbSys, u"ssRecords", QStringLiteral("Количество записей"));
    m_user = pane(m_sbSys, u"ssUser", QStringLiteral("База данных и пользователь"));
    m_user->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_user, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &at) { pmDatabases->popup(m_user->mapToGlobal(at)); });
    m_newMail = pane(m_sbSys, u"spNewmail", QStringLiteral("Новые сообщения"));
    m_clock = pane(m_sbSys, u"ssClock", QStringLiteral("Текущая дата"));
    m_sbSys->addWidget(m_records);
    m_sbSys->addWidget(m_user, 1);
    m_sbSys->addPermanentWidget(m_newMail);
    m_sbSys->addPermanentWidget(m_clock);

    m_sbMail = new QStatusBar(this);
    m_sbMail->setObjectName(QStringLiteral("sbMail"));
    ClickableLabel *outBox = pane(m_sbMail, u"spOutBox", QStringLiteral("На отправку"));
    outBox->onDoubleClick = [this] {
        RunCommand(this, [this] { OpenModule(20, QStringLiteral("Отправка")); });
    };
    m_outBox = outBox;
    m_outBoxIcon = new QLabel(m_sbMail);
    m_outBoxIcon->setObjectName(QStringLiteral("spOutBoxIcon"));
    m_outBoxIcon->setPixmap(
        QIcon::fromTheme(QStringLiteral("mail-outbox"),
                         QIcon::fromTheme(QStringLiteral("mail-send-receive"),
                                          style()->standardIcon(QStyle::SP_ArrowUp)))
            .pixmap(16, 16));
    m_outBoxIcon->setToolTip(outBox->toolTip());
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
        dock->hide();
    }
}

void TMainForm::timerTick()
{
    updateClock();
    // A count that cannot be read is reported once; the ticks after it stay
    // quiet until the count reads again.
    if (m_outBoxFailing) {
        try {
            UpdateOutBoxCount();
            m_outBoxFailing = false;
        } catch (const AppError &) {
        }
        return;
    }
    m_outBoxFailing = true; // the ticks while the box is open are quiet ones
    m_outBoxFailing = !RunCommand(
        this, [this] { UpdateOutBoxCount(); }, {}, {}, CommandCursor::Unchanged);
}

void TMainForm::updateClock()
{
    const QDate today = QDate::currentDate();
    m_clock->setText(QStringLiteral("%1 %2 %3")
                         .arg(today.day(), 2, 10, QLatin1Char('0'))
                         .arg(MonthGenitive(today))
                         .arg(today.year()));
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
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
    CloseModule();
    CloseFixedModules();
    event->accept();
}

void TMainForm::StartButtonToggled(bool down)
{
    QAction *start = findChild<QAction *>(QStringLiteral("bMainMenu"));
    if (m_startMenu->msecsSinceClosed() < 250) {
        // The click that closed the menu does not open it again.
        start->setChecked(false);
        return;
    }
    if (!down) {
        m_startMenu->hide();
        return;
    }
    QWidget *button = m_toolbar->widgetForAction(start);
    const QPoint below =
        button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint());
    const QSize screen = this->screen() ? this->screen()->size() : QSize();
    const QRect saved =
        LoadWindowPosition(m_startMenu->objectName(), m_startMenu->geometry(), screen);
    m_startMenu->setGeometry(QRect(below, saved.size()));
    if (m_current)
        m_startMenu->selectCode(m_current->ModuleCode);
    m_startMenu->show();
    start->setChecked(true);
}

void TMainForm::LoadSettingsPool()
{
    TData &dataModule = TData::instance();
    m_user->setText(dataModule.DatabasePath() + QStringLiteral(" (") +
                    dataModule.login().CurrentUser + QLatin1Char(')'));
    ::LoadSettingsPool();
    m_appCaption = QStringLiteral("TALIRON 750 - ") + PoolValue(QStringLiteral("client.name"));
    setWindowTitle(m_current ? m_appCaption + QStringLiteral(" - ") + m_current->caption()
                             : m_appCaption);
}

void TMainForm::ApplyUser()
{
    UnloadKey(); // a new login or database does not keep the internet-bank key
    LoadSettingsPool();
    fillDatabaseMenu();
    const LoginState &login = TData::instance().login();
    m_startMenu->setTree(BuildModuleTree(login.acPost),
                         [this](const QString &name) { return GalleryBitmap(name); });
    UpdateOutBoxCount();
    auto act = [this](const char *name) {
        return findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    setActionAllowed(act("mSettings"), login.acSettings);
    setActionAllowed(act("bSettings"), login.acSettings);
    mTools->setEnabled(login.acSettings);
    mTools->menuAction()->setVisible(login.acSettings);
    for (const char *name : {"mSendmail", "mReceivemail", "mSendAndReceivemail", "bSendAndReceive",
                             "bSend", "bReceive"})
        setActionAllowed(act(name), login.acPost);
    m_vpn->setText(GetSetting(QStringLiteral("vpn")).toUpper());
}

void TMainForm::fillDatabaseMenu()
{
    pmDatabases->clear();
    // A database on a server lists the files of the program's folder.
    const QString currentPath = TData::instance().DatabasePath();
    const QFileInfo current(DatabaseUrl::isConnectionString(currentPath)
                                ? ProgramFolder() + QStringLiteral("taliron.db")
                                : currentPath);
    const QStringList files =
        QDir(current.absolutePath())
            .entryList({QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QString caption = file;
        caption.chop(3);
        caption = caption.toUpper();
        QAction *item = pmDatabases->addAction(m_gallery.value(1), caption);
        // The file as it is spelt on disk; the menu shows its name upper-cased.
        const QString path = current.absoluteDir().filePath(file);
        connect(item, &QAction::triggered, this,
                [this, path] { RunCommand(this, [this, path] { SwitchDatabase(path); }); });
    }
    pmDatabases->addSeparator();
    QAction *server = pmDatabases->addAction(QStringLiteral("База данных на сервере..."));
    server->setObjectName(QStringLiteral("miServerDatabase"));
    connect(server, &QAction::triggered, this, [this, currentPath] {
        RunCommand(this, [this, currentPath] {
            SwitchToServerDatabase(DatabaseUrl::isConnectionString(currentPath)
                                       ? currentPath
                                       : QStringLiteral("postgresql://"));
        });
    });
}

void TMainForm::SwitchToServerDatabase(const QString &proposed)
{
    // The server is tried before the open database is closed: one that does
    // not answer is reported and the string asked for again.
    QString text = proposed;
    for (;;) {
        text = AskConnectionString(this, text);
        if (text.isEmpty())
            return;
        Database::Options options;
        options.askPassword = ServerPasswordPrompt(this);
        std::unique_ptr<Database> opened;
        try {
            opened = Database::open(text, options);
        } catch (const DbError &e) {
            ShowAccessError(this, text, e.message());
            continue;
        }
        SwitchDatabase(text, std::move(opened));
        return;
    }
}

void TMainForm::UpdateOutBoxCount()
{
    if (!TData::instance().Connected())
        return;
    const qint64 count = ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Outbox]"));
    m_outBox->setText(count ? QString::number(count) : QString());
    m_outBoxIcon->setVisible(count != 0);
}

int TMainForm::GalleryIndex(const QString &name)
{
    const QString upper = name.toUpper();
    const qsizetype known = m_galleryNames.indexOf(upper);
    if (known >= 0)
        return int(known);
    if (!TData::instance().Connected())
        return 0;
    const auto query =
        OpenQuery(QStringLiteral("SELECT [DATA] FROM [Gallery] WHERE [Name]=") + QuotedStr(upper));
    if (query->eof())
        return 0;
    QPixmap picture;
    picture.loadFromData(query->value(0).toByteArray());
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
    if (pathOrAddress.trimmed().isEmpty())
        return;
    QDesktopServices::openUrl(
        QUrl::fromUserInput(pathOrAddress, QDir::currentPath(), QUrl::AssumeLocalFile));
}

void TMainForm::AddLogLine(const QString &text)
{
    if (!m_twLog->isVisible())
        return;
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.remove(QLatin1Char('\n'));
    m_log->appendPlainText(line);
}

void TMainForm::hideCurrent()
{
    if (!m_current)
        return;
    if (m_current->Fixed) {
        unmergeMenus();
        m_current->panPlugin()->hide();
        m_current->Active = false;
        m_current = nullptr;
    } else {
        CloseModule();
    }
}

void TMainForm::OpenModule(int code, const QString &caption, const QString &parentNodeText,
                           bool readOnly, bool start, const QPixmap &icon)
{
    hideCurrent();
    std::unique_ptr<TCustomPlugin> created = CreateModule(code);
    if (!created)
        return;
    TCustomPlugin *module = created.get();
    m_modules.push_back(std::move(created));
    m_tabs->blockSignals(true);
    m_tabs->setCurrentIndex(-1);
    m_tabs->blockSignals(false);
    module->AccountID =
        parentNodeText.isEmpty() ? 0 : AccountIDByDesignation(parentNodeText.left(20));
    module->Ready = false;
    m_client->addWidget(module->panPlugin());
    module->ModuleCode = code;
    module->setCaption(caption);
    if (!icon.isNull())
        module->panPlugin()->setWindowIcon(icon);
    module->SetReadOnly(readOnly);
    module->Hosted = true;
    module->PrepareModule();
    module->LoadSettings();
    module->Ready = true;
    module->Active = true;
    m_current = module;
    module->UpdateCommands();
    m_client->setCurrentWidget(module->panPlugin());
    module->panPlugin()->show();
    mergeMenus(module);
    module->AfterShow();
    connect(module, &TCustomPlugin::titleChanged, this,
            [this, module](const QString &text) { SetModuleTitle(module, text); });
    connect(module, &TCustomPlugin::fixRequested, this, [this, module] {
        if (module == m_current)
            ToggleFixModule();
    });
    connect(module, &TCustomPlugin::recordCountChanged, this, [this, module](const QString &text) {
        if (module == m_current)
            m_records->setText(text);
    });
    // A module's requests are commands of the window.
    connect(module, &TCustomPlugin::refreshModulesRequested, this,
            [this] { RunCommand(this, [this] { RefreshModules(); }); });
    if (auto *requests = qobject_cast<TCustomDB1Plugin *>(module))
        connect(requests, &TCustomDB1Plugin::statementRequested, this, [this](qint64 accountId) {
            RunCommand(this, [this, accountId] { RequestStatement(accountId); });
        });
    setWindowTitle(m_appCaption + QStringLiteral(" - ") + module->caption());
    m_records->clear();
    if (start)
        module->StartModule();
}

void TMainForm::mergeMenus(TCustomPlugin *module)
{
    unmergeMenus();
    for (QMenu *menu : module->menus())
        m_moduleMenuActions.append(menuBar()->insertMenu(m_helpMenu->menuAction(), menu));
}

void TMainForm::unmergeMenus()
{
    for (QAction *action : std::as_const(m_moduleMenuActions))
        menuBar()->removeAction(action);
    m_moduleMenuActions.clear();
}

void TMainForm::CloseModule()
{
    if (m_current) {
        TCustomPlugin *module = m_current;
        module->Ready = false;
        module->Active = false;
        module->SaveSettings();
        module->panPlugin()->hide();
        unmergeMenus();
        if (auto *fix = findChild<QAction *>(QStringLiteral("mFixupModule")))
            fix->setChecked(false);
        if (module->Fixed)
            ToggleFixModule();
        m_tabs->blockSignals(true);
        m_tabs->setCurrentIndex(-1);
        m_tabs->blockSignals(false);
        m_current = nullptr;
        m_client->removeWidget(module->panPlugin());
        destroyModule(module);
    }
    m_client->setCurrentWidget(m_background);
    m_records->clear();
    setWindowTitle(m_appCaption);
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

QList<QAction *> TMainForm::commandActions(ShellCommand command)
{
    QStringList names;
    switch (command) {
    case ShellCommand::SendAndReceive:
        names = {QStringLiteral("mSendAndReceivemail"), QStringLiteral("bSendAndReceive")};
        break;
    case ShellCommand::Send:
        names = {QStringLiteral("mSendmail"), QStringLiteral("bSend")};
        break;
    case ShellCommand::Receive:
        names = {QStringLiteral("mReceivemail"), QStringLiteral("bReceive")};
        break;
    case ShellCommand::ParseOnly:
        names = {QStringLiteral("mParseOnly")};
        break;
    case ShellCommand::Statistics:
        names = {QStringLiteral("mPostStat")};
        break;
    }
    QList<QAction *> actions;
    for (const QString &name : std::as_const(names)) {
        auto *action = findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
        Q_ASSERT(action); // every command is made by createActions()
        if (action)
            actions.append(action);
    }
    return actions;
}

void TMainForm::destroyModule(TCustomPlugin *module)
{
    std::erase_if(m_modules, [module](const auto &owned) { return owned.get() == module; });
}

void TMainForm::CloseFixedModules()
{
    for (TCustomPlugin *module : std::as_const(m_fixed)) {
        module->Ready = false;
        module->Active = false;
        module->SaveSettings();
        if (module == m_current)
            m_current = nullptr;
        m_client->removeWidget(module->panPlugin());
        destroyModule(module);
    }
    m_fixed.clear();
    m_tabs->blockSignals(true);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabs->blockSignals(false);
}

void TMainForm::ToggleFixModule()
{
    if (!m_current)
        return;
    QAction *fix = findChild<QAction *>(QStringLiteral("mFixupModule"));
    m_tabs->blockSignals(true);
    m_current->Fixed = !m_current->Fixed;
    m_current->bFixup()->setChecked(m_current->Fixed);
    if (m_current->Fixed) {
        const int tab = m_tabs->addTab(m_current->caption());
        m_tabs->setCurrentIndex(tab);
        m_fixed.append(m_current);
        fix->setChecked(true);
    } else {
        const qsizetype index = m_fixed.indexOf(m_current);
        if (index >= 0) {
            m_tabs->removeTab(int(index));
            m_fixed.removeAt(index);
        }
        m_tabs->setCurrentIndex(-1);
        fix->setChecked(false);
    }
    m_tabs->blockSignals(false);
}

void TMainForm::tabChanged(int index)
{
    if (index < 0 || index >= m_fixed.size() || m_fixed[index] == m_current)
        return;
    hideCurrent();
    TCustomPlugin *module = m_fixed[index];
    m_current = module;
    module->Active = false;
    module->UpdateCommands();
    m_client->setCurrentWidget(module->panPlugin());
    module->panPlugin()->show();
    findChild<QAction *>(QStringLiteral("mFixupModule"))->setChecked(true);
    mergeMenus(module);
    module->AfterShow();
    module->Active = true;
    module->Ready = true;
    setWindowTitle(m_appCaption + QStringLiteral(" - ") + module->caption());
    m_tabs->blockSignals(true);
    m_tabs->setCurrentIndex(index);
    m_tabs->blockSignals(false);
    m_records->clear();
}

void TMainForm::SetModuleTitle(TCustomPlugin *module, const QString &text)
{
    module->setCaption(text);
    const qsizetype tab = m_fixed.indexOf(module);
    if (tab >= 0)
        m_tabs->setTabText(int(tab), text);
    if (module == m_current)
        setWindowTitle(m_appCaption + QStringLiteral(" - ") + text);
}

void TMainForm::RequestStatement(qint64 accountId)
{
    if (RequestStatementDialog(accountId, this))
        RefreshModules();
    UpdateOutBoxCount();
}

void TMainForm::RefreshModules()
{
    RefreshCurrentModule();
    for (TCustomPlugin *module : std::as_const(m_fixed)) {
        if (module != m_current)
            module->RefreshData();
    }
}

void TMainForm::RefreshCurrentModule()
{
    if (m_current)
        m_current->RefreshData();
}

bool TMainForm::askCloseAll(const QString &heading)
{
    return AskBoard(QString::fromUtf16(kReconnectQuestion), heading, 0, this);
}

void TMainForm::Reconnect()
{
    if (!askCloseAll(QStringLiteral("Переприсоединение к базе")))
        return;
    CloseModule();
    CloseFixedModules();
    if (Login(this, {}) != LoginResult::Accepted)
        HaltProcess();
    ApplyUser();
}

void TMainForm::SwitchDatabase(const QString &path, std::unique_ptr<Database> opened)
{
    CloseModule();
    CloseFixedModules();
    TData &dataModule = TData::instance();
    dataModule.CloseDatabase();
    RememberDatabase(path);
    try {
        if (opened) {
            dataModule.OpenDatabase(std::move(opened));
        } else {
            Database::Options options;
            options.askPassword = ServerPasswordPrompt(this);
            dataModule.OpenDatabase(path, options);
        }
    } catch (const DbError &) {
        if (Login(this, {}) != LoginResult::Accepted)
            HaltProcess();
        ApplyUser();
        RefreshModules();
        return;
    }
    bool ok = false;
    try {
        ok = dataModule.CheckUser(dataModule.login().CurrentUser,
                                  dataModule.login().CurrentPassword);
    } catch (const DbError &) {
        ok = false;
    }
    if (!ok) {
        ShowAccessError(this, path);
        HaltProcess();
    }
    ApplyUser();
    RefreshModules();
}

// The file commands of the database menu mean nothing for a database on a
// PostgreSQL server: its administrator keeps it. True when the user was told so.
bool TMainForm::refuseServerDatabase()
{
    if (!DatabaseUrl::isConnectionString(TData::instance().DatabasePath()))
        return false;
    QMessageBox::information(this, QStringLiteral("База данных на сервере"),
                             QStringLiteral("База данных находится на сервере PostgreSQL. "
                                            "Переименование и сжатие такой базы выполняет "
                                            "администратор сервера."));
    return true;
}

void TMainForm::RenameDatabase()
{
    if (refuseServerDatabase())
        return;
    if (!askCloseAll(QStringLiteral("Переприсоединение к базе")))
        return;
    const QString clientName = PoolValue(QStringLiteral("client.name"));
    CloseModule();
    CloseFixedModules();
    const QString oldPath = TData::instance().DatabasePath();
    const QString path = CloseAndRenameDatabase(clientName);
    if (path != oldPath)
        RememberDatabase(path);
    if (Login(this, {}) != LoginResult::Accepted)
        HaltProcess();
    ApplyUser();
}

void TMainForm::CompressDatabase()
{
    if (refuseServerDatabase())
        return;
    if (!askCloseAll(QStringLiteral("Переприсоединение к базе")))
        return;
    CloseModule();
    CloseFixedModules();
    try {
        CloseAndCompactDatabase();
    } catch (const DbError &e) {
        QMessageBox::critical(
            this, QStringLiteral("Сжатие базы данных"),
            ErrorBoxText(QStringLiteral("Не удалось сжать базу данных."), e.message()));
    }
    if (Login(this, {}) != LoginResult::Accepted)
        HaltProcess();
    ApplyUser();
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
    if (AskBoard(QStringLiteral("Вы действительно хотите выйти из TALIRON ?"),
                 QStringLiteral("Выход"), 0, this))
        close();
}
