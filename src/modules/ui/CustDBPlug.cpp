/*
 * Adds template printing to the grid modules, then a statement-request menu, then binding to one
 * account. PrintSelected shows the printer dialog and calls PrintSelectedOn, which opens one
 * PrintJob and calls PrintRecord for each selected id. PrintRecord fills the DOCUMENT data pool
 * from the wide view's row and has a TFishProcessor print the template's sections.
 * TCustomDBAPlugin reads its account in ReadSettings, shows it in a title above the grid and
 * limits the filter to that account.
 */
#include "modules/ui/CustDBPlug.h"

#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "print/FieldFunctions.h"
#include "print/FishProcessor.h"
#include "print/PrintDocument.h"
#include "print/PrintJob.h"
#include "print/ui/PrintProgress.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>

TCustomDBPlugin::TCustomDBPlugin(QObject *parent) : TCustomGridPlugin(parent)
{
    // The print action is the one the base class created under the name bPrint, found here by that
    // name.
    connect(action("bPrint"), &QAction::triggered, this, [this] { runCommand([this] { PrintSelected(); }); });
}

void TCustomDBPlugin::PrintRecord(qint64 id, QPagedPaintDevice &device)
{
    // The template is loaded again for every record. An empty one counts as absent, and the throw
    // stops the whole job.
    const QByteArray fish = LoadPrintTemplate(PrintTemplateName);
    if (fish.isEmpty())
        throw PrintFormError(QStringLiteral("нет шаблона печати ") + PrintTemplateName);
    TFishProcessor processor;
    processor.OnReturnField = ReturnFieldValue;
    processor.LoadFromBytes(fish);
    ScopedPool pool(std::make_unique<TDataPool>(QStringLiteral("DOCUMENT")));
    // Fills the DOCUMENT pool from the wide view's row with ID = id, so the template's fields read
    // that record.
    if (TDataPool *document = DataPools().FindPool(QStringLiteral("DOCUMENT"))) {
        const auto row = OpenQuery(QStringLiteral("SELECT * FROM [") + Props.WideDataObject +
                                   QStringLiteral("] WHERE [ID]=") + IntToText(id));
        FillPoolFromRecord(*document, *row);
    }
    processor.AddSection(PrintSectionName());
    const QString stamp = StampText();
    // The stamp section prints only when a subclass supplies stamp text, and its date is taken
    // from that text.
    if (!stamp.isEmpty()) {
        DataPools().SetTop(QStringLiteral("Event.1"), stamp);
        DataPools().SetTop(QStringLiteral("EventDate.1"), FindDateText(stamp));
        processor.AddSection(QStringLiteral("Stamp.1"));
    }
    processor.Print(device);
}

void TCustomDBPlugin::PrintSelected()
{
    if (PrintTemplateName.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_panel);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        PrintSelectedOn(printer);
    } catch (const PrintCancelled &) {
        // nothing was printed
    } catch (const std::exception &e) {
        QMessageBox::critical(m_panel, QStringLiteral("Печать"),
                              ErrorBoxText(QStringLiteral("Печать не выполнена."),
                                           QString::fromUtf8(e.what())));
    }
}

void TCustomDBPlugin::PrintSelectedOn(QPagedPaintDevice &device)
{
    // A print that stops early — cancelled between documents or failed on one —
    // aborts its job before the job ends and removes a file it was writing:
    // the selection is printed whole or not at all, never half a PDF.
    try {
        PrintJob job(device);
        // The progress total is the number of selected rows.
        PrintProgress progress(m_panel, int(selectedRowsInOrder().size()));
        // The inner handler aborts the device's job while the PrintJob is still alive. The outer
        // one runs after PrintJob's destructor and only then removes the partial file.
        try {
            ForEachSelected([this, &device, &progress](qint64 id) {
                progress.next();
                PrintRecord(id, device);
            });
        } catch (...) {
            AbortStoppedPrint(device);
            throw;
        }
    } catch (...) {
        RemoveStoppedPrintFile(device);
        throw;
    }
}

void TCustomDBPlugin::UpdateCommands()
{
    TCustomGridPlugin::UpdateCommands();
    // Without a print form the print command would do nothing.
    setCommandAvailable(action("bPrint"), Dataset()->rowCount() > 0, HasPrintCommand());
}

bool TCustomDBPlugin::CanModifyRecord(qint64 id)
{
    // An id of 0 or below means no row, which can never be modified. Otherwise a blank ICONNAME
    // means the row has no status icon yet.
    if (id <= 0)
        return false;
    try {
        return ScalarText(QStringLiteral("SELECT ICONNAME FROM ") + Props.MasterDataObject +
                          QStringLiteral(" WHERE ID=") + IntToText(id))
            .trimmed()
            .isEmpty();
    } catch (const DbError &) {
        return true; // the row cannot be checked; leave the decision to the dialog
    }
}

TCustomDB1Plugin::TCustomDB1Plugin(QObject *parent) : TCustomDBPlugin(parent)
{
    QMenu *request = addModuleMenu(QStringLiteral("Запрос"));
    QAction *statement = request->addAction(QStringLiteral("Запрос выписки по счету"));
    statement->setObjectName(QStringLiteral("mReqStmt"));
    // Sends AccountID as it is at the moment of the click, so an account read later in
    // ReadSettings is the one sent.
    connect(statement, &QAction::triggered, this, [this] { emit statementRequested(AccountID); });
}

TCustomDBAPlugin::TCustomDBAPlugin(QObject *parent) : TCustomDB1Plugin(parent)
{
    m_title = new QLabel(m_body);
    m_title->setObjectName(QStringLiteral("panTitle"));
    m_title->setFixedHeight(16 + 4);
    m_title->setIndent(6);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // The grid is taken out and added again so that the title label sits above it in the body
    // layout.
    m_body->layout()->removeWidget(DataGrid());
    m_body->layout()->addWidget(m_title);
    m_body->layout()->addWidget(DataGrid());
}

void TCustomDBAPlugin::ReadSettings(QSettings &settings)
{
    TCustomDB1Plugin::ReadSettings(settings);
    AccountNumber = AccountDesignation(AccountID);
    // The currency is characters 6 to 8 of the account designation, and RoubleAccount is true when
    // they are 810.
    AccountCurrency = AccountNumber.mid(5, 3);
    RoubleAccount = AccountCurrency == u"810";
    m_title->setText(AccountNumber + QStringLiteral(" - ") + PoolValue(QStringLiteral("client.name")));
}

QString TCustomDBAPlugin::FilterCondition()
{
    // AndPrefix adds " AND " only when an earlier part of the filter has already asked for a
    // prefix; otherwise the account condition stands alone.
    return TCustomDB1Plugin::FilterCondition() + AndPrefix() + QStringLiteral("[#AccountID]=") +
           IntToText(AccountID);
}
