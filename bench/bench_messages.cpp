// Message building speed: filling a payment template from a pool, and
// building document messages from an installation database.
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/DataPool.h"
#include "data/Database.h"
#include "data/Query.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MessageReadBack.h"
#include "exchange/TextTemplate.h"

#include "GoalRow.h"
#include "MedianReporter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int MarkerCount = 30;
constexpr int TemplateLineCount = 60;
constexpr int DocumentCount = 10000;

// A payment picture of 60 lines with 30 markers: inline fields, and boxed
// fields each with a ruled line below.
QStringList paymentTemplate()
{
    // With 30 markers the even ones take one line and the odd ones two, giving 2 + 15 + 30 = 47
    // lines; the padding below brings this to 59, and NNNN makes 60.
    QStringList lines{QStringLiteral("YZYZ"), QStringLiteral("SUBJECT: PAYMENT.RUR")};
    for (int i = 0; i < MarkerCount; ++i) {
        if (i % 2 == 0) {
            lines.append(QStringLiteral("Field %1: <Value%1>").arg(i, 2, 10, QLatin1Char('0')));
        } else {
            // Odd markers carry a number format, and fillPaymentPool gives them money values to
            // match.
            lines.append(QStringLiteral("| <Value%1 #,##0.00>                  | text |")
                             .arg(i, 2, 10, QLatin1Char('0')));
            lines.append(QStringLiteral("+-------------------------------------+------+"));
        }
    }
    // The padding stops at one short of TemplateLineCount to leave room for the closing line; if
    // the markers alone exceeded 59 lines, nothing would be padded.
    while (lines.size() < TemplateLineCount - 1)
        lines.append(QString());
    lines.append(QStringLiteral("NNNN"));
    return lines;
}

// A value for every marker of the payment picture.
void fillPaymentPool(TDataPoolStack &pools)
{
    // The stack takes ownership of the pool; the returned pointer is used only to set the values.
    TDataPool *pool = pools.Push(std::make_unique<TDataPool>(QStringLiteral("v_DocumentsData")));
    for (int i = 0; i < MarkerCount; ++i) {
        const QString name = QStringLiteral("Value%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            pool->SetValue(name, DataValue(QStringLiteral("ООО Ромашка + партнеры %1").arg(i)));
        else
            pool->SetValue(name, DataValue::money(1234567.5 + i));
    }
}

void BM_FillPaymentTemplate(benchmark::State &state)
{
    // The template and pool are built before the timing loop, so only FillTextTemplate is
    // measured.
    const QStringList templ = paymentTemplate();
    TDataPoolStack pools;
    fillPaymentPool(pools);
    for (auto _ : state)
        benchmark::DoNotOptimize(FillTextTemplate(templ, pools, TemplateRightLimit));
    state.counters["markers"] = MarkerCount;
    state.counters["lines"] = double(templ.size());
}
BENCHMARK(BM_FillPaymentTemplate)->Unit(benchmark::kMicrosecond);

// For a closer look (no goal): how the bank reads the filled payment back,
// checked against its values; a message to the bank pays this on top of its fill.
void BM_ReadBackPaymentMessage(benchmark::State &state)
{
    const QStringList templ = paymentTemplate();
    TDataPoolStack pools;
    fillPaymentPool(pools);
    QStringList values;
    // The message is filled once with Escaped values, and the values are collected into values;
    // the loop then times only the read-back check.
    const QString message =
        FillTextTemplate(templ, pools, TemplateRightLimit, TemplateValues::Escaped, &values);
    for (auto _ : state)
        CheckMessageReadBack(templ, values, message);
}
BENCHMARK(BM_ReadBackPaymentMessage)->Unit(benchmark::kMicrosecond);

// An installation with 10 000 payments and a RURPAY template; made once.
class Installation
{
public:
    // The whole database, with its account, template and 10 000 documents, is built in a single
    // transaction.
    Installation()
    {
        const QString path = m_dir.filePath(QStringLiteral("bench.db"));
        CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        TData::instance().OpenDatabase(path);
        DbTransaction transaction;
        TableRecord account(QStringLiteral("Accounts"));
        account.setValue(QStringLiteral("Designation"), QStringLiteral("40702810900000000001"));
        const qint64 accountId = account.insert();
        TableRecord templ(QStringLiteral("Templates"));
        templ.setValue(QStringLiteral("SID"), QStringLiteral("RURPAY"));
        QStringList text = paymentTemplate();
        // This overwrites three picture lines with document fields: index 2 is Field 00, 4 is the
        // ruled line after Value01, and 6 is the boxed Value03; the other markers are kept.
        text[2] = QStringLiteral("DocumentID:<@ID> No.<DocNumber> <TheDate dd.mm.yyyy>");
        text[4] = QStringLiteral("<TaxString>");
        text[6] = QStringLiteral("| <Beneficiary>                       | <Amount #,##0.00>|");
        // The stored template joins the lines with CRLF.
        templ.setValue(QStringLiteral("Template"), text.join(QStringLiteral("\r\n")));
        templ.setValue(QStringLiteral("type"), 1);
        templ.insert();
        for (int i = 0; i < DocumentCount; ++i) {
            TableRecord doc(QStringLiteral("Documents"));
            doc.setValue(QStringLiteral("AccountID"), accountId);
            doc.setValue(QStringLiteral("DocClass"), 101);
            // Documents are numbered 1..10000, all dated 5 March 2024, with amounts from 1000 to
            // 10999.
            doc.setValue(QStringLiteral("DocNumber"), i + 1);
            doc.setValue(QStringLiteral("TheDate"), QDate(2024, 3, 5));
            doc.setValue(QStringLiteral("Amount"), 1000.0 + i);
            doc.setValue(QStringLiteral("Beneficiary"), QStringLiteral("ООО Получатель %1").arg(i));
            doc.setValue(QStringLiteral("Details"), QStringLiteral("Оплата по счету %1").arg(i));
            doc.setValue(QStringLiteral("F104"), QStringLiteral("18210102010011000110"));
            m_ids.append(doc.insert());
        }
        transaction.commit();
    }
    // Runs at static destruction when the program exits, closing the database the constructor
    // opened.
    ~Installation() { TData::instance().CloseDatabase(); }
    const QList<qint64> &ids() const { return m_ids; }

private:
    QTemporaryDir m_dir;
    QList<qint64> m_ids;
};

// One message per iteration, document after document.
void BM_BuildDocumentMessages(benchmark::State &state)
{
    // Static so the database is built only once, however many times the benchmark library calls
    // this function, and outside the timed loop.
    static Installation installation;
    const QList<qint64> &ids = installation.ids();
    QString message;
    qsizetype next = 0;
    for (auto _ : state) {
        // A failed build stops the run with an error rather than timing a failure.
        if (!BuildDocumentMessage(ids[next], QStringLiteral("RURPAY"), message)) {
            state.SkipWithError("no message");
            break;
        }
        benchmark::DoNotOptimize(message);
        // Wraps after the last id, so any iteration count cycles through the 10 000 documents in
        // order.
        next = (next + 1) % ids.size();
    }
    state.counters["messages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// MinTime(2.0) adds the suffix "/min_time:2.000" to the run name, which main must use when looking
// the figure up.
BENCHMARK(BM_BuildDocumentMessages)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Collects each run's figures by name so that main can print the goal rows after all runs.
    MedianReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    // CPU time: both are computation in this one thread, and the machine's
    // other work stretches their wall-clock time alike.
    const auto fill = summary.figures.find("BM_FillPaymentTemplate");
    const auto build = summary.figures.find("BM_BuildDocumentMessages/min_time:2.000");
    std::printf("\n(figures in CPU microseconds per message)\n");
    if (fill != summary.figures.end())
        printGoalRow({"message-fill", fill->second.cpuMs, "us", 30.0, {}, 0, 0});
    if (build != summary.figures.end())
        printGoalRow({"message-build", build->second.cpuMs, "us", 100.0, "message-fill",
                      fill != summary.figures.end() ? fill->second.cpuMs : 0, 2.0});
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
