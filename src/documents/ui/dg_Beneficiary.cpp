/*
 * Lets the user pick an earlier payee from a filter edit, find and reset buttons, a grid with
 * single-row selection over a RowModel, and OK/Cancel. The base class does the searching and
 * selecting, and each subclass supplies only the SQL: past outgoing documents grouped by payee, or
 * stored templates. Search loads the model from that SQL, captions the columns and selects the
 * first row. SelectedID reads the #ID column of the current row, and PickPayee drives the whole
 * run.
 */
#include "documents/ui/dg_Beneficiary.h"

#include "data/TextUtils.h"
#include "widgets/CommandRunner.h"
#include "modules/RowModel.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// " [Beneficiary] LIKE '*text*' " with the text quoted.
QString nameLike(const QString &filter)
{
    // For the filter Ivan, the condition is [Beneficiary] LIKE followed by *Ivan* passed through
    // QuotedStr. The asterisks on both sides match the text anywhere in the name.
    return QStringLiteral(" [Beneficiary] LIKE ") +
           QuotedStr(QLatin1Char('*') + filter + QLatin1Char('*')) + QLatin1Char(' ');
}

} // namespace

TdgPayeePicker::TdgPayeePicker(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Получатели платежа"));
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    QAction *find = edFilter->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                        QLineEdit::TrailingPosition);
    // The search icon in the edit, the F4 button and Enter in the filter (see eventFilter) all
    // reach searchCommand.
    connect(find, &QAction::triggered, this, &TdgPayeePicker::searchCommand);
    edFilter->installEventFilter(this);
    bFind = new QPushButton(QStringLiteral("Искать (F4)"), this);
    bFind->setObjectName(QStringLiteral("bFind"));
    bFind->setShortcut(QKeySequence(Qt::Key_F4));
    bFind->setAutoDefault(false);
    connect(bFind, &QPushButton::clicked, this, &TdgPayeePicker::searchCommand);
    bReset = new QPushButton(QStringLiteral("Сброс"), this);
    bReset->setObjectName(QStringLiteral("bReset"));
    bReset->setAutoDefault(false);
    // Reset clears the filter before searching, so the grid lists every row again.
    connect(bReset, &QPushButton::clicked, this, [this] {
        edFilter->clear();
        searchCommand();
    });
    auto *top = new QHBoxLayout;
    top->addWidget(edFilter, 1);
    top->addWidget(bFind);
    top->addWidget(bReset);

    m_rows = new RowModel(this);
    DataGrid = new QTableView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setModel(m_rows);
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->horizontalHeader()->setStretchLastSection(true);
    // A double-click accepts the dialog, and SelectedID then reads the current row.
    connect(DataGrid, &QTableView::doubleClicked, this, &QDialog::accept);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bOK = buttons->button(QDialogButtonBox::Ok);
    bOK->setObjectName(QStringLiteral("bOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DataGrid, 1);
    layout->addWidget(buttons);
    resize(720, 420);
}

void TdgPayeePicker::Search()
{
    // The model is reloaded from the subclass statement on every search. Captions go to the first
    // columns in order, up to four or the model's column count, whichever is smaller; any further
    // columns keep their own headers.
    m_rows->load(SearchSql(edFilter->text()));
    const QStringList captions = {QStringLiteral("Получатель"), QStringLiteral("Счет получателя"),
                                  QStringLiteral("БИК"), QStringLiteral("ИНН")};
    for (int column = 0; column < m_rows->columnCount() && column < captions.size(); ++column)
        m_rows->setHeaderData(column, Qt::Horizontal, captions[column]);
    DataGrid->resizeColumnsToContents();
    // The first row is made current so that OK works without a click. An empty result leaves
    // nothing current, and SelectedID then returns 0.
    if (m_rows->rowCount() > 0)
        DataGrid->selectRow(0);
}

void TdgPayeePicker::searchCommand()
{
    // Search runs inside RunCommand with the window title, so a failing query is reported by
    // RunCommand instead of leaving the slot.
    RunCommand(this, [this] { Search(); }, {}, windowTitle());
}

qint64 TdgPayeePicker::SelectedID() const
{
    const QModelIndex current = DataGrid->currentIndex();
    if (!current.isValid())
        return 0;
    // #ID is read from the current row, whichever column is current.
    return m_rows->value(current.row(), QStringLiteral("#ID")).toLongLong();
}

bool TdgPayeePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the filter searches and moves to the grid; it does not press OK.
    if (watched == edFilter && event->type() == QEvent::KeyPress) {
        // Returning true consumes Enter, so the dialog never treats it as a press of OK.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchCommand();
            DataGrid->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TdgBeneficiary::TdgBeneficiary(QWidget *parent) : TdgPayeePicker(parent)
{
    setObjectName(QStringLiteral("TdgBeneficiary"));
}

QString TdgBeneficiary::SearchSql(const QString &filter) const
{
    // An empty filter adds no condition, so every row with Direction 0 is listed.
    const QString condition =
        filter.isEmpty() ? QString() : QStringLiteral(" AND") + nameLike(filter);
    // Grouping turns each distinct combination of name, account, BIC, INN and Stp into one row.
    // MIN([ID]) gives that row the lowest document ID as its #ID.
    return QStringLiteral("SELECT MIN([ID]) AS [#ID],[Beneficiary],[BeneficiaryAccount],"
                          "[BeneficiaryBankBIC],[BeneficiaryINN] FROM [Documents] WHERE "
                          "[Direction]=0 ") +
           condition + QStringLiteral(" ") +
           QStringLiteral("GROUP BY [Beneficiary],[BeneficiaryAccount],[BeneficiaryBankBIC],"
                          "[BeneficiaryINN],[Stp]");
}

TdgDocTemplates::TdgDocTemplates(QWidget *parent) : TdgPayeePicker(parent)
{
    setObjectName(QStringLiteral("TdgDocTemplates"));
}

QString TdgDocTemplates::SearchSql(const QString &filter) const
{
    // There is no base condition here, so the filter brings its own WHERE. An empty filter lists
    // every template.
    const QString condition =
        filter.isEmpty() ? QString() : QStringLiteral("WHERE ") + nameLike(filter);
    return QStringLiteral("SELECT [ID] AS [#ID],[Beneficiary],[BeneficiaryAccount],"
                          "[BeneficiaryBankBIC],[BeneficiaryINN],[Details] AS [#Details] FROM "
                          "[DocTemplates] ") +
           condition;
}

// The search runs before exec, so the grid is filled and focused when the dialog opens. Cancel
// gives 0, and so does any #ID that is not above 0.
qint64 PickPayee(TdgPayeePicker &picker)
{
    picker.Search();
    picker.DataGrid->setFocus();
    if (picker.exec() != QDialog::Accepted)
        return 0;
    const qint64 id = picker.SelectedID();
    return id > 0 ? id : 0;
}
