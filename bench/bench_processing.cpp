// Processing speed of received messages: 10 000 unprocessed InBox rows of
// every kind (replies, statements, payment lists, notices) in an
// installation database file. Target: under 5 s.
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/References.h"
#include "exchange/InboxProcessing.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int MessageCount = 10000;
constexpr int DocumentCount = 2000;
const QString kAccount = QStringLiteral("40702810600000000001");

struct SilentNotices : InboxNotices
{
    void Log(const QString &) override {}
};

QString envelope(const QString &subject, const QStringList &body)
{
    QStringList lines{QStringLiteral("YZYZ"), QStringLiteral(";TALIRON7 DATA RECORD"),
                      QStringLiteral("SUBJECT: ") + subject, QStringLiteral(":: BENCH"), QString()};
    lines += body;
    lines += {QString(), QStringLiteral("NNNN")};
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString statement(int i)
{
    QStringList body{QStringLiteral("ACCOUNT: ") + kAccount,
                     QStringLiteral("CREATED: 20240131 18:05"),
                     QStringLiteral("Дата: 31.01.2024 - 31.01.2024"),
                     QStringLiteral("Входящий остаток на 31.01.2024: 1000.00")};
    for (int row = 0; row < 20; ++row)
        body.append(QStringLiteral("|31.01.2024|%1      |ООО Получатель                |"
                                   "40702810900000000002|         150.00|               |")
                        .arg(row, 2));
    body.append(QStringLiteral("Исходящий остаток на 31.01.2024: %1.00").arg(1000 + i));
    return envelope(QStringLiteral("STATEMENT OF ACCOUNT"), body);
}

QString reply(const QString &reference)
{
    return envelope(QStringLiteral("re.doc"),
                    {QStringLiteral("<re><rec uid=\"%1\" re=\"Проведен 31.01.2024\"><data "
                                    "complydate=\"31.01.2024\" evdate=\"20240131 10:11:12\" "
                                    "icon=\"OK\" color=\"3487029\"/><server date=\"20240131 "
                                    "10:11:12\"/></rec></re>")
                         .arg(reference)});
}

QString paymentList(int i)
{
    QStringList body{QStringLiteral("<payments account=\"%1\">").arg(kAccount)};
    for (int entry = 0; entry < 4; ++entry) {
        body.append(QStringLiteral("<document serverID=\"%1\" tlserverID=\"%2\">")
                        .arg(i * 4 + entry)
                        .arg(700000 + i * 4 + entry));
        body.append(QStringLiteral("<payment docnumber=\"%1\" docdate=\"20240131\" "
                                   "amount=\"150.00\" priority=\"5\" thedate=\"20240131\">")
                        .arg(entry + 1));
        body.append(QStringLiteral(
            "<sender><name>ООО Плательщик</name><inn>7701234567</inn><kpp>770101001</kpp>"
            "<account>40702810100000000077</account><bic>044525999</bic><bankname>Bank</bankname>"
            "<bankcab>30101810400000000999</bankcab></sender>"));
        body.append(QStringLiteral(
            "<beneficiary><name>ООО Альфа</name><inn>7702345678</inn><kpp>770201001</kpp>"
            "<account>%1</account><bic>044525999</bic><bankname>Bank</bankname>"
            "<bankcab>30101810400000000999</bankcab></beneficiary>")
                        .arg(kAccount));
        body.append(QStringLiteral("<details>Оплата по счету %1</details></payment></document>")
                        .arg(i));
    }
    body.append(QStringLiteral("</payments>"));
    return envelope(QStringLiteral("SYNC"), body);
}

class Installation
{
public:
    Installation()
    {
        const QString path = m_dir.filePath(QStringLiteral("bench.db"));
        CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        TData::instance().OpenDatabase(path);
        TData::instance().login().CurrentUser = QStringLiteral("Admin");
        DbTransaction transaction;
        TableRecord account(QStringLiteral("Accounts"));
        account.setValue(QStringLiteral("Designation"), kAccount);
        const qint64 accountId = account.insert();
        QStringList references;
        for (int i = 0; i < DocumentCount; ++i) {
            TableRecord doc(QStringLiteral("Documents"));
            doc.setValue(QStringLiteral("AccountID"), accountId);
            doc.setValue(QStringLiteral("DocClass"), 101);
            doc.setValue(QStringLiteral("DocNumber"), i + 1);
            doc.setValue(QStringLiteral("Amount"), 150.0);
            references.append(DocumentReference(doc.insert(), RefTabDocuments));
        }
        // A quarter of each kind, mixed as they arrive.
        for (int i = 0; i < MessageCount; ++i) {
            switch (i % 4) {
            case 0:
                AddInBoxMessage(reply(references[i % DocumentCount]));
                break;
            case 1:
                AddInBoxMessage(statement(i));
                break;
            case 2:
                AddInBoxMessage(paymentList(i));
                break;
            default:
                AddInBoxMessage(envelope(QStringLiteral("MSG"),
                                         {QStringLiteral("Уважаемый клиент! Сообщение %1").arg(i)}));
                break;
            }
        }
        transaction.commit();
    }
    ~Installation() { TData::instance().CloseDatabase(); }

private:
    QTemporaryDir m_dir;
};

void BM_ProcessInBox(benchmark::State &state)
{
    static Installation installation;
    SilentNotices notices;
    for (auto _ : state) {
        state.PauseTiming();
        ExecSQL(QStringLiteral("UPDATE InBox SET Processed=False"));
        state.ResumeTiming();
        const InboxReport report = ProcessInBox(notices);
        if (report.messages.size() != MessageCount)
            state.SkipWithError("not every message was processed");
    }
    state.counters["messages/s"] =
        benchmark::Counter(double(MessageCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProcessInBox)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
