/*
 * Shows the bank directory view v_BNKSEEK as a read-only list. The constructor hides and disables
 * the base record commands, adds a "clear directory" action to the first module menu, and
 * registers the instance in a static list of guarded pointers. RefreshData reloads through the
 * base class, then makes current the bank named by the bank.bic setting; OwnBankRow finds that
 * bank, fetching further rows as it scans. RefreshOpenLists reloads every registered instance that
 * is active.
 */
#include "directory/ui/pi_BnkSeek.h"

#include "data/Query.h"
#include "data/Settings.h"
#include "directory/ed807.h"
#include "modules/RowModel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

namespace {

// Base-class actions the read-only list never offers; they are hidden in the constructor and
// disabled again on each UpdateCommands.
const char *const kRecordCommands[] = {"bNewRecord", "bEditRecord", "bDeleteRecord",
                                       "bDuplicateRecord", "bPrint"};

// The directory lists that exist, for a refresh after an import.
QList<QPointer<TpiBnkSeek>> &openLists()
{
    // Guarded pointers turn null when a module is destroyed; nulls are pruned on each registration
    // and on each refresh.
    static QList<QPointer<TpiBnkSeek>> lists;
    return lists;
}

} // namespace

TpiBnkSeek::TpiBnkSeek(QObject *parent) : TCustomDBPlugin(parent)
{
    setObjectName(QStringLiteral("TpiBnkSeek"));
    setCaption(QStringLiteral("Справочник банков"));
    Props.ViewDataObject = QStringLiteral("v_BNKSEEK");
    Props.MasterDataObject.clear();
    Props.FieldID.clear();
    Props.FieldDate.clear();
    for (const char *name : kRecordCommands) {
        QAction *command = action(name);
        command->setVisible(false);
        command->setEnabled(false);
    }
    auto *clear = new QAction(QStringLiteral("Очистить справочник"), this);
    clear->setObjectName(QStringLiteral("N2"));
    // The first module menu is the Edit menu ("Редактирование").
    menus().first()->addAction(clear);
    connect(clear, &QAction::triggered, this, [this] { runCommand([this] { ClearDirectory(); }); });
    openLists().removeAll(nullptr);
    openLists().append(this);
}

void TpiBnkSeek::RefreshOpenLists()
{
    openLists().removeAll(nullptr);
    for (const QPointer<TpiBnkSeek> &list : std::as_const(openLists())) {
        if (list && list->Active)
            list->RefreshData();
    }
}

void TpiBnkSeek::UpdateCommands()
{
    // The base runs first because it may enable these commands.
    TCustomDBPlugin::UpdateCommands();
    for (const char *name : kRecordCommands)
        action(name)->setEnabled(false);
}

int TpiBnkSeek::OwnBankRow()
{
    const QString bic = GetSetting(QStringLiteral("bank.bic")).trimmed();
    RowModel *rows = Dataset();
    if (bic.isEmpty() || rows->fieldIndex(QStringLiteral("BIC")) < 0)
        return -1;
    // Scans the loaded rows and fetches more on reaching the end. For example, with 256 rows
    // loaded and the bank at row 300, fetchMore brings that row in. Nothing more to fetch, or a
    // fetch that adds no rows, gives -1.
    for (int row = 0;; ++row) {
        if (row >= rows->rowCount()) {
            if (!rows->canFetchMore())
                return -1;
            rows->fetchMore();
            if (row >= rows->rowCount())
                return -1;
        }
        // The setting is trimmed but the column value is not, so a BIC stored with blanks does not
        // match.
        if (rows->value(row, QStringLiteral("BIC")).toString().compare(bic, Qt::CaseInsensitive) ==
            0)
            return row;
    }
}

void TpiBnkSeek::RefreshData()
{
    TCustomDBPlugin::RefreshData();
    if (!Active)
        return;
    const int row = OwnBankRow();
    if (row < 0)
        return;
    const QModelIndex index = Dataset()->index(row, 0);
    // ClearAndSelect with Rows selects the whole row; the scroll and setCurrentRow then bring the
    // view and the base class's current row to the same place.
    DataGrid()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    DataGrid()->scrollTo(index);
    setCurrentRow(row);
}

void TpiBnkSeek::ClearDirectory()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Очистка BNKSEEK"),
                    QStringLiteral("Все записи справочника банков будут удалены.\nВы уверены ?"),
                    QMessageBox::Yes | QMessageBox::No, panPlugin());
    box.setObjectName(QStringLiteral("BnkseekClearQuestion"));
    if (box.exec() != QMessageBox::Yes)
        return;
    ::ClearDirectory();
    RefreshData();
}
