/*
 * Runs the bank simulator as a child process for one test. The constructor writes a configuration
 * into a temporary folder, starts the binary on port 0 of the loopback address, and reads the port
 * it chose from its first output line. The destructor stops it. Tests then talk to it over HTTP
 * through http, where control and state wrap the /sim/ JSON API. The constants name the two
 * clients that the generated configuration holds, and the free functions build a rouble payment
 * message and convert text to and from base64 of the bytes toCp1251 gives.
 */
#pragma once

// A taliron-banksim for one test: its configuration and state in a temporary
// folder, started on a free port of 127.0.0.1 and stopped through its
// QProcess handle when the object goes.

#include "data/Codepage.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace banksim {

// Two clients of one bank (BIC 044525999); account keys are valid there.
inline const QString kBic = QStringLiteral("044525999");
// These values are written into the configuration by writeConfig, so they hold only when
// configFile is empty.
inline const QString kClientA = QStringLiteral("client-a");
inline const QString kPassA = QStringLiteral("pass-a");
inline const QString kRubA = QStringLiteral("40702810600000000001");
inline const QString kUsdA = QStringLiteral("40702840900000000001");
inline const QString kClientB = QStringLiteral("client-b");
inline const QString kPassB = QStringLiteral("pass-b");
inline const QString kRubB = QStringLiteral("40702810900000000002");
// Passed to the simulator with --fixed-sms-code, so tests know the code it expects.
inline const QString kSmsCode = QStringLiteral("424242");

struct SimOptions
{
    // Written to execute_delay_ms and session_seconds of the [bank] section. Like extraIni, these
    // are unused when configFile is set.
    int executeDelayMs = 0;
    int sessionSeconds = 300;
    QString extraIni; // appended to the configuration file
    // A configuration file to copy in place of the two clients above (then
    // extraIni is not used).
    QString configFile;
    QStringList extraArguments; // appended to the command line
};

class BankSimProcess
{
public:
    // The configuration must exist before start passes its path. A failed ASSERT in either call
    // returns only from that member, so callers check port() for 0.
    explicit BankSimProcess(const SimOptions &options = {}) : m_options(options)
    {
        writeConfig();
        start();
    }

    ~BankSimProcess() { stop(); }

    QString folder() const { return m_dir.path(); }
    QString configPath() const { return m_dir.filePath(QStringLiteral("bank.ini")); }
    QString statePath() const { return m_dir.filePath(QStringLiteral("state.db")); }
    quint16 port() const { return m_port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString endpoint() const { return base() + QStringLiteral("/taliron750/taliron750.asmx"); }
    // Everything the simulator wrote so far (its log).
    QString log()
    {
        // Once the process has stopped, stop has already moved its remaining output into m_log, so
        // reading is skipped.
        if (m_process.state() != QProcess::NotRunning)
            m_log += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_log;
    }

    void start()
    {
        // The folder comes from a build-time macro pasted into the string literal.
        m_process.setProgram(QStringLiteral(TALIRON_BINARY_DIR "/taliron-banksim"));
        // Listening on port 0 lets the system pick a free port. The real port is read back from
        // the first output line.
        m_process.setArguments(QStringList{QStringLiteral("--config"), configPath(),
                                           QStringLiteral("--state"), statePath(),
                                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                           QStringLiteral("--fixed-sms-code"), kSmsCode} +
                               m_options.extraArguments);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(10000)) << "cannot start taliron-banksim";
        QByteArray line;
        // Reads one full line, with at most 100 waits of 100 ms each, about 10 s in all. It stops
        // early if the process has exited and nothing is left to read.
        for (int i = 0; i < 100 && !line.endsWith('\n'); ++i) {
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
            line += m_process.readLine();
        }
        const QByteArray prefix = "listening on http://127.0.0.1:";
        ASSERT_TRUE(line.startsWith(prefix))
            << "first line: " << line.constData() << m_process.readAllStandardError().constData();
        m_port = quint16(line.mid(prefix.size()).trimmed().toUInt());
        ASSERT_NE(m_port, 0);
    }

    void stop()
    {
        // Returns at once when the process is not running, so an explicit stop followed by the
        // destructor does nothing the second time.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Output is collected before the process goes, so log() still returns it afterwards.
        m_log += QString::fromUtf8(m_process.readAllStandardOutput());
        // Asks the process to end first, and kills it only if it has not exited within 5 s.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // One request to the simulator, within 10 s; returns the status and body.
    QPair<int, QByteArray> http(const QString &path, const QByteArray &method = "GET",
                                const QByteArray &body = {})
    {
        // Uses a fresh manager for each call. The local loop below blocks until the reply finishes
        // or 10 s pass, whichever comes first.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(base() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // Skips the loop when the reply has already finished.
        if (!reply->isFinished())
            loop.exec();
        // After a timeout or a failed connection there is no status attribute, and toInt gives 0,
        // alongside whatever body arrived.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        // Cuts off a reply that is still running before it is deleted.
        reply->abort();
        delete reply;
        return {status, answer};
    }

    // POSTs the JSON body to /sim/<what>. A status other than 200 is reported, but the parsed body
    // is still returned, and it is empty when the answer is not a JSON object.
    QJsonObject control(const QString &what, const QJsonObject &body)
    {
        const auto [status, answer] =
            http(QStringLiteral("/sim/") + what, "POST", QJsonDocument(body).toJson());
        EXPECT_EQ(status, 200) << answer.constData();
        return QJsonDocument::fromJson(answer).object();
    }

    // With an empty netuid, the parameter is still sent with no value.
    QJsonObject state(const QString &netuid = {})
    {
        return QJsonDocument::fromJson(http(QStringLiteral("/sim/state?netuid=") + netuid).second)
            .object();
    }

    double balance(const QString &account)
    {
        // Returns -1 when the account is missing from balances or the state could not be read,
        // which keeps it apart from a zero balance.
        return state().value(QStringLiteral("balances")).toObject().value(account).toDouble(-1);
    }

private:
    void writeConfig()
    {
        // A given configuration file is copied as it is, and none of the INI options are written.
        if (!m_options.configFile.isEmpty()) {
            ASSERT_TRUE(QFile::copy(m_options.configFile, configPath()))
                << m_options.configFile.toStdString();
            return;
        }
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The placeholders are filled in order: %1 is the bank code, %2 and %3 the delay and
        // session length, %4 to %7 client A's login, password, rouble account (1000.00) and dollar
        // account (500.00), and %8 to %10 client B's login, password and rouble account (0).
        // extraIni follows the generated sections, so it can add new ones such as [serve].
        const QString ini =
            QStringLiteral("[bank]\nname=\"Bank Test\"\nbic=%1\ncorr_account=30101810400000000999\n"
                           "execute_delay_ms=%2\nsession_seconds=%3\n\n"
                           "[client_1]\nnetuid=%4\nnetpass=%5\nnumber=0001\nname=\"OOO Alpha\"\n"
                           "inn=7701234567\nkpp=770101001\naccounts=%6:1000.00, %7:500.00\n\n"
                           "[client_2]\nnetuid=%8\nnetpass=%9\nnumber=0002\nname=\"OOO Beta\"\n"
                           "inn=7702345678\nkpp=770201001\naccounts=%10:0\n\n")
                .arg(kBic)
                .arg(m_options.executeDelayMs)
                .arg(m_options.sessionSeconds)
                .arg(kClientA, kPassA, kRubA, kUsdA, kClientB, kPassB, kRubB) +
            m_options.extraIni;
        file.write(ini.toUtf8());
    }

    SimOptions m_options;
    // Removed when the object goes, after the destructor body has stopped the process.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_log;
};

// A rouble payment message as the bank reads it.
struct PaymentFields
{
    // The defaults describe a 150.00 payment from client A's rouble account to client B's at the
    // same bank. Tests change single fields.
    QString number = QStringLiteral("17");
    QString date = QStringLiteral("05.03.2024");
    QString amount = QStringLiteral("150.00");
    QString payer = kRubA;
    QString beneficiary = kRubB;
    QString bic = kBic;
    QString subject = QStringLiteral("PAYMENT.RUR");
};

inline QString paymentMessage(const PaymentFields &f)
{
    // %1 is the subject and %2 the number, which appears twice and is replaced in both places. %3
    // to %7 are the date, amount, payer, beneficiary and BIC. Lines end in CR LF.
    return QStringLiteral("YZYZ\r\n;TALIRON7 DATA RECORD\r\nSUBJECT: %1\r\n:: ПЛАТЕЖНОЕ ПОРУЧЕНИЕ "
                          "No %2\r\n\r\n"
                          "DocumentID: 1\r\n"
                          "+------------------------------+\r\n"
                          "|DocNumber: %2      |TheDate: %3|\r\n"
                          "|Amount: %4                     |\r\n"
                          "|OriginatorAccount: %5|\r\n"
                          "|Originator: OOO Alpha          |\r\n"
                          "|Beneficiary: OOO Beta          |\r\n"
                          "|BeneficiaryAccount: %6|\r\n"
                          "|BeneficiaryBankBIC: %7         |\r\n"
                          "|Details: оплата по счету 5     |\r\n"
                          "+------------------------------+\r\n\r\nNNNN\r\n")
        .arg(f.subject, f.number, f.date, f.amount, f.payer, f.beneficiary, f.bic);
}

// Base64 of the bytes toCp1251 produces. fromBase64Cp1251 reverses it.
inline QString base64Cp1251(const QString &text)
{
    return QString::fromLatin1(toCp1251(text).toBase64());
}

inline QString fromBase64Cp1251(const QString &base64)
{
    return fromCp1251(QByteArray::fromBase64(base64.toLatin1()));
}

} // namespace banksim
