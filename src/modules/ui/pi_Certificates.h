#pragma once

#include "documents/Certificates.h"
#include "modules/ui/CustDBPlug.h"

// The list of currency-control certificates of one kind: the editor for new,
// changed and copied certificates, "На отправку" (bSend) for the selected
// ones and printing with the certificate's rows and notes.
class TpiV138 : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TpiV138(CertificateKind kind, QObject *parent = nullptr);

    CertificateKind kind() const { return m_kind; }
    bool HasRecordDialog() const override { return true; }
    bool ExecuteRecordDialog(qint64 id, int mode) override;
    void PrintRecord(qint64 id, QPagedPaintDevice &device) override;
    void UpdateCommands() override;
    // Queues every selected certificate that has no icon yet, then refreshes.
    void SendCertificates();

private:
    CertificateKind m_kind;
};

// The certificates of supporting documents (module 42).
class TpiV138_spd : public TpiV138
{
    Q_OBJECT
public:
    explicit TpiV138_spd(QObject *parent = nullptr) : TpiV138(CertificateKind::Spd, parent) {}
};

// The certificates of currency operations (module 41).
class TpiV138_svo : public TpiV138
{
    Q_OBJECT
public:
    explicit TpiV138_svo(QObject *parent = nullptr) : TpiV138(CertificateKind::Svo, parent) {}
};
