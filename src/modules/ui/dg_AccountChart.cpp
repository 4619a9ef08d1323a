/*
 * A dialog of an account's money over a period: ReadAccountMoney is read once in the constructor,
 * the daily closing balances become a line chart and the monthly turnovers a bar chart. Print and
 * PDF both go through PrintTo, which puts the title and both charts on the first page and the
 * statements table on the pages after it. The buttons run print and savePdf through RunCommand.
 */
#include "modules/ui/dg_AccountChart.h"

#include "data/Settings.h"
#include "data/TextUtils.h"
#include "widgets/CommandRunner.h"
#include "widgets/FileDialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

QString dmy(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString moneyText(qint64 cents)
{
    return CurrencyText(double(cents) / 100);
}

QChartView *chartView(QChart *chart, const QString &name)
{
    chart->legend()->setAlignment(Qt::AlignBottom);
    // QChartView takes ownership of the chart passed to it, and the view becomes part of the
    // dialog's layout.
    auto *view = new QChartView(chart);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(600, 220);
    return view;
}

} // namespace

TdgAccountChart::TdgAccountChart(qint64 accountId, const QDate &from, const QDate &to,
                                 QWidget *parent)
    : QDialog(parent), m_account(AccountDesignation(accountId)), m_from(from), m_to(to),
      m_money(ReadAccountMoney(accountId, from, to))
{
    setObjectName(QStringLiteral("TdgAccountChart"));
    setWindowTitle(QStringLiteral("Остатки и обороты по счету %1").arg(m_account));
    auto *layout = new QVBoxLayout(this);
    auto *period = new QLabel(QStringLiteral("Период: с %1 по %2. Выписок банка: %3.")
                                  .arg(dmy(from), dmy(to))
                                  .arg(m_money.statements.size()),
                              this);
    period->setObjectName(QStringLiteral("lbPeriod"));
    layout->addWidget(period);
    // The builders set m_balance and m_turnover, so they must run before the views are added to
    // the layout.
    buildBalanceChart();
    buildTurnoverChart();
    layout->addWidget(m_balance, 1);
    layout->addWidget(m_turnover, 1);
    // With no statements the charts are still shown; the note below them explains why the figures
    // are unknown.
    if (m_money.statements.isEmpty()) {
        auto *none = new QLabel(
            QStringLiteral("За период нет выписок банка: остатки и обороты неизвестны."), this);
        none->setObjectName(QStringLiteral("lbNoStatements"));
        layout->addWidget(none);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    QPushButton *printButton =
        buttons->addButton(QStringLiteral("Печать…"), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("bPrint"));
    QPushButton *pdfButton =
        buttons->addButton(QStringLiteral("Сохранить в PDF…"), QDialogButtonBox::ActionRole);
    pdfButton->setObjectName(QStringLiteral("bPdf"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, [this] { RunCommand(this, [this] { print(); }); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { RunCommand(this, [this] { savePdf(); }); });
    layout->addWidget(buttons);
    resize(900, 620);
}

void TdgAccountChart::buildBalanceChart()
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Исходящий остаток на конец дня"));
    auto *series = new QLineSeries;
    series->setName(QStringLiteral("Остаток"));
    series->setPointsVisible(true);
    // Both bounds start at zero, so the value axis always includes zero; with all closings at 5000
    // cents, low stays 0 and high becomes 5000.
    qint64 low = 0, high = 0;
    for (const AccountMoney::Day &day : std::as_const(m_money.days)) {
        // Each point sits at noon of its day, inside the axis that runs from 00:00 of m_from to
        // 23:59 of m_to.
        series->append(double(QDateTime(day.day, QTime(12, 0)).toMSecsSinceEpoch()),
                       double(day.closingCents) / 100);
        low = qMin(low, day.closingCents);
        high = qMax(high, day.closingCents);
    }
    chart->addSeries(series);
    auto *days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("dd.MM.yy"));
    days->setRange(QDateTime(m_from, QTime(0, 0)), QDateTime(m_to, QTime(23, 59)));
    days->setTitleText(QStringLiteral("День"));
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);
    auto *amounts = new QValueAxis;
    // The top is 10% above the highest balance but at least 1 rouble: high 50000 cents gives 550,
    // all zeros give 1.0; applyNiceNumbers then rounds the range outward.
    amounts->setRange(double(low) / 100, qMax(double(high) / 100 * 1.1, 1.0));
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    amounts->setTitleText(QStringLiteral("Рубли"));
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    connect(series, &QLineSeries::hovered, this, [](const QPointF &point, bool state) {
        if (!state)
            return;
        // The hovered x is turned back into a date; the noon offset keeps it on the point's own
        // day.
        const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(point.x())).date();
        QToolTip::showText(QCursor::pos(),
                           QStringLiteral("%1: %2").arg(dmy(day), CurrencyText(point.y())));
    });
    m_balance = chartView(chart, QStringLiteral("cvBalance"));
}

void TdgAccountChart::buildTurnoverChart()
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Обороты за месяц"));
    auto *in = new QBarSet(QStringLiteral("Поступило"));
    auto *out = new QBarSet(QStringLiteral("Списано"));
    QStringList months;
    qint64 high = 0;
    // Each month appends one value to both sets and one category, so a bar index is also a month
    // index.
    for (const AccountMoney::Month &month : std::as_const(m_money.months)) {
        *in << double(month.inCents) / 100;
        *out << double(month.outCents) / 100;
        months << ShortMonthName(month.month);
        high = qMax(high, qMax(month.inCents, month.outCents));
    }
    auto *series = new QBarSeries;
    series->append(in);
    series->append(out);
    chart->addSeries(series);
    auto *axis = new QBarCategoryAxis;
    axis->append(months);
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    auto *amounts = new QValueAxis;
    amounts->setRange(0, qMax(double(high) / 100 * 1.1, 1.0));
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    connect(series, &QBarSeries::hovered, this,
            [months](bool state, int index, QBarSet *set) {
                if (state)
                    QToolTip::showText(QCursor::pos(),
                                       QStringLiteral("%1, %2: %3")
                                           .arg(months.value(index), set->label(),
                                                CurrencyText(set->at(index))));
            });
    m_turnover = chartView(chart, QStringLiteral("cvTurnover"));
}

void TdgAccountChart::PrintTo(QPagedPaintDevice &device)
{
    QPainter painter(&device);
    const QRect page = painter.viewport();
    // One text line is 1.5 times the font height; it is used both for the title band and for the
    // table rows.
    const int line = painter.fontMetrics().height() * 3 / 2;
    painter.drawText(QRect(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     windowTitle() + QStringLiteral(", с %1 по %2").arg(dmy(m_from), dmy(m_to)));
    const int chartHeight = (page.height() - line) / 2;
    m_balance->render(&painter, QRectF(0, line, page.width(), chartHeight));
    m_turnover->render(&painter, QRectF(0, line + chartHeight, page.width(), chartHeight));

    // The statements the charts are drawn from, one line each.
    const QStringList heads{QStringLiteral("Выписка по"), QStringLiteral("Входящий остаток"),
                            QStringLiteral("Поступило"), QStringLiteral("Списано"),
                            QStringLiteral("Исходящий остаток")};
    // Five equal columns; each cell stops 8 units before the next column starts.
    const int column = page.width() / int(heads.size());
    // Because y starts at the page height, the first row() call starts a new page, so the table
    // always begins on the page after the charts.
    int y = page.height(); // starts a new page
    const auto row = [&](const QStringList &cells) {
        if (y + line > page.height()) {
            device.newPage();
            y = 0;
        }
        for (int i = 0; i < cells.size(); ++i)
            painter.drawText(QRect(i * column, y, column - 8, line),
                             (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                             cells[i]);
        y += line;
    };
    row(heads);
    for (const StatementFigures &s : std::as_const(m_money.statements))
        row({dmy(s.to), moneyText(s.openingCents), s.hasTurnovers ? moneyText(s.creditCents) : QString(),
             s.hasTurnovers ? moneyText(s.debitCents) : QString(), moneyText(s.closingCents)});
}

void TdgAccountChart::SaveAsPdf(const QString &path)
{
    QPdfWriter writer(path);
    // The PDF is A4 landscape, while print() keeps the printer's own paper size and only sets
    // landscape.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setTitle(windowTitle());
    PrintTo(writer);
}

void TdgAccountChart::print()
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}

void TdgAccountChart::savePdf()
{
    const QString path = FileDialog::saveFileName(
        this, QStringLiteral("Сохранить в PDF"),
        QStringLiteral("%1_%2.pdf").arg(m_account, m_to.toString(QStringLiteral("yyyyMMdd"))),
        QStringLiteral("Документы PDF (*.pdf)"));
    if (!path.isEmpty())
        SaveAsPdf(path);
}
