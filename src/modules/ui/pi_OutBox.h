#pragma once

#include "modules/ui/CustDBPlug.h"

// The out-box module (catalogue code 20): the messages waiting to be sent.
// "Добавить" writes a text message to the bank, viewing shows a message,
// deleting takes a queued document back; text files can be queued as they are.
class TpiOutBox : public TCustomDB1Plugin
{
    Q_OBJECT
public:
    explicit TpiOutBox(QObject *parent = nullptr);

    bool HasRecordDialog() const override { return true; }

    bool ExecuteRecordDialog(qint64 id, int mode) override;
    void DeleteRecord(qint64 id) override;
    // "Импорт сообщений из текстового файла": the files chosen, each queued.
    void ImportTextFiles();
    // Queues the files in turn; one that cannot be read stops the import
    // with the error shown, the files before it stay queued.
    void QueueFiles(const QStringList &paths);
};
