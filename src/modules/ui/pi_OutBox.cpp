/*
 * Manages the queue of outgoing messages. Adding asks for a text and queues it, viewing shows a
 * queued message's text, and deleting cancels a queued message. A module menu item queues text
 * files picked by the user. The list has no date field, and its print and duplicate commands are
 * hidden.
 */
#include "modules/ui/pi_OutBox.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "exchange/MailboxActions.h"
#include "widgets/dg_InputText.h"
#include "modules/ui/MessageRecords.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

TpiOutBox::TpiOutBox(QObject *parent) : TCustomDB1Plugin(parent)
{
    setObjectName(QStringLiteral("TpiOutBox"));
    Props.ViewDataObject = QStringLiteral("v_OutBox");
    Props.MasterDataObject = QStringLiteral("OutBox");
    Props.FieldDate.clear();
    action("bDuplicateRecord")->setVisible(false);
    action("bPrint")->setVisible(false);
    QMenu *menu = addModuleMenu(QStringLiteral("Сообщения"));
    QAction *import = menu->addAction(QStringLiteral("Импорт сообщений из текстового файла"));
    import->setObjectName(QStringLiteral("mImportText"));
    connect(import, &QAction::triggered, this, [this] { runCommand([this] { ImportTextFiles(); }); });
}

bool TpiOutBox::ExecuteRecordDialog(qint64 id, int mode)
{
    // Mode 0 is the only one that creates a record; it returns true only once a text was entered
    // and queued, and false when the input is cancelled.
    if (mode == 0) {
        QString text;
        if (!InputText(text, QStringLiteral("Введите текстовое сообщение"), panPlugin()))
            return false;
        QueueTextMessage(text);
        return true;
    }
    ShowRecordText(
        ScalarText(QStringLiteral("SELECT [Message] FROM [Outbox] WHERE ID=") + IntToText(id)),
        QStringLiteral("Текстовое сообщение"), panPlugin());
    return false;
}

void TpiOutBox::DeleteRecord(qint64 id)
{
    // Ids of zero or below are ignored.
    if (id > 0)
        CancelOutBoxMessage(id);
}

void TpiOutBox::ImportTextFiles()
{
    const QStringList paths =
        FileDialog::openFileNames(panPlugin(), QString(), QString(),
                                  QStringLiteral("Текстовые файлы (*.TXT *.txt);;Все файлы (*)"));
    // A cancelled file dialog gives an empty list, so nothing is queued.
    if (paths.isEmpty())
        return;
    QueueFiles(paths);
}

void TpiOutBox::QueueFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        // Only MessageFileError is caught here; any other exception leaves the loop and skips the
        // refresh below.
        try {
            QueueTextFile(path);
        } catch (const MessageFileError &e) {
            QMessageBox::critical(panPlugin(), QStringLiteral("Импорт сообщений"), e.message());
            break;
        }
    }
    // Runs after a break too, so the list shows whatever was queued before the error.
    RefreshData();
}
