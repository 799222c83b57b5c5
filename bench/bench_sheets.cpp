// Grid export and workbook reading on 100,000 rows of ten columns: codes,
// Chinese names, money with two decimals, quantities, dates and date-times,
// the mix a goods or receipt list holds. Goal: the .xlsx export under 5 s.

#include "core/sheets/sheet_export.h"
#include "core/sheets/workbook_reader.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The table builder and the export rate share this count. Read() counts the rows it gets back
// instead.
constexpr int kRows = 100'000;

const SheetTable& BenchTable()
{
    // The table is built once, on the first call, and every later benchmark in the process reuses
    // it. Both Export() and Read() ask for it ahead of their timed loop, so building it costs no
    // measured time.
    static const SheetTable table = [] {
        SheetTable t;
        t.title = QStringLiteral("产品目录");
        t.captions = {QStringLiteral("产品编号"), QStringLiteral("产品名称"), QStringLiteral("规格型号"),
                      QStringLiteral("单位"),     QStringLiteral("单价"),     QStringLiteral("数量"),
                      QStringLiteral("金额"),     QStringLiteral("开单日期"), QStringLiteral("更新时间"),
                      QStringLiteral("备注")};
        // The kinds pair with the captions by position, ten of each, and every row appended below
        // gives its ten values in the same order. A new column has to go into all three places.
        t.kinds = {SheetColumnKind::text(),     SheetColumnKind::text(),     SheetColumnKind::text(),
                   SheetColumnKind::text(),     SheetColumnKind::number(2),  SheetColumnKind::number(),
                   SheetColumnKind::number(2),  SheetColumnKind::date(),     SheetColumnKind::dateTime(),
                   SheetColumnKind::text()};
        const QStringList units = {QStringLiteral("个"), QStringLiteral("支"), QStringLiteral("盒"),
                                   QStringLiteral("箱")};
        t.rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            // Prices run from 0 to 9972 / 7, about 1424.57. Dividing by seven leaves long
            // fractions for the two-decimal columns: row 10 has price 1.428571..., quantity 11 and
            // amount 15.714285...
            const double price = (i % 9973) / 7.0;
            const int quantity = 1 + i % 50;
            // Each value follows from i alone, so every run writes the same data. Row 10 is
            // SP0000010 with the date 2024-11-11 and the time 10:10:00. Days stop at 28 so that
            // they exist in every month. Dates go in as text, and two rows of three have a null
            // remark.
            t.rows.append({QStringLiteral("SP%1").arg(i, 7, 10, QLatin1Char('0')),
                           QStringLiteral("办公用品第%1号").arg(i % 20000), QStringLiteral("型号-%1").arg(i % 300),
                           units[i % units.size()], price, quantity, price * quantity,
                           QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                           QStringLiteral("2024-03-05 %1:%2:00").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                           i % 3 ? QVariant() : QVariant(QStringLiteral("备注%1").arg(i % 100))});
        }
        return t;
    }();
    return table;
}

void Export(benchmark::State& state, ExportFormat format)
{
    const SheetTable& table = BenchTable();
    // The folder and the file in it are removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(ExportFileNameWithExtension(QStringLiteral("bench"), format));
    for (auto _ : state) {
        // Each pass writes to the same path, so the folder holds one export however many passes
        // run. An empty message counts as success.
        const QString error = WriteSheetFile(path, format, table).message();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // The size is that of the last pass's file, in units of 1,048,576 bytes.
    state.counters["MB"] = double(QFileInfo(path).size()) / (1 << 20);
}

void Read(benchmark::State& state, ExportFormat format)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ExportFileNameWithExtension(QStringLiteral("bench"), format));
    // The input is written once, before the clock runs, so only opening and reading are measured.
    if (const QString error = WriteSheetFile(path, format, BenchTable()).message(); !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        // A new Workbook for each pass makes opening the file part of the time.
        Workbook book;
        if (const Outcome opened = book.open(path); !opened.isOk()) {
            state.SkipWithError(opened.message().toStdString().c_str());
            return;
        }
        // The count starts again in each pass and so ends as the rows of one pass, which the rate
        // below multiplies by the number of passes.
        rows = 0;
        for (const QString& name : book.sheetNames()) {
            SheetData sheet;
            static_cast<void>(book.readSheet(name, sheet)); // the time counts, not the answer
            rows += sheet.rows.size();
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SheetsExportXlsx(benchmark::State& state) { Export(state, ExportFormat::Xlsx); }
void BM_SheetsExportXls(benchmark::State& state) { Export(state, ExportFormat::Xls); }
void BM_SheetsExportTxt(benchmark::State& state) { Export(state, ExportFormat::Txt); }
void BM_SheetsExportHtml(benchmark::State& state) { Export(state, ExportFormat::Html); }
void BM_SheetsExportXml(benchmark::State& state) { Export(state, ExportFormat::Xml); }
void BM_SheetsReadXlsx(benchmark::State& state) { Read(state, ExportFormat::Xlsx); }
void BM_SheetsReadXls(benchmark::State& state) { Read(state, ExportFormat::Xls); }

} // namespace

// Each benchmark repeats its loop for at least two seconds, since a single pass over this many
// rows is slow and would give few samples.
BENCHMARK(BM_SheetsExportXlsx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetsExportXls)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetsExportTxt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetsExportHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetsExportXml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetsReadXlsx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetsReadXls)->Unit(benchmark::kMillisecond)->MinTime(2.0);
