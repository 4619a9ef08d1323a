// Reading the payment QR code of an invoice: one A4 PDF page rendered at
// 300 dpi and searched for the code (printed 2 cm wide), and the same page
// as a picture already in memory. The goal: under 300 ms for the page.
#include "common/QrFixtures.h"
#include "documents/PaymentQr.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include "MedianReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir g_dir;
QString g_pdf;
QImage g_page;

void prepare()
{
    const QString png = g_dir.filePath(QStringLiteral("code.png"));
    const QByteArray payload =
        "ST00012|Name=ООО Бета|PersonalAcc=40702810600000000001|BankName=ПАО БЕТА"
        "|BIC=044525999|CorrespAcc=30101810400000000999|Sum=1234567"
        "|Purpose=Оплата по счету 15 от 01.12.2026, НДС не облагается|PayeeINN=7707083893"
        "|KPP=770701001";
    if (!writeQrPng(payload, png)) {
        std::fprintf(stderr, "qrencode is needed (scripts/install-deps.sh)\n");
        std::exit(1);
    }
    g_pdf = g_dir.filePath(QStringLiteral("invoice.pdf"));
    writeInvoicePdf(g_pdf, QImage(png), 1, 0);
    QPdfDocument document;
    document.load(g_pdf);
    const QSizeF points = document.pagePointSize(0) * (kQrPdfDpi / 72.0);
    g_page = QImage(points.toSize(), QImage::Format_RGB32);
    g_page.fill(Qt::white);
    QPainter(&g_page).drawImage(0, 0, document.render(0, points.toSize()));
}

void BM_PdfPage(benchmark::State &state)
{
    for (auto _ : state) {
        const PaymentQrScan scan = ScanPaymentQrFile(g_pdf);
        if (scan.codes.size() != 1)
            state.SkipWithError("the code was not found");
    }
}
BENCHMARK(BM_PdfPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PagePicture(benchmark::State &state)
{
    for (auto _ : state) {
        const PaymentQrScan scan = ScanPaymentQrImage(g_page);
        if (scan.codes.size() != 1)
            state.SkipWithError("the code was not found");
    }
}
BENCHMARK(BM_PagePicture)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    MedianReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    const BenchFigure pdf = summary.figures["BM_PdfPage"];
    const BenchFigure picture = summary.figures["BM_PagePicture"];
    std::printf("\npayment QR code on one A4 PDF page at %d dpi (%dx%d points): %.1f ms (CPU %.1f "
                "ms; median of 5; goal under 300 ms); the page already a picture: %.1f ms\n",
                kQrPdfDpi, g_page.width(), g_page.height(), pdf.realMs, pdf.cpuMs, picture.realMs);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
