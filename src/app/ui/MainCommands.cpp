// The main window's commands: the one table of its actions (menu items and
// toolbar buttons, named as the user knows them), the menus and the toolbar
// they sit in, and the exchange commands as MainShell hands them out.
#include "app/ui/Main.h"

#include "app/HelpGuide.h"
#include "app/ui/ConfigCommands.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/MainMenu.h"
#include "app/ui/ModuleHost.h"
#include "data/Settings.h"
#include "directory/ui/DirectoryCommands.h"
#include "exchange/ui/UpdateTemplatesDialog.h"
#include "exchange/ui/dg_Ie.h"
#include "modules/ui/CustPlug.h"
#include "update/ui/UpdateCommands.h"
#include "widgets/CommandRunner.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// Shown as both the tooltip and the status tip of an action that markUnavailable disables,
// replacing any hint its Command row carried.
const char16_t kNotAvailable[] = u"Команда пока недоступна в этой версии программы";
// The fallback openSite passes to GetSettingNonEmpty together with the bank.www setting.
const char16_t kDefaultBankSite[] = u"https://www.cbr.ru/";
// Serves as both the toolbar's icon size and the canvas toolbarIcon pads pictures onto, so every
// button's icon takes the same room.
constexpr QSize kToolbarIconSize(24, 24);

// Flags of a command beyond its caption.
enum : unsigned { Checkable = 1, Hidden = 2, Unavailable = 4, Disabled = 8 };
// Marks a command with no toolbar picture; makeAction casts any other value to
// QStyle::StandardPixmap.
constexpr int noIcon = -1;

// One command of the menus and the toolbar.
struct Command
{
    // Becomes the action's object name, and every later lookup (createMenus, createToolbar,
    // startAction, commandActions) finds the action by it, so a renamed row must be renamed in
    // those lists too.
    const char16_t *name;
    QString caption;
    QString hint;
    QKeySequence shortcut;
    int icon;                  // the QStyle::StandardPixmap of its toolbar button
    std::function<void()> run; // empty: connected by the exchange commands or the toolbar
    // Bits of the unnamed enum; makeAction applies Checkable, Hidden and Disabled, while
    // createActions applies Unavailable.
    unsigned flags = 0;
};

// The icon drawn on a canvas of the toolbar's icon size: a picture that
// comes smaller would lift its button's label above the others.
QIcon toolbarIcon(const QIcon &icon, const QSize &size)
{
    // QIcon::pixmap may hand back a picture smaller than asked, e.g. a 16×16 style icon for a
    // 24×24 request.
    const QPixmap picture = icon.pixmap(size);
    // At the exact size the icon is returned unchanged, keeping all its modes and sizes.
    if (picture.deviceIndependentSize().toSize() == size)
        return icon;
    // The canvas is sized in device pixels: at a ratio of 2, a 24×24 size gives a 48×48 pixmap,
    // which then reads as 24×24 once the ratio is set.
    QPixmap canvas(size * picture.devicePixelRatio());
    canvas.setDevicePixelRatio(picture.devicePixelRatio());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QSize drawn = picture.deviceIndependentSize().toSize();
    // Centred: a 16×16 picture on a 24×24 canvas lands at (4, 4), with the transparent margin
    // around it.
    painter.drawPixmap(QPoint((size.width() - drawn.width()) / 2,
                              (size.height() - drawn.height()) / 2),
                       picture);
    // Painting ends before the canvas is wrapped in an icon, so the icon receives the finished
    // pixmap.
    painter.end();
    return QIcon(canvas); // the disabled look is made from it
}

// The command's action, named as the user knows it, owned by the window.
QAction *makeAction(QWidget *window, const Command &command)
{
    auto *action = new QAction(command.caption, window);
    // Lookups by name rely on this; actions are found later as direct children of the window.
    action->setObjectName(QString::fromUtf16(command.name));
    // A hint feeds both the tooltip and the status-bar text; without one, Qt's default tooltip
    // (the action's text) stays.
    if (!command.hint.isEmpty()) {
        action->setToolTip(command.hint);
        action->setStatusTip(command.hint);
    }
    // An empty QKeySequence leaves the action without a shortcut.
    action->setShortcut(command.shortcut);
    action->setCheckable(command.flags & Checkable);
    // Only toolbar rows name a picture; it goes through toolbarIcon so it fills the 24×24 slot.
    if (command.icon != noIcon)
        action->setIcon(toolbarIcon(
            window->style()->standardIcon(static_cast<QStyle::StandardPixmap>(command.icon)),
            kToolbarIconSize));
    // Hidden and Disabled are independent; a row may carry both, as mDownloadHash does.
    if (command.flags & Hidden)
        action->setVisible(false);
    if (command.flags & Disabled)
        action->setEnabled(false);
    return action;
}

} // namespace

// Builds one action per table row, each a child of the window; it must run before createMenus,
// createToolbar and commandActions, which only look actions up by name.
void TMainForm::createActions()
{
    // Shared by the menu item mGoweb1 and the toolbar button bWeb, as the lambdas below are shared
    // by their menu and toolbar pairs.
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
         QKeySequence(Qt::CTRL | Qt::Key_Down), noIcon, [this] { toggleStartMenu(); }},
        {u"bMainMenu", QStringLiteral("Старт"), QStringLiteral("Главное меню"), {},
         QStyle::SP_ComputerIcon, [this] { StartButtonToggled(startAction()->isChecked()); },
         Checkable},
        {u"mCloseModule", QStringLiteral("Закрыть модуль"), {}, {}, noIcon,
         [this] { closeModuleCommand(); }},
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
         [this] { ShowHelp(this, CurrentModule() ? HelpTopicFor(CurrentModule()->objectName()) : QString()); }},
        {u"mUpdate", QStringLiteral("Обновление программы"), {}, {}, noIcon,
         [this] { WebUpdateCommand(*this); }},
        {u"mDownloadHash", QStringLiteral("Получить контрольный хеш-файл"), {}, {}, noIcon,
         [this] { DownloadHashCommand(*this); }, Hidden | Disabled},
        {u"mGoweb1", QStringLiteral("Перейти на web-сайт банка"), {}, {}, noIcon, openSite},
        {u"bWeb", QStringLiteral("Web-сайт банка"), QStringLiteral("Web-сайт банка"), {},
         QStyle::SP_DriveNetIcon, openSite},
        {u"mServerCheck", QStringLiteral("Проверка доступности сервера"), {}, {}, noIcon,
         [this] {
             // Shown modally on the stack: exec blocks until the dialog closes, and the dialog is
             // destroyed when the lambda returns.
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
        // The action is parented to the window, so it lives as long as the window does.
        QAction *action = makeAction(this, command);
        // An Unavailable action stays disabled for good, because setActionAllowed skips every
        // action recorded here.
        if (command.flags & Unavailable)
            markUnavailable(action);
        // Rows with an empty run (the exchange commands) get no connection here; commandActions
        // hands those actions out instead. The run function is copied into the lambda, so it
        // outlives the table.
        if (command.run)
            connect(action, &QAction::triggered, this,
                    [this, run = command.run] { RunCommand(this, run); });
    }
}

// Searches direct children only, returning null until createActions has made bMainMenu.
QAction *TMainForm::startAction() const
{
    return findChild<QAction *>(QStringLiteral("bMainMenu"), Qt::FindDirectChildrenOnly);
}

// Keyboard path to the start menu: it flips the Start button and the menu's visibility together,
// and only an opening also goes through StartButtonToggled(true).
void TMainForm::toggleStartMenu()
{
    QAction *start = startAction();
    // setChecked emits toggled, not triggered, so the button's own run lambda is not invoked by
    // this.
    start->setChecked(!start->isChecked());
    m_startMenu->setVisible(start->isChecked());
    if (start->isChecked())
        StartButtonToggled(true);
}

void TMainForm::closeModuleCommand()
{
    // With no module shown there is nothing to close.
    if (!CurrentModule())
        return;
    // A fixed module is unfixed first, which removes its tab and its place in the fixed list.
    if (CurrentModule()->Fixed)
        ToggleFixModule();
    CloseModule();
    // Rather than leaving the empty background, the first fixed module left (tab 0) is shown.
    if (!FixedModules().empty())
        m_host->ShowTab(0);
}

// Recorded in m_unavailable so that setActionAllowed never enables the action again.
void TMainForm::markUnavailable(QAction *action)
{
    m_unavailable.insert(action);
    action->setEnabled(false);
    action->setToolTip(QString::fromUtf16(kNotAvailable));
    action->setStatusTip(QString::fromUtf16(kNotAvailable));
}

// Accepts null and leaves unavailable actions disabled whatever allowed says.
void TMainForm::setActionAllowed(QAction *action, bool allowed)
{
    if (action && !m_unavailable.contains(action))
        action->setEnabled(allowed);
}

// Lays out the File and Help menus from actions looked up by name, so every name listed must be a
// row of the createActions table.
void TMainForm::createMenus()
{
    // The same direct-children lookup as startAction.
    auto act = [this](const char *name) {
        return findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    m_fileMenu->setObjectName(QStringLiteral("mFile"));
    m_fileMenu->setToolTipsVisible(true);
    for (const char *name : {"mMainMenu", "mCloseModule", "mFixupModule", "mAccounts", "mSettings"})
        m_fileMenu->addAction(act(name));
    // A submenu nested inside File.
    mTools = m_fileMenu->addMenu(QStringLiteral("Специальные операции"));
    mTools->setObjectName(QStringLiteral("mTools"));
    mTools->setToolTipsVisible(true);
    // N10 is listed here, yet its Hidden flag keeps it out of sight.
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

    // This menu is parented to the window and set as bDatabase's drop-down in createToolbar, so
    // createMenus has to run first.
    pmDatabases = new QMenu(this);
    pmDatabases->setObjectName(QStringLiteral("pmDatabases"));
}

void TMainForm::createToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Система"));
    m_toolbar->setObjectName(QStringLiteral("SystemToolbar"));
    // Fixed in place, with the labels under the icons at the shared icon size.
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(kToolbarIconSize);
    // The buttons in their order; "|" is a separator.
    for (const char *name :
         {"bMainMenu", "bSettings", "bWeb", "bBNKSEEK", "bDatabase", "bSendAndReceive", "|",
          "bSend", "bReceive", "bStatement", "|", "bAbout", "|", "bExit"}) {
        // A "|" entry adds a separator instead of an action.
        if (qstrcmp(name, "|") == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        // A name missing from the table yields null here.
        QAction *action =
            findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        m_toolbar->addAction(action);
        // With MenuButtonPopup, clicking the main part of bDatabase still runs Reconnect, while
        // its arrow opens pmDatabases.
        if (qstrcmp(name, "bDatabase") == 0) {
            action->setMenu(pmDatabases);
            // widgetForAction gives the button the toolbar made for the action; the cast guards
            // against any other widget.
            if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // Every button as tall as the tallest, so the labels stand on one line.
    const QList<QToolButton *> toolButtons = m_toolbar->findChildren<QToolButton *>();
    // The height of the tallest button's size hint becomes everyone's minimum: hints of 46 and 48
    // give every button 48.
    int height = 0;
    for (const QToolButton *button : toolButtons)
        height = qMax(height, button->sizeHint().height());
    for (QToolButton *button : toolButtons)
        button->setMinimumHeight(height);
}

// Maps each shell command to its menu item and, where one exists, its toolbar button; ParseOnly
// and Statistics have only a menu item.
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
        // Q_ASSERT only fires in debug builds; in release a missing name is just left out of the
        // list.
        Q_ASSERT(action); // every command is made by createActions()
        if (action)
            actions.append(action);
    }
    return actions;
}
