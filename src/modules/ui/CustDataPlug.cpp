#include "modules/ui/CustDataPlug.h"

#include "data/Query.h"
#include "data/TextUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QDate kDayZero(1899, 12, 30); // day numbers of stored dates count from here

QAction *commandAction(QObject *owner, const char *name, QStyle::StandardPixmap icon,
                       const QString &text, const QString &hint, const QKeySequence &key,
                       QWidget *panel)
{
    auto *action = new QAction(panel->style()->standardIcon(icon), text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    panel->addAction(action);
    return action;
}

} // namespace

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
    m_calDateBeg = new QDateEdit(m_panDateBeg);
    m_calDateBeg->setObjectName(QStringLiteral("calDateBeg"));
    m_calDateBeg->setToolTip(QStringLiteral("Дата начала периода"));
    m_calDateBeg->setCalendarPopup(true);
    m_calDateBeg->setEnabled(false);
    begLayout->addWidget(m_chDateBeg);
    begLayout->addWidget(m_calDateBeg);
    tools->addWidget(m_panDateBeg);
    tools->addWidget(new QLabel(QStringLiteral(" по "), tools));
    m_calDateEnd = new QDateEdit(tools);
    m_calDateEnd->setObjectName(QStringLiteral("calDateEnd"));
    m_calDateEnd->setToolTip(QStringLiteral("Дата конца периода"));
    m_calDateEnd->setCalendarPopup(true);
    tools->addWidget(m_calDateEnd);
    m_calDateBeg->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_calDateEnd->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_calDateEnd->setDate(QDate::currentDate());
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
        connect(action, &QAction::triggered, this, [this, action, needsRow, run] {
            if (action->isEnabled() && (!needsRow || HasCurrentRecord()))
                runCommand([this, run] {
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
        m_chDateBeg->setChecked(true);
        m_calDateBeg->setEnabled(true);
        m_calDateBeg->setFocus();
    });
    connect(end, &QAction::triggered, this, [this] { m_calDateEnd->setFocus(); });
    connect(m_chDateBeg, &QCheckBox::clicked, this, [this](bool ticked) {
        m_calDateBeg->setEnabled(ticked);
        // Ticking waits for a date; unticking changes the period at once.
        if (!ticked)
            dateChanged();
    });
    connect(m_calDateBeg, &QDateEdit::dateChanged, this, &TCustomDataPlugin::dateChanged);
    connect(m_calDateEnd, &QDateEdit::dateChanged, this, &TCustomDataPlugin::dateChanged);
}

QAction *TCustomDataPlugin::action(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TCustomDataPlugin::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const DbError &e) {
        QMessageBox::critical(m_panel, QStringLiteral("Ошибка"), e.message());
    }
}

void TCustomDataPlugin::dateChanged()
{
    if (Active)
        runCommand([this] { RefreshData(); });
}

void TCustomDataPlugin::PrepareModule()
{
    if (Hosted)
        emit recordCountChanged(QString());
    // A module without a period hides its controls and their menu items.
    m_hasPeriod = m_hasPeriod && !Props.FieldDate.isEmpty();
    if (!m_hasPeriod) {
        m_panDateBeg->hide();
        for (QAction *a : m_listMenu->actions()) {
            if (a->objectName() == u"mDateBeg" || a->objectName() == u"mDateEnd" ||
                a->isSeparator())
                a->setVisible(false);
        }
    }
    if (Props.FieldDate.endsWith(QLatin1Char('*')))
        Props.FieldDate.chop(1);
}

void TCustomDataPlugin::UpdateCommands()
{
    const bool rows = m_dataset->rowCount() > 0;
    for (const char *name : {"bEditRecord", "bDeleteRecord", "bDuplicateRecord"}) {
        QAction *a = action(name);
        a->setEnabled(rows && a->isVisible());
    }
}

void TCustomDataPlugin::ReadSettings(QSettings &settings)
{
    if (!m_hasPeriod)
        return;
    QSignalBlocker blockCheck(m_chDateBeg);
    QSignalBlocker blockDate(m_calDateBeg);
    m_chDateBeg->setChecked(settings.value(QStringLiteral("Period"), false).toBool());
    m_calDateBeg->setEnabled(m_chDateBeg->isChecked());
    bool ok = false;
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
    const std::unique_ptr<ModuleSqlBuilder> builder = std::move(m_builder);
    m_dataset->load(builder->sql(), builder->unorderedSql());
}

void TCustomDataPlugin::RefreshData()
{
    if (!Active)
        return;
    Ready = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore
    {
        TCustomDataPlugin *self;
        ~Restore()
        {
            self->Ready = true;
            QApplication::restoreOverrideCursor();
        }
    } restore{this};
    OpenData();
    AfterOpen();
    setCurrentRow(m_dataset->rowCount() > 0 ? 0 : -1);
    UpdateCommands();
    ShowRecordCount();
}

void TCustomDataPlugin::setCurrentRow(int row)
{
    m_currentRow = row;
    SelectedID = 0;
    if (row >= 0 && row < m_dataset->rowCount() && !Props.FieldID.isEmpty())
        SelectedID = m_dataset->value(row, Props.FieldID).toLongLong();
    if (Active && Ready) {
        UpdateCommands();
        ShowRecordCount();
    }
}

void TCustomDataPlugin::ShowRecordCount()
{
    if (m_dataset->isOpen())
        emit recordCountChanged(QString::number(m_dataset->rowCount()) +
                                QStringLiteral(" записей"));
}

void TCustomDataPlugin::ForEachSelected(const RowCallback &callback)
{
    SelectionMode = false;
    callback(SelectedID);
}

bool TCustomDataPlugin::EditRecord()
{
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
    if (m_dataset->rowCount() == 0 || !ConfirmDelete())
        return false;
    ForEachSelected([this](qint64) { DeleteRecord(); });
    return true;
}

bool TCustomDataPlugin::ConfirmDelete()
{
    return AskEraseSelected(m_panel);
}

void TCustomDataPlugin::DeleteRecord()
{
    if (Props.FieldID.isEmpty() || Props.MasterDataObject.isEmpty() || m_currentRow < 0)
        return;
    const qint64 id = m_dataset->value(m_currentRow, Props.FieldID).toLongLong();
    ExecSQL(QStringLiteral("DELETE FROM [") + Props.MasterDataObject + QStringLiteral("] WHERE [") +
            Props.MasterFieldID + QStringLiteral("]=") + IntToText(id));
}

bool TCustomDataPlugin::ExecuteRecordDialog(qint64, int)
{
    return false;
}
