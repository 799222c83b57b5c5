// Report engine: loading a template, and printing a large selection of
// receipts as one PDF job (the batch print of the bill query).
//
// Built when the benchmark target can reach the report library (its Qt Gui
// headers come with it); otherwise this file compiles to nothing.
#if __has_include(<QPainter>)

#include "report/report_data.h"
#include "report/report_render.h"
#include "report/template_xml.h"

#include "core/common/amounts.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString SamplePath()
{
    return QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/Sample_Receipt_Y.fr3");
}

// Painting text needs the GUI application that the benchmark's main makes.
void EnsureGuiApplication()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        qFatal("the report benchmarks need the GUI application of bench_main.cpp");
}

// One receipt with ten lines under the field names the templates use.
report::ReportData Receipt(int serial)
{
    const QStringList masterNames = report::ReceiptMasterFields();
    const QStringList lineNames = report::ReceiptDetailFields();
    QVector<QVector<QVariant>> lines;
    double total = 0;
    for (int i = 0; i < 10; ++i) {
        QVector<QVariant> row(lineNames.size());
        const double qty = i + 1, price = 9.9 + i;
        row[lineNames.indexOf(QStringLiteral("编号"))] = QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0'));
        row[lineNames.indexOf(QStringLiteral("名称"))] = QStringLiteral("产品%1").arg(i);
        row[lineNames.indexOf(QStringLiteral("规格型号"))] = QStringLiteral("规格A");
        row[lineNames.indexOf(QStringLiteral("单位"))] = QStringLiteral("个");
        row[lineNames.indexOf(QStringLiteral("数量"))] = qty;
        row[lineNames.indexOf(QStringLiteral("单价"))] = price;
        row[lineNames.indexOf(QStringLiteral("金额"))] = qty * price;
        total += qty * price;
        lines.append(row);
    }
    QVector<QVariant> master(masterNames.size());
    master[masterNames.indexOf(QStringLiteral("单据编号"))] = QStringLiteral("SK%1").arg(serial, 8, 10, QLatin1Char('0'));
    master[masterNames.indexOf(QStringLiteral("收款日期"))] = QStringLiteral("2024-03-15");
    master[masterNames.indexOf(QStringLiteral("客户名称"))] = QStringLiteral("客户%1").arg(serial);
    master[masterNames.indexOf(QStringLiteral("总金额"))] = total;
    master[masterNames.indexOf(QStringLiteral("大写人民币"))] = CapitalAmount(total);
    return report::ReceiptData(RowSet::withRows(masterNames, {master}), RowSet::withRows(lineNames, lines));
}

void BM_LoadTemplate(benchmark::State& state)
{
    for (auto _ : state) {
        report::Template t;
        const QString error = report::LoadTemplate(SamplePath(), t).message();
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(t.pages.size());
    }
}
BENCHMARK(BM_LoadTemplate)->Unit(benchmark::kMillisecond);

// 1,000 receipts of ten lines laid out into one job and written as one PDF.
void BM_BatchOf1000ReceiptsToPdf(benchmark::State& state)
{
    EnsureGuiApplication();
    report::Template t;
    if (!report::LoadTemplate(SamplePath(), t).message().isEmpty()) {
        state.SkipWithError("sample template missing");
        return;
    }
    report::SetTitleText(t, QStringLiteral("示例商贸有限公司收据"));
    QVector<report::ReportData> receipts;
    for (int i = 0; i < 1000; ++i)
        receipts.append(Receipt(i + 1));
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        report::ReportJob job(t);
        for (const report::ReportData& r : receipts)
            job.append(r);
        const QString error = report::ExportPdf(job.prepared(), dir.filePath(QStringLiteral("batch.pdf"))).message();
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
        pages = int(job.prepared().pages.size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_BatchOf1000ReceiptsToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// The layout alone, without writing the PDF.
void BM_Prepare1000Receipts(benchmark::State& state)
{
    EnsureGuiApplication();
    report::Template t;
    report::LoadTemplate(SamplePath(), t).message();
    QVector<report::ReportData> receipts;
    for (int i = 0; i < 1000; ++i)
        receipts.append(Receipt(i + 1));
    for (auto _ : state) {
        report::ReportJob job(t);
        for (const report::ReportData& r : receipts)
            job.append(r);
        benchmark::DoNotOptimize(job.prepared().pages.size());
    }
}
BENCHMARK(BM_Prepare1000Receipts)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

#endif
