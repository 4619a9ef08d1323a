#pragma once

#include "data/AppError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The internet-bank access key: its key file, the key message to the bank,
// and the key loaded for this run of the program.

// A key file that cannot be read or parsed; message() is the sentence shown
// to the user ("Ошибка загрузки файла электронного ключа" and the path).
class KeyFileError : public AppError
{
public:
    using AppError::AppError;
};

// The loaded key; length 0 means no key is loaded.
struct TVIRELINEKEY
{
    QString uid;
    QString net;    // the scramble key of the internet-bank traffic
    QByteArray key; // the key block
    qsizetype length() const { return key.size(); }
    bool loaded() const { return !key.isEmpty(); }
};

// The one loaded key of the process.
TVIRELINEKEY &VirelineKey();

// Loads the element `name` of the key file at path into VirelineKey().
// False without a message when no file is there or the element holds no
// bytes; throws KeyFileError when the file cannot be read or parsed (the
// loaded key is then empty).
bool LoadKey(const QString &path, const QString &name = QStringLiteral("sec"));
// Forgets the loaded key.
void UnloadKey();

// What a key file or key message is made of.
struct KeyFileFields
{
    QString uid;
    QString net;
    QString clientNumber; // the setting client.number
    QString host;         // the workstation's network name
    QDateTime created;
};

// The identifiers of a new key: uid and net, 40 random characters each.
KeyFileFields NewKeyFields();
// The fields with the client number from the settings, this computer's name
// and the current time; needs the installation database.
KeyFileFields CurrentKeyFields(const QString &uid, const QString &net);

// The key element: "<name len=.. crc=..>", the block in 32-digit lines
// indented by two blanks, "</name>"; its lines are separated by CR alone.
QString KeyElement(const QString &name, const QByteArray &block);
// The key text: the layout with CR LF line ends holding the key element.
// Throws AppError when a value would break the key message's envelope.
QString KeyFileText(const KeyFileFields &fields, const QString &name, const QByteArray &block);
// Writes the key file (the "sec" element with the private block) in
// Windows-1251 with CR LF line ends, mode 0600. Throws AppError.
void SaveKeyFile(const QString &path, const KeyFileFields &fields, const QByteArray &privateBlock);
// The proposed file name "vrl_" + uid + ".key".
QString KeyFileName(const QString &uid);

// The key message to the bank holding the "pub" element with the public block.
QString KeyMessage(const KeyFileFields &fields, const QByteArray &publicBlock);
// Queues the key message in the out-box; returns the OutBox row's id.
// Throws DbError.
qint64 QueueKeyMessage(const QString &message);
