// Spreadsheet import at a shop's scale: receipts (five lines each, on goods
// and customers the database has) and goods from an .xlsx written by
// libxlsxwriter, read and imported as the wizard does. Beside each, the raw
// insert of the same rows through sqlite3: prepared statements, one
// transaction per receipt or goods item, as durable as ours.

#include "bench_folder.h"
#include "core/db/connection_pool.h"
#include "core/import/import_runner.h"
#include "core/sheets/sheet_export.h"
#include "ui/state/app.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr int kLinesPerReceipt = 5;

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QString WriteSheet(const QString& path, const QStringList& captions, const QVector<QVector<QVariant>>& rows)
{
    SheetTable table;
    table.captions = captions;
    for (const QVariant& v : rows.value(0))
        table.kinds << (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ? SheetColumnKind::number()
                                                                                       : SheetColumnKind::text());
    table.rows = rows;
    return WriteXlsx(path, table).message();
}

// run: a tag that keeps the codes of one run apart from the others.
QVector<QVector<QVariant>> ReceiptRows(int receipts, int run)
{
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < receipts; ++r)
        for (int l = 0; l < kLinesPerReceipt; ++l)
            rows.push_back({l == 0 ? QVariant(kLinesPerReceipt) : QVariant(), 0,
                            l == 0 ? QVariant(QStringLiteral("IMP%1-%2").arg(run).arg(r)) : QVariant(), "2026-12-13",
                            QStringLiteral("客户%1").arg(1 + r % 2000),
                            QStringLiteral("CP%1").arg(1 + (r * 7 + l) % 5000, 6, 10, QLatin1Char('0')),
                            QStringLiteral("产品%1").arg(1 + (r * 7 + l) % 5000), 2.0, 12.5});
    return rows;
}

const QStringList kReceiptHeadings{"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期",
                                   "客户名称", "产品编号", "产品名称", "数量", "单价"};

void ImportFromFile(benchmark::State& state, ImportKind kind, const QString& path)
{
    ImportSettings settings;
    settings.database = App().database;
    settings.operatorName = QStringLiteral("管理员");
    settings.amountFormat = App().settings.amountFormat();
    Workbook book;
    SheetData sheet;
    if (!book.open(path).isOk() || !book.readSheet(book.sheetNames().value(0), sheet).isOk()) {
        state.SkipWithError("the sheet could not be read");
        return;
    }
    const ImportResult r = RunImport(kind, sheet, ProposeImportMapping(kind, sheet.columnNames), settings);
    if (!r.failures.isEmpty())
        state.SkipWithError(r.failures.first().toStdString().c_str());
}

void BM_Import_Receipts(benchmark::State& state)
{
    BenchFolder::get();
    static int run = 0;
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("r%1.xlsx").arg(++run));
        WriteSheet(path, kReceiptHeadings, ReceiptRows(int(state.range(0)), run));
        state.ResumeTiming();
        ImportFromFile(state, ImportKind::ReceiptLines, path);
    }
    state.counters["peak_MB"] = double(PeakMegabytes());
}

// The same receipts and lines as prepared inserts, one transaction per receipt.
void BM_Import_ReceiptsRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    PooledConnection con = App().database.data();
    sqlite3* db = con->handle();
    sqlite3_stmt* master = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into ss_sale(saleid,billcode,billdate,op_name,billsource,billtype,billstate,kh_name,"
                       "totalqty,totalamt,cnamt) values (?,?,'2026-12-13','管理员',0,0,0,?,10,125,'壹佰贰拾伍元整')",
                       -1, &master, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt) values"
                       " (?,?,?,?,2,12.5,25)",
                       -1, &line, nullptr);
    qint64 key = con->scalar("select max(saleid) from ss_sale").toLongLong() + 1000000;
    qint64 lineKey = con->scalar("select max(saledetailid) from ss_saledetail").toLongLong() + 10000000;
    for (auto _ : state) {
        for (int r = 0; r < state.range(0); ++r) {
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
            ++key;
            const QByteArray code = QByteArray("RAW") + QByteArray::number(key);
            const QByteArray customer = QStringLiteral("客户%1").arg(1 + r % 2000).toUtf8();
            sqlite3_bind_int64(master, 1, key);
            sqlite3_bind_text(master, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(master, 3, customer.constData(), int(customer.size()), SQLITE_TRANSIENT);
            sqlite3_step(master);
            sqlite3_reset(master);
            for (int l = 0; l < kLinesPerReceipt; ++l) {
                const int goods = 1 + (r * 7 + l) % 5000;
                const QByteArray gcode = QStringLiteral("CP%1").arg(goods, 6, 10, QLatin1Char('0')).toUtf8();
                const QByteArray gname = QStringLiteral("产品%1").arg(goods).toUtf8();
                sqlite3_bind_int64(line, 1, ++lineKey);
                sqlite3_bind_int64(line, 2, key);
                sqlite3_bind_text(line, 3, gcode.constData(), int(gcode.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 4, gname.constData(), int(gname.size()), SQLITE_TRANSIENT);
                sqlite3_step(line);
                sqlite3_reset(line);
            }
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_finalize(master);
    sqlite3_finalize(line);
}

void BM_Import_Goods(benchmark::State& state)
{
    BenchFolder::get();
    static int run = 0;
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("g%1.xlsx").arg(++run));
        QVector<QVector<QVariant>> rows;
        for (int g = 0; g < state.range(0); ++g)
            rows.push_back({QStringLiteral("IG%1-%2").arg(run).arg(g), QStringLiteral("导入产品%1").arg(g),
                            QStringLiteral("M%1").arg(g % 50), QStringLiteral("个"), 1.5 + g % 100});
        WriteSheet(path, {"产品编号", "产品名称", "规格型号", "单位", "单价"}, rows);
        state.ResumeTiming();
        ImportFromFile(state, ImportKind::Goods, path);
    }
    state.counters["peak_MB"] = double(PeakMegabytes());
}

void BM_Import_GoodsRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    PooledConnection con = App().database.data();
    sqlite3* db = con->handle();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into aa_goods(goodsid,tablecode,name,namecode,goodsmodal,unit_name,price,useflag)"
                       " values (?,?,?,'',?,'个',?,0)",
                       -1, &insert, nullptr);
    qint64 key = con->scalar("select max(goodsid) from aa_goods").toLongLong() + 1000000;
    for (auto _ : state) {
        for (int g = 0; g < state.range(0); ++g) {
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
            ++key;
            const QByteArray code = QByteArray("RG") + QByteArray::number(key);
            const QByteArray name = QStringLiteral("导入产品%1").arg(g).toUtf8();
            const QByteArray model = QByteArray("M") + QByteArray::number(g % 50);
            sqlite3_bind_int64(insert, 1, key);
            sqlite3_bind_text(insert, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, model.constData(), int(model.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, 1.5 + g % 100);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_finalize(insert);
}

} // namespace

BENCHMARK(BM_Import_Receipts)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Import_ReceiptsRawEngine)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Import_Goods)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Import_GoodsRawEngine)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
