/*
 * Builds the documents module of one account on top of the database plugin frame. The constructor
 * adds the send-queue actions, the QR commands, a New drop-down whose items depend on whether the
 * account is in roubles, the edit and print menu items, a filter bar above the grid and a balance
 * panel below it. The two filter boxes feed both FilterCondition and ListTotals, and every
 * RefreshData of an active module recomputes the balance panel. Commands run through runCommand
 * and work on the selected ids. Printing first checks each document's form and then draws inside a
 * print preview that catches the errors.
 */
#include "modules/ui/pi_Documents.h"

#include "data/AmountWords.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/AccountBalance.h"
#include "documents/DocumentQueue.h"
#include "documents/DocumentRules.h"
#include "documents/DocumentTotals.h"
#include "documents/ui/CustDDlg.h"
#include "exchange/ui/OneCCommands.h"
#include "modules/ui/DocumentsQr.h"
#include "widgets/dg_Tablo.h"
#include "print/PrintDocument.h"
#include "print/ui/PrintProgress.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <functional>

namespace {

// Makes one toolbar command with the same text as its tooltip and status tip, parented to the
// plugin and added to the plugin's panel; the object name is what action(name) later looks it up
// by.
QAction *documentAction(TCustomPlugin *owner, const char *name, QStyle::StandardPixmap icon,
                        const QString &text)
{
    QWidget *panel = owner->panPlugin();
    auto *action = new QAction(panel->style()->standardIcon(icon), text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(text);
    action->setStatusTip(text);
    panel->addAction(action);
    return action;
}

// ",0.00;(,0.00)" in the program's money format (the list's "17 507.00"):
// grouped, two decimals, a negative amount in brackets.
QString balanceText(double value)
{
    // The absolute value is formatted, then brackets mark the sign: per the format in the comment
    // above, -17507 gives "(17 507.00)" and 17507 gives "17 507.00".
    const QString text = GroupedAmountText(qAbs(value));
    return value < 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

void showAmount(QLineEdit *edit, double value)
{
    edit->setText(balanceText(value));
    // The palette is copied, changed and set back: negative amounts show in red, zero and positive
    // ones in black.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, value < 0 ? Qt::red : Qt::black);
    edit->setPalette(palette);
}

// Shows a print preview whose pages come from print; the user prints them
// or saves a PDF from there. An error while drawing is shown after the
// preview closes (it must not cross the dialog's event loop).
void previewPrint(QWidget *parent, const QString &title,
                  const std::function<void(QPagedPaintDevice &)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(title);
    // Stays empty when drawing succeeds; the handler fills it and it is read only after exec
    // returns.
    QString failure;
    // QPrintPreviewDialog asks for its pages through paintRequested, and may ask again when it
    // re-renders, so the print function can run more than once per preview.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&print, &failure, &preview](QPrinter *target) {
                         try {
                             print(*target);
                         } catch (const PrintCancelled &) {
                             // Cancelled between documents: no preview of a part.
                             QMetaObject::invokeMethod(&preview, &QDialog::reject,
                                                       Qt::QueuedConnection);
                         } catch (const PrintFormError &e) {
                             failure = e.message();
                         } catch (const DbError &e) {
                             failure = e.message();
                         } catch (const std::exception &e) {
                             failure = QString::fromUtf8(e.what());
                         }
                     });
    // Modal: this returns only when the preview closes, which keeps the references captured by the
    // handler valid while it can run.
    preview.exec();
    if (!failure.isEmpty())
        QMessageBox::critical(parent, QStringLiteral("Печать"),
                              QStringLiteral("Подробности: ") + failure);
}

// A document's form must exist before its preview opens.
void checkDocumentPrintable(qint64 id)
{
    // One row per document: an empty result means no document with that id.
    const auto row =
        OpenQuery(QStringLiteral("SELECT [DocClass] FROM [Documents] WHERE [ID]=") + IntToText(id));
    if (row->isEmpty())
        throw PrintFormError(QStringLiteral("нет документа с ID %1").arg(id));
    // The DocClass picks the form name, and an empty template for that name counts as a missing
    // form.
    const QString form = DocumentFormName(int(row->field(0).asInteger()));
    if (LoadPrintTemplate(form).isEmpty())
        throw PrintFormError(QStringLiteral("нет шаблона печати ") + form);
}

} // namespace

TpiDocuments::TpiDocuments(QObject *parent) : TCustomDBAPlugin(parent)
{
    setObjectName(QStringLiteral("TpiDocuments"));
    Props.ViewDataObject = QStringLiteral("v_Documents");
    Props.MasterDataObject = QStringLiteral("Documents");
    Props.WideDataObject = QStringLiteral("v_DocumentsData");
    // The list totals only the Amount column; ListTotals checks this exact list before using its
    // own sum.
    Props.FieldsTotal = {QStringLiteral("Amount")};
    // Each document prints on the form of its class (PrintDocuments).
    PrintTemplateName = QStringLiteral("101");

    QToolBar *tools = ControlHolder();
    QAction *send =
        documentAction(this, "bSend", QStyle::SP_ArrowUp, QStringLiteral("На отправку"));
    QAction *restart = documentAction(this, "bRestartDocument", QStyle::SP_ArrowBack,
                                      QStringLiteral("Снять с отправки"));
    QAction *stop = documentAction(this, "bStopPayment", QStyle::SP_BrowserStop,
                                   QStringLiteral("Отозвать документ"));
    QAction *events = documentAction(this, "bEvents", QStyle::SP_FileDialogInfoView,
                                     QStringLiteral("Просмотреть историю документа"));
    tools->addSeparator();
    // The four commands go onto the toolbar after a separator, in this order.
    for (QAction *a : {send, restart, stop, events})
        tools->addAction(a);
    connect(send, &QAction::triggered, this, [this] { runCommand([this] { SendDocuments(); }); });
    connect(restart, &QAction::triggered, this,
            [this] { runCommand([this] { RestartDocuments(); }); });
    connect(stop, &QAction::triggered, this, [this] { runCommand([this] { StopPayment(); }); });
    connect(events, &QAction::triggered, this, [this] { runCommand([this] { ShowEvents(); }); });

    // The account is read through a lambda at the time of use, so the QR commands follow the
    // account the module currently shows; their refresh goes through runCommand like the other
    // commands.
    m_qr = new DocumentsQrCommands(
        DataGrid(), [this] { return AccountID; }, [this] { runCommand([this] { RefreshData(); }); },
        this);
    tools->addAction(m_qr->openAction());

    // m_qr must exist before buildNewMenu and addEditMenuItems, as both add its open action.
    m_newMenu = new QMenu(m_panel);
    m_newMenu->setObjectName(QStringLiteral("pmNewRecord"));
    // The drop-down belongs to the toolbar button only: in the menus
    // "Добавить" stays a plain command.
    if (auto *button = qobject_cast<QToolButton *>(tools->widgetForAction(action("bNewRecord")))) {
        button->setMenu(m_newMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    buildNewMenu();

    // Runs after the actions above exist, since it looks them up by name.
    addEditMenuItems();
    // The grid is taken out and put back so that the filter bar ends up above it and the balance
    // panel below it.
    m_body->layout()->removeWidget(DataGrid());
    m_body->layout()->addWidget(createFilterBar());
    m_body->layout()->addWidget(DataGrid());
    m_body->layout()->addWidget(createBalancePanel());
    // The print command prints documents on their own forms.
    disconnect(action("bPrint"), &QAction::triggered, this, nullptr);
    connect(action("bPrint"), &QAction::triggered, this,
            [this] { runCommand([this] { PrintDocuments(); }); });
}

void TpiDocuments::addEditMenuItems()
{
    QMenu *edit = nullptr;
    QMenu *print = nullptr;
    // The Edit and Print menus are found by their titles, so the titles must match these strings
    // exactly.
    for (QMenu *menu : menus()) {
        if (menu->title() == u"Редактирование")
            edit = menu;
        else if (menu->title() == u"Печать")
            print = menu;
    }
    Q_ASSERT(edit && print);
    edit->addSeparator();
    // The document commands appear in the Edit menu in this order, before the QR command.
    for (const char *name : {"bEvents", "bSend", "bRestartDocument", "bStopPayment"})
        edit->addAction(action(name));
    edit->addAction(m_qr->openAction());
    // The items belong to the module, so that action() finds them.
    const auto item = [this](QMenu *menu, const QString &text) {
        auto *a = new QAction(text, this);
        menu->addAction(a);
        return a;
    };
    QAction *dropRo = item(edit, QStringLiteral("Снять флаг RO"));
    dropRo->setObjectName(QStringLiteral("mDropRO"));
    dropRo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // Together with adding it to m_panel, this makes Ctrl+Shift+R fire only while the focus is
    // inside the panel.
    dropRo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_panel->addAction(dropRo);
    connect(dropRo, &QAction::triggered, this, [this] { runCommand([this] { DropReadOnly(); }); });
    edit->addSeparator();
    // The exchange with accounting programs: INI document files and 1C files.
    const auto selection = [this] {
        // The exchange functions take int ids, so each selected id is converted to int.
        QList<int> ids;
        for (const qint64 id : selectedIds())
            ids.append(int(id));
        return ids;
    };
    // One row per exchange command: object name, menu text and the function it runs.
    const struct
    {
        const char *name;
        const char16_t *text;
        std::function<bool()> run;
    } exchange[] = {
        {"mImportDocuments", u"Импорт документов", [this] { return ImportFromIni(m_panel); }},
        {"mExportDocuments", u"Экспорт документов",
         [this, selection] { return ExportToIni(m_panel, selection()); }},
        {"mImport1C", u"Импорт документов из формата 1c", [this] { return ImportFrom1C(m_panel); }},
        {"mExport1C", u"Экспорт документов  в формат 1с",
         [this, selection] { return ExportTo1C(m_panel, AccountID, selection()); }},
    };
    for (const auto &entry : exchange) {
        QAction *a = item(edit, QString::fromUtf16(entry.text));
        a->setObjectName(QString::fromLatin1(entry.name));
        // run is copied into the handler because the exchange array is local and gone once this
        // method returns.
        connect(a, &QAction::triggered, this, [this, run = entry.run] {
            runCommand([this, run] {
                run();
                RefreshData(); // an import adds rows; the list follows either way
            });
        });
    }
    // Lets the tooltips of the Edit menu's items show on hover.
    edit->setToolTipsVisible(true);
    QAction *list = item(print, QStringLiteral("Печать списка"));
    list->setObjectName(QStringLiteral("mPrintList"));
    connect(list, &QAction::triggered, this, [this] { runCommand([this] { PrintList(); }); });
}

QWidget *TpiDocuments::createFilterBar()
{
    auto *bar = new QWidget(m_body);
    bar->setObjectName(QStringLiteral("panFilter"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    // Index 0 shows all documents, 1 outgoing only and 2 incoming only; FilterCondition and
    // ListTotals read these indexes.
    m_filter1 = new QComboBox(bar);
    m_filter1->setObjectName(QStringLiteral("cbFilter1"));
    m_filter1->addItems({QStringLiteral("ВСЕ ДОКУМЕНТЫ"), QStringLiteral("ТОЛЬКО ИСХОДЯЩИЕ"),
                         QStringLiteral("ТОЛЬКО ВХОДЯЩИЕ")});
    // Index 0 shows both signs, 1 incoming money (Приход) only and 2 outgoing money (Расход) only.
    m_filter2 = new QComboBox(bar);
    m_filter2->setObjectName(QStringLiteral("cbFilter2"));
    m_filter2->addItems(
        {QStringLiteral("ПРИХОД И РАСХОД"), QStringLiteral("ПРИХОД"), QStringLiteral("РАСХОД")});
    layout->addWidget(m_filter1);
    layout->addWidget(m_filter2);
    layout->addStretch(1);
    // Any change of either box reloads the list with the new condition.
    for (QComboBox *box : {m_filter1, m_filter2})
        connect(box, &QComboBox::currentIndexChanged, this,
                [this] { runCommand([this] { RefreshData(); }); });
    return bar;
}

QWidget *TpiDocuments::createBalancePanel()
{
    auto *panel = new QGroupBox(QStringLiteral("Остатки на лицевом счете"), m_body);
    panel->setObjectName(QStringLiteral("panBalance"));
    auto *layout = new QGridLayout(panel);
    // Captioned with an empty date until the first UpdateBalances sets the real balance date.
    m_tabNeBalance = new QLabel(BalanceCaption(QDate()), panel);
    m_tabNeBalance->setObjectName(QStringLiteral("tabNeBalance"));
    const auto amount = [panel](const char *name) {
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(180);
        return edit;
    };
    // neBalance holds the balance itself; neBalanceVirtual holds the running figure from
    // ComputeAccountBalance.
    m_neBalance = amount("neBalance");
    m_neBalanceVirtual = amount("neBalanceVirtual");
    layout->addWidget(m_tabNeBalance, 0, 0);
    layout->addWidget(m_neBalance, 0, 1);
    layout->addWidget(
        new QLabel(
            QStringLiteral("С учетом введенных и полученных документов......................"),
            panel),
        1, 0);
    layout->addWidget(m_neBalanceVirtual, 1, 1);
    // The empty third column takes the spare width, so the labels and fields stay packed to the
    // left.
    layout->setColumnStretch(2, 1);
    return panel;
}

void TpiDocuments::buildNewMenu()
{
    // Rebuilt from scratch each time, so switching between rouble and currency accounts leaves no
    // old items.
    m_newMenu->clear();
    QAction *add = action("bNewRecord");
    if (!m_currencyMenu) {
        // For a rouble account: one payment order item plus the QR command.
        QAction *payment = m_newMenu->addAction(QStringLiteral("Платежное поручение"));
        payment->setObjectName(QStringLiteral("mNewPayment"));
        // The item fires bNewRecord, so it takes the same path as the button, ExecuteRecordDialog
        // with dmNew.
        connect(payment, &QAction::triggered, add, &QAction::trigger);
        m_newMenu->addAction(m_qr->openAction());
        return;
    }
    // For a currency account: an MT100 order through bNewRecord, then the three currency orders,
    // each opened by its own class.
    QAction *mt100 = m_newMenu->addAction(QStringLiteral("Платежное поручение (MT100)"));
    mt100->setObjectName(QStringLiteral("mNewMT100"));
    connect(mt100, &QAction::triggered, add, &QAction::trigger);
    const struct
    {
        const char *name;
        const char16_t *text;
        int docClass;
    } orders[] = {
        {"mNewVBuy", u"Заявление на покупку валюты", DocClassVBuy},
        {"mNewVSell", u"Заявление на продажу валюты", DocClassVSell},
        {"mNewValmove", u"Заявление на списание с транзитного счета", DocClassValmove},
    };
    for (const auto &order : orders) {
        QAction *a = m_newMenu->addAction(QString::fromUtf16(order.text));
        a->setObjectName(QString::fromLatin1(order.name));
        // Copied out so that the handler holds the class number by value after the array is gone.
        const int docClass = order.docClass;
        connect(a, &QAction::triggered, this, [this, docClass] {
            runCommand([this, docClass] { newDocumentOfClass(docClass); });
        });
    }
}

void TpiDocuments::ReadSettings(QSettings &settings)
{
    TCustomDBAPlugin::ReadSettings(settings);
    // The menu is rebuilt only when the currency flag changes; a rouble account keeps the initial
    // false flag, so its first read builds nothing new.
    if (m_currencyMenu != !RoubleAccount) {
        m_currencyMenu = !RoubleAccount;
        buildNewMenu();
    }
    // The QR commands are enabled only for rouble accounts.
    m_qr->setEnabled(RoubleAccount);
}

QString TpiDocuments::FilterCondition()
{
    QString condition = TCustomDBAPlugin::FilterCondition();
    // Outgoing (index 1) keeps rows with #Direction 0, incoming (index 2) those with #Direction 1;
    // index 0 adds nothing.
    switch (m_filter1->currentIndex()) {
    case 1:
        condition += AndPrefix() + QStringLiteral("[#Direction]=0");
        break;
    case 2:
        condition += AndPrefix() + QStringLiteral("[#Direction]=1");
        break;
    default:
        break;
    }
    // Index 1 keeps rows whose Sign is Приход, index 2 those whose Sign is Расход; index 0 adds
    // nothing.
    switch (m_filter2->currentIndex()) {
    case 1:
        condition += AndPrefix() + QStringLiteral("[Sign]='Приход'");
        break;
    case 2:
        condition += AndPrefix() + QStringLiteral("[Sign]='Расход'");
        break;
    default:
        break;
    }
    return condition;
}

QString TpiDocuments::OrderClause()
{
    const QString order = TCustomDBAPlugin::OrderClause();
    // With no sort chosen in the base class, rows go by date and then by ID, so documents of the
    // same date keep a fixed order.
    return order.isEmpty() ? QStringLiteral("[TheDate],[#ID]") : order;
}

// The balance panel is recomputed after every reload, but only while the module is active.
void TpiDocuments::RefreshData()
{
    TCustomDBAPlugin::RefreshData();
    if (Active)
        UpdateBalances();
}

QList<double> TpiDocuments::ListTotals()
{
    // The scope is the list's own conditions (PeriodCondition and
    // FilterCondition); a list without its date period has its totals read
    // over its rows.
    if (PeriodCondition().isEmpty() ||
        Props.FieldDate.compare(QStringLiteral("TheDate"), Qt::CaseInsensitive) != 0 ||
        Props.FieldsTotal != QStringList{QStringLiteral("Amount")})
        return TCustomDBAPlugin::ListTotals();
    using Scope = DocumentListScope;
    Scope scope;
    scope.accountId = AccountID;
    scope.from = PeriodStart(); // the end itself when the range is off
    scope.to = PeriodEnd();
    // Mapped from the same box indexes as FilterCondition, so the total matches the rows shown: 1
    // is Outgoing, 2 Incoming, otherwise All.
    scope.direction = m_filter1->currentIndex() == 1   ? Scope::Direction::Outgoing
                      : m_filter1->currentIndex() == 2 ? Scope::Direction::Incoming
                                                       : Scope::Direction::All;
    // Index 1 (Приход) maps to Credit and index 2 (Расход) to Debit; index 0 counts both.
    scope.side = m_filter2->currentIndex() == 1   ? Scope::Side::Credit
                 : m_filter2->currentIndex() == 2 ? Scope::Side::Debit
                                                  : Scope::Side::Both;
    // One value, since Amount is the only total column.
    return {DocumentListAmount(scope)};
}

void TpiDocuments::UpdateBalances()
{
    // Computed for the period end, so a later period shows a later balance; the caption takes the
    // date the result reports.
    const AccountBalance balance = ComputeAccountBalance(AccountID, PeriodEnd());
    m_tabNeBalance->setText(BalanceCaption(balance.balanceDate));
    showAmount(m_neBalance, balance.balance);
    showAmount(m_neBalanceVirtual, balance.running);
}

bool TpiDocuments::rowIsReceived() const
{
    // False when there is no current row; otherwise any non-zero #Direction counts as received.
    return currentRow() >= 0 &&
           Dataset()->value(currentRow(), QStringLiteral("#Direction")).toInt() != 0;
}

void TpiDocuments::UpdateCommands()
{
    TCustomDBAPlugin::UpdateCommands();
    const bool current = HasCurrentRecord();
    const bool outgoing = current && !rowIsReceived();
    // These four work only on outgoing documents, so a received row or no row disables them.
    for (const char *name : {"bSend", "bRestartDocument", "bEvents", "bStopPayment"})
        action(name)->setEnabled(outgoing);
    action("mDropRO")->setEnabled(current);
    if (outgoing)
        action("bDuplicateRecord")->setEnabled(true);
}

bool TpiDocuments::ExecuteRecordDialog(qint64 id, int mode)
{
    const QDate today = QDate::currentDate();
    qint64 recordId = id;
    // A new document opens the payment form for a rouble account and the MT100 form otherwise.
    if (mode == dmNew)
        return RoubleAccount ? OpenPaymentDialog(recordId, dmNew, AccountID, today)
                             : OpenMT100Dialog(recordId, dmNew, AccountID, today);
    const auto row = OpenQuery(QStringLiteral("select * from documents where id=") + IntToText(id));
    if (row->isEmpty())
        return false;
    // A received credit is a row whose sign is 1 and whose direction is non-zero; it cannot be
    // copied.
    const bool receivedCredit = row->field(QStringLiteral("sign")).asFloat() == 1 &&
                                row->field(QStringLiteral("direction")).asInteger() != 0;
    if (mode == dmCopy && receivedCredit)
        return false;
    // The bank may hold it: nothing to edit until its answer is known.
    if (mode == dmEdit)
        CheckDocumentAnswered(id);
    // A read-only document opened for editing is shown in view mode instead.
    if (mode == dmEdit && row->field(QStringLiteral("ReadOnly")).asBoolean())
        mode = dmView;
    const auto dialogMode = DialogMode(mode);
    switch (row->field(QStringLiteral("DocClass")).asInteger()) {
    case 0:
    case 1:
        // Classes 0 and 1 open the payment dialog only on a rouble account and not for a received
        // credit; any other case only shows the document.
        if (RoubleAccount && !receivedCredit)
            return OpenPaymentDialog(recordId, dialogMode, AccountID, today);
        return ShowAbstractDocument(id, m_panel);
    case DocClassPayment:
        return OpenPaymentDialog(recordId, dialogMode, AccountID, today);
    case DocClassMT100:
        return OpenMT100Dialog(recordId, dialogMode, AccountID, today);
    case DocClassVBuy:
        return OpenVBuyDialog(recordId, dialogMode, AccountID, today);
    case DocClassVSell:
        return OpenVSell1Dialog(recordId, dialogMode, AccountID, today);
    case DocClassValmove:
        return OpenValmoveDialog(recordId, dialogMode, AccountID, today);
    default:
        // Unknown classes are only shown, and false reports that nothing was changed.
        ShowAbstractDocument(id, m_panel);
        return false;
    }
}

void TpiDocuments::newDocumentOfClass(int docClass)
{
    qint64 id = 0;
    const QDate today = QDate::currentDate();
    bool changed = false;
    // VBuy and VSell have their own dialogs; any other class opens the Valmove dialog.
    if (docClass == DocClassVBuy)
        changed = OpenVBuyDialog(id, dmNew, AccountID, today);
    else if (docClass == DocClassVSell)
        changed = OpenVSell1Dialog(id, dmNew, AccountID, today);
    else
        changed = OpenValmoveDialog(id, dmNew, AccountID, today);
    if (changed)
        RefreshData();
}

QList<qint64> TpiDocuments::selectedIds()
{
    QList<qint64> ids;
    ForEachSelected([&ids](qint64 id) {
        // Ids of zero or below are dropped, so a row without a stored id never reaches a command.
        if (id > 0)
            ids.append(id);
    });
    return ids;
}

void TpiDocuments::forEachDocument(const std::function<void(qint64)> &command)
{
    // Nothing runs and nothing reloads without a current row.
    if (!HasCurrentRecord())
        return;
    // Each document changes in its own transaction: a failure stops the
    // command, the documents before it keep their change.
    for (const qint64 id : selectedIds())
        command(id);
    RefreshData();
}

void TpiDocuments::SendDocuments()
{
    forEachDocument([](qint64 id) { SendDocument(id); });
}

void TpiDocuments::RestartDocuments()
{
    forEachDocument([](qint64 id) { TakeDocumentBack(id); });
}

void TpiDocuments::StopPayment()
{
    // Works on the current row only, not the selection, and never on a received document.
    if (SelectedID <= 0 || rowIsReceived())
        return;
    const qint64 id = SelectedID;
    CheckDocumentAnswered(id); // told before the question, not after it
    QMessageBox box(QMessageBox::Question, QStringLiteral("Отзыв платежа"),
                    BoardText(StopPaymentQuestion(id)), QMessageBox::NoButton, m_panel);
    box.setObjectName(QStringLiteral("StopPaymentQuestion"));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    // No is both the default and the Escape button, so only an explicit Yes goes on.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() != yes)
        return;
    // A zero result shows no notice and does not reload the list.
    if (QueueStopPayment(id) == 0)
        return;
    ShowBoard(StopPaymentNotice(id), QStringLiteral("Отзыв платежа подготовлен"), 1, m_panel);
    RefreshData();
}

void TpiDocuments::ShowEvents()
{
    // Works on the current row only, and only when it has a non-zero id.
    if (SelectedID != 0)
        ShowDocumentHistory(SelectedID, m_panel);
}

void TpiDocuments::DropReadOnly()
{
    forEachDocument([](qint64 id) { ClearDocumentReadOnly(id); });
}

void TpiDocuments::PrintDocuments()
{
    if (!HasCurrentRecord())
        return;
    const QList<qint64> ids = selectedIds();
    // A missing form is told before the preview opens.
    for (const qint64 id : ids) {
        try {
            checkDocumentPrintable(id);
        } catch (const PrintFormError &e) {
            QMessageBox::critical(m_panel, QStringLiteral("Печать"),
                                  QStringLiteral("Подробности: ") + e.message());
            return;
        }
    }
    // One job for the whole selection, each document on its own pages.
    const QString title = ids.size() == 1
                              ? QStringLiteral("Печать документа")
                              : QStringLiteral("Печать документов (%1)").arg(ids.size());
    previewPrint(m_panel, title, [this](QPagedPaintDevice &device) { PrintSelectedOn(device); });
}

void TpiDocuments::PrintRecord(qint64 id, QPagedPaintDevice &device)
{
    PrintDocument(id, device);
}

void TpiDocuments::PrintList()
{
    if (Dataset()->rowCount() == 0)
        return;
    // All rows are fetched first, so the printed list covers the whole result and not just the
    // rows fetched so far.
    Dataset()->fetchAll();
    DocumentListPrint list;
    list.accountId = AccountID;
    list.dateBegin = PeriodStart();
    list.dateEnd = PeriodEnd();
    // The documents go to the printout in the list's current order.
    for (int row = 0; row < Dataset()->rowCount(); ++row)
        list.documentIds.append(Dataset()->value(row, Props.FieldID).toLongLong());
    // list is captured by reference; this is valid because previewPrint returns only after the
    // preview closes.
    previewPrint(m_panel, QStringLiteral("Печать списка"),
                 [&list](QPagedPaintDevice &device) { PrintDocumentList(list, device); });
}
