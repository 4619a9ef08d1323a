/*
 * Provides the shared list-module shell: record commands on a toolbar and in menus, a period
 * picker, and the RowModel behind the grid. RefreshData is the one path that reloads. OpenData
 * builds the statement with a ModuleSqlBuilder from the virtual PeriodCondition, FilterCondition
 * and OrderClause and loads the model; then the current row, command states and row count are
 * updated. Period edits, the refresh command and record commands that report a change all reach
 * RefreshData through runCommand. Record dialogs are left to ExecuteRecordDialog, which here does
 * nothing, and deletion goes through RecordDeletion's DeleteRecords.
 */
#include "modules/ui/CustDataPlug.h"

#include "app/MainData.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "widgets/CommandRunner.h"
#include "widgets/DateField.h"
#include "widgets/dg_Tablo.h"
#include "modules/RecordDeletion.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QDate kDayZero(1899, 12, 30); // day numbers of stored dates count from here
// The hint shown in place of a command's own when setCommandAvailable is told the command is not
// built.
const char16_t kNotBuilt[] = u"Команда пока недоступна в этой версии программы";
// A typed date is listed after this pause, when the edit has not ended before.
constexpr int kTypingPauseMs = 500;

// Creates a named panel command with a style icon. The hint is also stored as data because
// setCommandAvailable overwrites the tooltips and restores them from it. A shortcut works only
// while focus is in the panel or its children, so open modules do not share keys.
QAction *commandAction(QObject *owner, const char *name, QStyle::StandardPixmap icon,
                       const QString &text, const QString &hint, const QKeySequence &key,
                       QWidget *panel)
{
    auto *action = new QAction(panel->style()->standardIcon(icon), text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setData(hint); // the hint again when the command becomes available
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    panel->addAction(action);
    return action;
}

} // namespace

// Yes is the default button and No the escape button. Only a click on Yes returns true, so closing
// the box any other way counts as No.
bool AskEraseSelected(QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("WARNING"),
                    QStringLiteral("Внимание!\nВсе выбранные записи будут удалены.\nВы уверены ?"),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("TdgErase"));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

TCustomDataPlugin::TCustomDataPlugin(QObject *parent) : TCustomPlugin(parent)
{
    m_dataset = new RowModel(this);
    QToolBar *tools = ControlHolder();
    QAction *add =
        commandAction(this, "bNewRecord", QStyle::SP_FileIcon, QStringLiteral("Добавить"),
                      QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), m_panel);
    QAction *edit = commandAction(this, "bEditRecord", QStyle::SP_FileDialogDetailedView,
                                  QStringLiteral("Редактировать"), QStringLiteral("Редактировать"),
                                  QKeySequence(), m_panel);
    QAction *erase =
        commandAction(this, "bDeleteRecord", QStyle::SP_TrashIcon, QStringLiteral("Удалить"),
                      QStringLiteral("Удалить (выделенные или текущую записи)"),
                      QKeySequence(Qt::Key_Delete), m_panel);
    QAction *copy = commandAction(this, "bDuplicateRecord", QStyle::SP_FileDialogNewFolder,
                                  QStringLiteral("Копировать"), QStringLiteral("Копировать"),
                                  QKeySequence(Qt::CTRL | Qt::Key_D), m_panel);
    QAction *refresh =
        commandAction(this, "bRefresh", QStyle::SP_BrowserReload, QStringLiteral("Обновить"),
                      QStringLiteral("Обновить таблицу"), QKeySequence(Qt::Key_F5), m_panel);
    QAction *print =
        commandAction(this, "bPrint", QStyle::SP_DialogSaveButton, QStringLiteral("Печать"),
                      QStringLiteral("Печатать  (выделенные или текущую записи)"),
                      QKeySequence(Qt::CTRL | Qt::Key_P), m_panel);
    // Uses the theme's print icon when the platform has one, with the style icon as the fallback.
    print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), print->icon()));
    for (QAction *a : {add, edit, erase, copy, refresh, print})
        tools->addAction(a);
    tools->addSeparator();

    m_panDateBeg = new QWidget(tools);
    m_panDateBeg->setObjectName(QStringLiteral("panDateBeg"));
    auto *begLayout = new QHBoxLayout(m_panDateBeg);
    begLayout->setContentsMargins(4, 0, 4, 0);
    m_chDateBeg = new QCheckBox(QStringLiteral("с"), m_panDateBeg);
    m_chDateBeg->setObjectName(QStringLiteral("chDateBeg"));
    m_chDateBeg->setToolTip(QStringLiteral("Использовать диапазон дат в запросе"));
    m_calDateBeg = new TDateField(m_panDateBeg);
    m_calDateBeg->setObjectName(QStringLiteral("calDateBeg"));
    m_calDateBeg->setToolTip(QStringLiteral("Дата начала периода"));
    m_calDateBeg->setCalendarPopup(true);
    // The start date stays disabled until the range box is ticked.
    m_calDateBeg->setEnabled(false);
    begLayout->addWidget(m_chDateBeg);
    begLayout->addWidget(m_calDateBeg);
    // The period widgets are kept as toolbar actions so that PrepareModule can hide them together.
    m_periodControls.append(tools->addWidget(m_panDateBeg));
    m_periodControls.append(tools->addWidget(new QLabel(QStringLiteral(" по "), tools)));
    m_calDateEnd = new TDateField(tools);
    m_calDateEnd->setObjectName(QStringLiteral("calDateEnd"));
    m_calDateEnd->setToolTip(QStringLiteral("Дата конца периода"));
    m_calDateEnd->setCalendarPopup(true);
    m_periodControls.append(tools->addWidget(m_calDateEnd));
    m_dateTimer = new QTimer(this);
    m_dateTimer->setSingleShot(true);
    m_dateTimer->setInterval(kTypingPauseMs);
    m_calDateBeg->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_calDateEnd->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_calDateEnd->setDate(QDate::currentDate());
    // The default period is the five days before today up to today; ReadSettings may replace the
    // start.
    m_calDateBeg->setDate(QDate::currentDate().addDays(-5));

    m_body = new QWidget(m_panel);
    m_body->setObjectName(QStringLiteral("panBody"));
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_panel->layout()->addWidget(m_body);

    m_editMenu = addModuleMenu(QStringLiteral("Редактирование"));
    for (QAction *a : {add, edit, erase, copy})
        m_editMenu->addAction(a);
    m_listMenu = addModuleMenu(QStringLiteral("Список"));
    QAction *begin = m_listMenu->addAction(QStringLiteral("Дата начала периода"));
    begin->setObjectName(QStringLiteral("mDateBeg"));
    begin->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F8));
    QAction *end = m_listMenu->addAction(QStringLiteral("Дата конца периода"));
    end->setObjectName(QStringLiteral("mDateEnd"));
    end->setShortcut(QKeySequence(Qt::Key_F8));
    m_listMenu->addSeparator();
    m_listMenu->addAction(refresh);
    m_printMenu = addModuleMenu(QStringLiteral("Печать"));
    m_printMenu->addAction(print);

    // A record command runs while its button is enabled (and, but for
    // adding, while there is a current row); the list reloads only when the
    // command reports a change.
    const auto recordCommand = [this](QAction *action, bool needsRow,
                                      bool (TCustomDataPlugin::*run)()) {
        // The command's state is checked again at trigger time, so a disabled command or a missing
        // current row makes the trigger do nothing.
        connect(action, &QAction::triggered, this, [this, action, needsRow, run] {
            if (action->isEnabled() && (!needsRow || HasCurrentRecord()))
                runCommand([this, run] {
                    // Calls through a pointer to a virtual member, so a subclass's override of
                    // AddRecord, EditRecord and the rest is the one that runs.
                    if ((this->*run)())
                        RefreshData();
                });
        });
    };
    recordCommand(add, false, &TCustomDataPlugin::AddRecord);
    recordCommand(edit, true, &TCustomDataPlugin::EditRecord);
    recordCommand(erase, true, &TCustomDataPlugin::DeleteRecords);
    recordCommand(copy, true, &TCustomDataPlugin::DuplicateRecord);
    connect(refresh, &QAction::triggered, this, [this] { runCommand([this] { RefreshData(); }); });
    connect(begin, &QAction::triggered, this, [this] {
        // setChecked does not emit clicked, so this item enables the start field itself and, like
        // a tick, waits for a date instead of reloading.
        m_chDateBeg->setChecked(true);
        m_calDateBeg->setEnabled(true);
        m_calDateBeg->setFocus();
    });
    connect(end, &QAction::triggered, this, [this] { m_calDateEnd->setFocus(); });
    connect(m_chDateBeg, &QCheckBox::clicked, this, [this](bool ticked) {
        m_calDateBeg->setEnabled(ticked);
        // Ticking waits for a date; unticking changes the period at once.
        if (!ticked)
            periodEdited();
    });
    connect(m_dateTimer, &QTimer::timeout, this, &TCustomDataPlugin::periodEdited);
    // An edit ends in one of three ways: a finished edit, a calendar click, or the pause timer
    // that dateChanged starts. All three reach periodEdited, which reloads only on a real change.
    for (QDateEdit *field : {m_calDateBeg, m_calDateEnd}) {
        connect(field, &QDateEdit::dateChanged, this, [this, field] { dateChanged(field); });
        connect(field, &QDateEdit::editingFinished, this, &TCustomDataPlugin::periodEdited);
        connect(field->calendarWidget(), &QCalendarWidget::clicked, this,
                &TCustomDataPlugin::periodEdited);
    }
}

QAction *TCustomDataPlugin::action(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TCustomDataPlugin::runCommand(const std::function<void()> &command)
{
    RunCommand(m_panel, command);
}

void TCustomDataPlugin::setCommandAvailable(QAction *command, bool available, bool built)
{
    // A hidden command is always disabled, so its shortcut does nothing either; an unbuilt one
    // also gets the not-built hint.
    command->setEnabled(available && built && command->isVisible());
    const QString hint = built ? command->data().toString() : QString::fromUtf16(kNotBuilt);
    command->setToolTip(hint);
    command->setStatusTip(hint);
}

TCustomDataPlugin::Period TCustomDataPlugin::period() const
{
    // The range counts only when the module has a period and the box is ticked. The result is
    // compared with m_listedPeriod to skip reloads that would change nothing.
    return {m_hasPeriod && m_chDateBeg->isChecked(), PeriodStart(), PeriodEnd()};
}

void TCustomDataPlugin::dateChanged(QDateEdit *edit)
{
    // Ignored until the module is active, so dates set by the constructor or by ReadSettings do
    // not reload the list.
    if (!Active)
        return;
    // Each keystroke of a typed date changes it; the list follows once the
    // date is whole: at Enter, on leaving the field or after a pause.
    if (edit->hasFocus())
        m_dateTimer->start();
    else
        periodEdited();
}

void TCustomDataPlugin::periodEdited()
{
    m_dateTimer->stop();
    // A period equal to the one already listed does not reload, for example an end date typed back
    // to its old value.
    if (Active && period() != m_listedPeriod)
        runCommand([this] { RefreshData(); });
}

void TCustomDataPlugin::PrepareModule()
{
    if (Hosted)
        emit recordCountChanged(QString());
    // A module without a period hides its controls and their menu items.
    m_hasPeriod = m_hasPeriod && !Props.FieldDate.isEmpty();
    if (!m_hasPeriod) {
        for (QAction *control : std::as_const(m_periodControls))
            control->setVisible(false);
        // Separators in the list menu are hidden too, so the refresh item does not sit below a
        // stray line.
        for (QAction *a : m_listMenu->actions()) {
            if (a->objectName() == u"mDateBeg" || a->objectName() == u"mDateEnd" ||
                a->isSeparator())
                a->setVisible(false);
        }
    }
    // The trailing "*" is removed after the period decision, so the conditions use the bare column
    // name.
    if (Props.FieldDate.endsWith(QLatin1Char('*')))
        Props.FieldDate.chop(1);
}

void TCustomDataPlugin::UpdateCommands()
{
    const bool rows = m_dataset->rowCount() > 0;
    const bool dialog = HasRecordDialog();
    setCommandAvailable(action("bNewRecord"), true, dialog);
    setCommandAvailable(action("bEditRecord"), rows, dialog);
    setCommandAvailable(action("bDuplicateRecord"), rows, dialog);
    // Deletion needs a table and a key column rather than a record dialog.
    setCommandAvailable(action("bDeleteRecord"), rows,
                        !Props.MasterDataObject.isEmpty() && !Props.FieldID.isEmpty());
    // A menu whose every command is hidden is not offered empty.
    for (QMenu *menu : menus()) {
        const QList<QAction *> items = menu->actions();
        // A menu whose items are all hidden or separators is hidden itself.
        menu->menuAction()->setVisible(std::any_of(items.begin(), items.end(), [](QAction *a) {
            return a->isVisible() && !a->isSeparator();
        }));
    }
}

void TCustomDataPlugin::SetReadOnly(bool readOnly)
{
    TCustomPlugin::SetReadOnly(readOnly);
    // Leaving read-only does not show the commands again; only entering it hides and disables
    // them.
    if (!readOnly)
        return; // a module may have hidden commands of its own
    for (const char *name : {"bNewRecord", "bEditRecord", "bDeleteRecord", "bDuplicateRecord"}) {
        action(name)->setVisible(false);
        action(name)->setEnabled(false);
    }
}

void TCustomDataPlugin::ReadSettings(QSettings &settings)
{
    if (!m_hasPeriod)
        return;
    // Signals are blocked so that restoring the saved state does not pass through dateChanged and
    // the checkbox's handlers.
    QSignalBlocker blockCheck(m_chDateBeg);
    QSignalBlocker blockDate(m_calDateBeg);
    m_chDateBeg->setChecked(settings.value(QStringLiteral("Period"), false).toBool());
    m_calDateBeg->setEnabled(m_chDateBeg->isChecked());
    bool ok = false;
    // The start is stored as a day number counted from kDayZero, as WriteSettings writes it; a
    // missing or non-numeric value keeps the current date.
    const int day = settings.value(QStringLiteral("DateBeg")).toInt(&ok);
    if (ok)
        m_calDateBeg->setDate(kDayZero.addDays(day));
}

void TCustomDataPlugin::WriteSettings(QSettings &settings)
{
    if (!m_hasPeriod)
        return;
    settings.setValue(QStringLiteral("Period"), m_chDateBeg->isChecked());
    settings.setValue(QStringLiteral("DateBeg"), int(kDayZero.daysTo(m_calDateBeg->date())));
}

QDate TCustomDataPlugin::PeriodStart() const
{
    // Without a range both ends are the end date, so the list covers that one day.
    return m_chDateBeg->isChecked() && m_hasPeriod ? m_calDateBeg->date() : m_calDateEnd->date();
}

QDate TCustomDataPlugin::PeriodEnd() const
{
    return m_calDateEnd->date();
}

QString TCustomDataPlugin::PeriodCondition()
{
    return PeriodConditionText(Props.FieldDate, m_hasPeriod && m_chDateBeg->isChecked(),
                               PeriodStart(), PeriodEnd());
}

QString TCustomDataPlugin::PeriodConditionWholeDays()
{
    return PeriodConditionWholeDaysText(Props.FieldDate, m_hasPeriod && m_chDateBeg->isChecked(),
                                        PeriodStart(), PeriodEnd());
}

QString TCustomDataPlugin::WhereOrAnd()
{
    // Outside a query build there is no builder, and every caller gets a fresh " WHERE ".
    return m_builder ? m_builder->WhereOrAnd() : QStringLiteral(" WHERE ");
}

QString TCustomDataPlugin::AndPrefix()
{
    return m_builder ? m_builder->AndPrefix() : QString();
}

void TCustomDataPlugin::OpenData()
{
    m_dataset->clear();
    m_builder = std::make_unique<ModuleSqlBuilder>(Props.ViewDataObject);
    m_builder->addPeriod(PeriodCondition());
    m_builder->addFilter(FilterCondition());
    m_builder->setOrder(OrderClause());
    // The builder stays in m_builder only while the virtual condition methods run, so their
    // WhereOrAnd and AndPrefix calls share its state. It is moved out before load, so a load that
    // throws leaves no builder behind.
    const std::unique_ptr<ModuleSqlBuilder> builder = std::move(m_builder);
    m_dataset->load(builder->sql(), builder->unorderedSql());
}

void TCustomDataPlugin::RefreshData()
{
    if (!Active)
        return;
    // Ready stays false during the reload so that setCurrentRow does not update commands and the
    // count on its own. Restore sets Ready back even when OpenData or AfterOpen throws.
    Ready = false;
    BusyCursor busy;
    m_dateTimer->stop();
    // The period is recorded before loading, so even a failed load counts as listing it, and the
    // same period is not retried by later edits.
    m_listedPeriod = period();
    struct Restore
    {
        TCustomDataPlugin *self;
        ~Restore() { self->Ready = true; }
    } restore{this};
    OpenData();
    AfterOpen();
    // The first row becomes current, or no row for an empty list.
    setCurrentRow(m_dataset->rowCount() > 0 ? 0 : -1);
    UpdateCommands();
    ShowRecordCount();
}

void TCustomDataPlugin::setCurrentRow(int row)
{
    m_currentRow = row;
    SelectedID = 0;
    // SelectedID stays 0 when there is no such row or no key column.
    if (row >= 0 && row < m_dataset->rowCount() && !Props.FieldID.isEmpty())
        SelectedID = m_dataset->value(row, Props.FieldID).toLongLong();
    if (Active && Ready) {
        UpdateCommands();
        ShowRecordCount();
    }
}

void TCustomDataPlugin::ShowRecordCount()
{
    if (!m_dataset->isOpen())
        return;
    // The rows of the whole list, not the page read so far; a count that
    // cannot be read leaves the rows read.
    qint64 count = m_dataset->rowCount();
    try {
        // totalRowCount may run a COUNT query. On DbError the count stays at the rows read.
        count = m_dataset->totalRowCount();
    } catch (const DbError &) {
    }
    emit recordCountChanged(QString::number(count) + QStringLiteral(" записей"));
}

void TCustomDataPlugin::ForEachSelected(const RowCallback &callback)
{
    // This version clears SelectionMode and hands over only the current SelectedID.
    SelectionMode = false;
    callback(SelectedID);
}

bool TCustomDataPlugin::EditRecord()
{
    // Each of these three passes its own mode number to ExecuteRecordDialog, and each returns
    // false when there is no key column.
    return !Props.FieldID.isEmpty() && ExecuteRecordDialog(SelectedID, 1);
}

bool TCustomDataPlugin::ViewRecord()
{
    return !Props.FieldID.isEmpty() && ExecuteRecordDialog(SelectedID, 4);
}

bool TCustomDataPlugin::DuplicateRecord()
{
    return !Props.FieldID.isEmpty() && ExecuteRecordDialog(SelectedID, 3);
}

bool TCustomDataPlugin::DeleteRecords()
{
    // An empty list deletes nothing and reports no change.
    if (m_dataset->rowCount() == 0)
        return false;
    QList<qint64> ids;
    // The ids are collected before the question is asked.
    ForEachSelected([&ids](qint64 id) { ids.append(id); });
    const DeletionResult result = ::DeleteRecords(
        Props.MasterDataObject, ids, TData::instance().login().CurrentUser,
        [this] { return ConfirmDelete(); },
        // The rows named before the question go, whatever the list shows
        // once it is answered (it may have been read again meanwhile).
        [this, &ids] {
            for (const qint64 id : ids)
                DeleteRecord(id);
        });
    // The refusal is shown on a board. result.deleted is then false, so the list is not reloaded.
    if (!result.refusal.isEmpty())
        ShowBoard(result.refusal, QStringLiteral("Удаление"), 2, m_panel);
    return result.deleted;
}

bool TCustomDataPlugin::ConfirmDelete()
{
    return AskEraseSelected(m_panel);
}

void TCustomDataPlugin::DeleteRecord(qint64 id)
{
    // Ids of 0 or below, and modules without a key, table or key column, are skipped without a
    // word.
    if (Props.FieldID.isEmpty() || Props.MasterDataObject.isEmpty() || id <= 0)
        return;
    DeleteTableRow(Props.MasterDataObject, Props.MasterFieldID, id);
}

bool TCustomDataPlugin::ExecuteRecordDialog(qint64, int)
{
    // Here there is no record dialog, so editing, viewing and duplicating report no change.
    return false;
}
