/*
 * Shows the received statements of one account and adds three commands to the module's toolbar: a
 * request for a new statement, an export for the accounting program and a chart of balances and
 * turnovers. The export and the chart also appear in the module's menu. Printing and viewing read
 * the stored statement text by ID. The export gathers the date span of the selected statements and
 * writes it through ExportStatementOneCFile, then reports the totals it got back.
 */
#include "modules/ui/pi_Statements.h"

#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/StatementExport.h"
#include "print/TextPrinter.h"
#include "modules/ui/MessageRecords.h"
#include "modules/ui/dg_AccountChart.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

TpiStatements::TpiStatements(QObject *parent) : TCustomDBAPlugin(parent)
{
    setObjectName(QStringLiteral("TpiStatements"));
    Props.ViewDataObject = QStringLiteral("v_Statements");
    Props.MasterDataObject = QStringLiteral("Statements");
    Props.FieldDate = QStringLiteral("ReceiveDate");
    action("bNewRecord")->setVisible(false);
    action("bDuplicateRecord")->setVisible(false);
    QAction *print = action("bPrint");
    disconnect(print, &QAction::triggered, this, nullptr);
    connect(print, &QAction::triggered, this, [this] { runCommand([this] { PrintStatements(); }); });
    QAction *send = new QAction(panPlugin()->style()->standardIcon(QStyle::SP_ArrowUp),
                                QStringLiteral("Запросить выписку"), this);
    send->setObjectName(QStringLiteral("bSend"));
    send->setToolTip(QStringLiteral("Запросить выписку"));
    ControlHolder()->addAction(send);
    // The request is only announced through statementRequested with the current AccountID; nothing
    // is sent from this module.
    connect(send, &QAction::triggered, this, [this] { emit statementRequested(AccountID); });
    QAction *toOneC = new QAction(panPlugin()->style()->standardIcon(QStyle::SP_DialogSaveButton),
                                  QStringLiteral("Экспорт выписки в 1С…"), this);
    toOneC->setObjectName(QStringLiteral("bExportStatement1C"));
    toOneC->setToolTip(QStringLiteral("Экспорт выписки в 1С"));
    ControlHolder()->addAction(toOneC);
    QMenu *menu = addModuleMenu(QStringLiteral("Выписки"));
    menu->addAction(toOneC);
    connect(toOneC, &QAction::triggered, this,
            [this] { runCommand([this] { ExportStatementOneC(); }); });
    QAction *chart = new QAction(panPlugin()->style()->standardIcon(QStyle::SP_FileDialogInfoView),
                                 QStringLiteral("Остатки и обороты…"), this);
    chart->setObjectName(QStringLiteral("bAccountChart"));
    chart->setToolTip(QStringLiteral("График остатков и оборотов по счету за период"));
    ControlHolder()->addAction(chart);
    menu->addAction(chart);
    // The chart dialog is built on each click for the current account and period, and runs
    // modally.
    connect(chart, &QAction::triggered, this, [this] {
        runCommand([this] {
            TdgAccountChart dialog(AccountID, PeriodStart(), PeriodEnd(), panPlugin());
            dialog.exec();
        });
    });
}

void TpiStatements::ExportStatementOneC()
{
    // Both start as invalid dates, so the first usable statement sets them.
    QDate from, to;
    // Takes the earliest start and the latest end over the selected statements, skipping one whose
    // stored end is not a valid date; selected spans of days 3–5 and 4–9 give 3 to 9.
    ForEachSelected([&from, &to](qint64 id) {
        const StatementDays days = StoredStatementDays(id);
        if (!days.to.isValid())
            return;
        from = from.isValid() ? qMin(from, days.from) : days.from;
        to = to.isValid() ? qMax(to, days.to) : days.to;
    });
    if (!from.isValid()) {
        from = PeriodStart();
        to = PeriodEnd();
    }
    // An unset or blank folder setting falls back to the user's home folder.
    QString folder = GetSetting(StatementExportFolderKey()).trimmed();
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString account = AccountDesignation(AccountID);
    // The suggested file name is built from the folder, the account designation and the end date.
    const QString path = FileDialog::saveFileName(
        panPlugin(), QStringLiteral("Экспорт выписки в 1С"),
        FreeStatementFileName(folder, account, to),
        QStringLiteral("Файлы обмена с 1С (*.txt);;Все файлы (*)"));
    // An empty path means the save dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    const AccountStatementPeriod written = ExportStatementOneCFile(path, AccountID, from, to);
    // The first arg call fills %1 to %8 with strings and the second fills %9 with the count of
    // movements; amounts are held in cents, so 12345 is shown as 123.45.
    QMessageBox::information(
        panPlugin(), QStringLiteral("Экспорт выписки в 1С"),
        QStringLiteral("Выписка по счету %1 с %2 по %3 выгружена в файл\n%4\n\n"
                       "Входящий остаток: %5\nПоступило: %6\nСписано: %7\nИсходящий остаток: "
                       "%8\nДокументов: %9")
            .arg(account, from.toString(QStringLiteral("dd.MM.yyyy")),
                 to.toString(QStringLiteral("dd.MM.yyyy")), QDir::toNativeSeparators(path),
                 CurrencyText(double(written.openingCents) / 100), CurrencyText(double(written.inCents) / 100),
                 CurrencyText(double(written.outCents) / 100), CurrencyText(double(written.closingCents) / 100))
            .arg(written.movements.size()));
}

bool TpiStatements::ExecuteRecordDialog(qint64 id, int)
{
    ShowRecordText(ScalarText(QStringLiteral("SELECT [Statement] FROM [Statements] WHERE [ID]=") +
                              IntToText(id)),
                   QStringLiteral("Текстовое сообщение"), panPlugin());
    return false;
}

void TpiStatements::PrintStatement(qint64 id, QPagedPaintDevice &device)
{
    const QStringList lines = SplitTextLines(ScalarText(
        QStringLiteral("SELECT [Statement] FROM [Statements] WHERE [ID]=") + IntToText(id)));
    TPrintMatrixSettings settings =
        InitPrintSettings(QStringLiteral("STATEMENT OF ACCOUNT [") + IntToText(id) +
                          QLatin1Char(']'));
    // Orientation 1 is chosen when NeedsLandscape finds the lines too wide, 0 otherwise.
    settings.orientation = NeedsLandscape(lines) ? 1 : 0;
    PrintTextLines(lines, settings, device);
}

void TpiStatements::PrintStatements()
{
    PrintSelectedTexts(*this, [this](qint64 id, QPagedPaintDevice &device) {
        PrintStatement(id, device);
    });
}
