// A queued currency-control certificate written to taliron-banksim over real
// HTTP: the bank takes the message and answers with "re.xml" under the
// certificate's reference.
#include "BankSimProcess.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/Certificates.h"
#include "documents/DataRecord.h"
#include "exchange/TransportService.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

// Builds and queues a certificate through the document layer, then sends the queued outbox message
// over SOAP under its reference and reads the bank's reply back.
TEST(CertificateReply, TheBankAnswersASentCertificateWithReXml)
{
    TestInstallation inst{DefaultSeedFolders()};
    LoadSettingsPool();
    // ID 0 opens an empty dataset, so append starts a new header.
    DataRecord header(QStringLiteral("SELECT * FROM v138_spd WHERE ID=:ID"));
    header.open(0);
    header.append();
    InitNewCertificate(CertificateKind::Spd, header);
    header.setValue(QStringLiteral("Ps"), QStringLiteral("A&B \"1\""));
    CertificateDetail row;
    row.insert(QStringLiteral("nrow"), 1);
    row.insert(QStringLiteral("docnumber"), QStringLiteral("ГТД-11"));
    // One detail row. SaveCertificate returns the new header's id, which SendCertificate then
    // queues.
    const qint64 id = SaveCertificate(CertificateKind::Spd, header, {row}, {});
    const CertificateSendResult sent = SendCertificate(CertificateKind::Spd, id);
    ASSERT_TRUE(sent.queued) << sent.reason.toStdString();
    const auto outbox =
        OpenQuery(QStringLiteral("SELECT * FROM OutBox WHERE ID=") + IntToText(sent.outBoxId));
    const QString reference = outbox->field(QStringLiteral("ReferenceID")).asString();
    const QString message = outbox->field(QStringLiteral("Message")).asString();
    // The outbox must carry the reference stored for this certificate, because the reply is
    // checked against it.
    ASSERT_EQ(reference, FindReference(id, RefTabV138Spd));

    BankSimProcess sim;
    ASSERT_NE(sim.port(), 0);
    taliron750Soap soap{QUrl(sim.endpoint())};
    soap.setTimeoutMs(10000);
    // The message is sent as base64 of its code-page bytes. A result of 0 means the write was
    // accepted.
    const auto write = soap.taliron750_write(kClientA, kPassA, QStringLiteral("x"), reference,
                                             base64Cp1251(message));
    EXPECT_EQ(write.result, 0);
    const auto list = soap.taliron750_listforread(kClientA, kPassA);
    // Exactly one message waits. Its id comes back in data and is passed to read.
    ASSERT_EQ(list.result, 1);
    const QString reply =
        fromBase64Cp1251(soap.taliron750_read(kClientA, kPassA, list.data.toInt()).data);
    EXPECT_TRUE(reply.contains(QStringLiteral("re.xml"))) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("uid=\"") + reference + QLatin1Char('"')));
    EXPECT_TRUE(reply.contains(QStringLiteral("Справка принята банком")));
    // The simulator's state for client A holds exactly one staff entry, and it is of kind
    // V138.SPD.
    const QJsonArray staff = sim.state(kClientA).value(QStringLiteral("staff")).toArray();
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff[0].toObject().value(QStringLiteral("kind")).toString(),
              QStringLiteral("V138.SPD"));
}

} // namespace
