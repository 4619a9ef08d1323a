/*
 * Lets a user find a bank in the directory by BIC or by name and hands back the BIC of the chosen
 * row. The constructor builds a two-button mode group, a search line with three search triggers
 * (its trailing icon, the F4 button and an F5 action), a grid over a RowModel, and OK/Cancel
 * buttons. Search cleans the typed text, writes it back to the line, loads rows through
 * BankSearchSql, and captions the columns from the v_bnkseek captions. Focus tracking makes OK the
 * default button only while focus is outside the search controls, and keyPressEvent turns Enter
 * into a search in the other case. SelectBankBIC seeds the text, searches once, runs the dialog
 * modally, and copies the BIC back only on accept.
 */
#include "directory/ui/dg_SelectBIC.h"
#include "widgets/CommandRunner.h"

#include "data/TextUtils.h"
#include "modules/ColumnCaptions.h"
#include "modules/RowModel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TdgSelectBIC::TdgSelectBIC(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgSelectBIC"));
    setWindowTitle(QStringLiteral("Справочник банков"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    m_modeBox = new QGroupBox(QStringLiteral("Поиск в справочнике банков"), this);
    m_modeBox->setObjectName(QStringLiteral("cbSearchMode"));
    m_mode = new QButtonGroup(this);
    auto *modeLayout = new QVBoxLayout(m_modeBox);
    const QString items[] = {QStringLiteral("ПОИСК ПО БИК"),
                             QStringLiteral("ПОИСК ПО НАЗВАНИЮ БАНКА")};
    // Button ids are 0 and 1 in item order. searchMode reads id 0 as Bic, while the constructor
    // and setSearchMode look buttons up by int(mode), so BankSearchMode's Bic and Name must keep
    // the values 0 and 1.
    for (int i = 0; i < 2; ++i) {
        auto *item = new QRadioButton(items[i], m_modeBox);
        m_mode->addButton(item, i);
        modeLayout->addWidget(item);
    }
    m_mode->button(int(BankSearchMode::Name))->setChecked(true);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    QAction *searchButton = m_search->addAction(
        style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    auto *find = new QPushButton(QStringLiteral("Искать (F4)"), this);
    find->setObjectName(QStringLiteral("bFind"));
    // Not auto-default, so focusing this button does not take the default role from OK; Enter
    // handling stays with focusMoved and keyPressEvent.
    find->setAutoDefault(false);
    find->setShortcut(QKeySequence(Qt::Key_F4));
    auto *searchCommand = new QAction(QStringLiteral("Search"), this);
    searchCommand->setObjectName(QStringLiteral("Search"));
    searchCommand->setShortcut(QKeySequence(Qt::Key_F5));
    // Added to the dialog itself, so F5 works from any widget in the window.
    addAction(searchCommand);
    for (QAction *a : {searchButton, searchCommand})
        connect(a, &QAction::triggered, this, &TdgSelectBIC::searchAndFocusGrid);
    connect(find, &QPushButton::clicked, this, &TdgSelectBIC::searchAndFocusGrid);

    m_rows = new RowModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DataGrid"));
    m_grid->setModel(m_rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->verticalHeader()->hide();
    // A double-click on a row accepts with that row current; a double-click outside any row gives
    // an invalid index and is ignored.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            accept();
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(find);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_modeBox);
    layout->addLayout(searchRow);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
    // Wide enough for a bank's full name beside its BIC and city.
    resize(960, 480);

    // Every focus change in the application reaches this slot; focusMoved ignores widgets of other
    // windows.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusMoved(now); });
    // OK starts as the default; focusMoved changes this once focus lands inside the window.
    m_ok->setDefault(true);
}

TdgSelectBIC::~TdgSelectBIC() = default;

BankSearchMode TdgSelectBIC::searchMode() const
{
    // Id 0 is the BIC button; id 1, and -1 when nothing is checked, both give Name.
    return m_mode->checkedId() == 0 ? BankSearchMode::Bic : BankSearchMode::Name;
}

void TdgSelectBIC::setSearchMode(BankSearchMode mode)
{
    m_mode->button(int(mode))->setChecked(true);
}

void TdgSelectBIC::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void TdgSelectBIC::Search()
{
    m_rows->clear();
    const QString text = CleanBankSearchText(m_search->text());
    m_search->setText(text);
    m_rows->load(BankSearchSql(searchMode(), text));
    // Captions are set per grid column: fieldOfColumn maps the column to its entry in fields(),
    // and that field's name keys the v_bnkseek caption.
    for (int c = 0; c < m_rows->columnCount(); ++c) {
        const QString field = m_rows->fields()[size_t(m_rows->fieldOfColumn(c))].name;
        m_rows->setHeaderData(c, Qt::Horizontal,
                              DefaultColumnCaption(QStringLiteral("v_bnkseek"), field));
    }
    m_grid->resizeColumnsToContents();
    // Selecting the first row makes it current, so OK right after a search that found banks
    // returns the first bank's BIC.
    if (m_rows->rowCount() > 0)
        m_grid->selectRow(0);
}

QString TdgSelectBIC::SelectedBIC() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return {};
    return m_rows->value(current.row(), QStringLiteral("BIC")).toString();
}

void TdgSelectBIC::searchAndFocusGrid()
{
    // After the search, focus goes to the grid, which gives OK back the default role, so a second
    // Enter accepts the highlighted bank.
    RunCommand(this, [this] { Search(); }, {}, windowTitle());
    m_grid->setFocus();
}

bool TdgSelectBIC::focusInSearchControls(const QWidget *widget) const
{
    // Null gives false; the radio buttons are children of the mode group box, so isAncestorOf
    // covers both of them.
    return widget && (widget == m_search || m_modeBox->isAncestorOf(widget));
}

void TdgSelectBIC::focusMoved(QWidget *now)
{
    // Focus leaving for another window, or going to no widget, keeps the current default.
    if (!now || now->window() != this)
        return;
    // Enter in the search text or on the mode searches instead of closing.
    m_ok->setDefault(!focusInSearchControls(now));
}

void TdgSelectBIC::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a bare Enter while OK is not default (focus in the search text or on a mode button)
    // becomes a search. For example, typing a name and pressing Enter fills the grid instead of
    // closing the dialog.
    if (enter && event->modifiers() == Qt::NoModifier && !m_ok->isDefault()) {
        searchAndFocusGrid();
        event->accept();
        return;
    }
    // Everything else, including Enter while OK is default and Escape, goes to QDialog.
    QDialog::keyPressEvent(event);
}

bool SelectBankBIC(QWidget *parent, QString &bic)
{
    TdgSelectBIC dialog(parent);
    dialog.setSearchText(bic);
    // Searching before exec opens the dialog on the rows matching the BIC already typed.
    dialog.Search();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString chosen = dialog.SelectedBIC();
    // An accept with no current row counts as no choice and leaves bic unchanged.
    if (chosen.isEmpty())
        return false;
    bic = chosen;
    return true;
}
