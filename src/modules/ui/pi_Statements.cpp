#include "modules/ui/pi_Statements.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/TextPrinter.h"
#include "print/ui/dg_Text.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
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
    connect(send, &QAction::triggered, this, [this] { emit statementRequested(AccountID); });
}

bool TpiStatements::ExecuteRecordDialog(qint64 id, int)
{
    TdgText viewer(ScalarText(QStringLiteral("SELECT [Statement] FROM [Statements] WHERE [ID]=") +
                              IntToText(id)),
                   panPlugin());
    viewer.setWindowTitle(QStringLiteral("Текстовое сообщение"));
    viewer.exec();
    return false;
}

void TpiStatements::PrintStatement(qint64 id, QPagedPaintDevice &device)
{
    const QStringList lines = SplitTextLines(ScalarText(
        QStringLiteral("SELECT [Statement] FROM [Statements] WHERE [ID]=") + IntToText(id)));
    TPrintMatrixSettings settings =
        InitPrintSettings(QStringLiteral("STATEMENT OF ACCOUNT [") + IntToText(id) +
                          QLatin1Char(']'));
    settings.orientation = NeedsLandscape(lines) ? 1 : 0;
    PrintTextLines(lines, settings, device);
}

void TpiStatements::PrintStatements()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, panPlugin());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        ForEachSelected([this, &printer](qint64 id) { PrintStatement(id, printer); });
    } catch (const std::runtime_error &e) {
        QMessageBox::critical(panPlugin(), QStringLiteral("Печать"), QString::fromUtf8(e.what()));
    }
}
