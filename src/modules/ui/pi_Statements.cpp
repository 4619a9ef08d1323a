#include "modules/ui/pi_Statements.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/TextPrinter.h"
#include "modules/ui/MessageRecords.h"

#include <QAction>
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
    settings.orientation = NeedsLandscape(lines) ? 1 : 0;
    PrintTextLines(lines, settings, device);
}

void TpiStatements::PrintStatements()
{
    PrintSelectedTexts(*this, [this](qint64 id, QPagedPaintDevice &device) {
        PrintStatement(id, device);
    });
}
