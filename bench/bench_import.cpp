// Spreadsheet import at a shop's scale: receipts (five lines each, on goods
// and customers the database has) and goods from an .xlsx written by
// libxlsxwriter, read and imported as the wizard does. Beside each, the raw
// insert of the same rows through sqlite3: prepared statements, one
// transaction per receipt or goods item, as durable as ours.

#include "bench_folder.h"
#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/import/import_runner.h"
#include "core/sheets/sheet_export.h"
#include "ui/state/app.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// Shared by the imported sheets and the raw inserts, so both sides write receipts of the same
// length; it is also the size of the key block taken for the lines.
constexpr int kLinesPerReceipt = 5;

// Highest resident memory of the whole process so far. Linux reports ru_maxrss in kilobytes, hence
// the division. The figure does not fall again, so a small case run after a large one still shows
// the larger peak.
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
    // The first row alone decides the column kinds: an Int or Double cell makes a number column,
    // anything else, a null included, a text column. With no rows, value(0) is an empty row and no
    // kinds are set.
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
    // Cells follow the order of kReceiptHeadings. A receipt's first row alone carries the line
    // count and the code; its other rows leave both null. Customers wrap after 2000 and goods
    // after 5000: receipt r=1, line l=2 gives 客户2 and 1 + (7 + 2) % 5000 = 10, so CP000010 and
    // 产品10. Within one receipt the five goods differ.
    for (int r = 0; r < receipts; ++r)
        for (int l = 0; l < kLinesPerReceipt; ++l)
            rows.push_back({l == 0 ? QVariant(kLinesPerReceipt) : QVariant(), 0,
                            l == 0 ? QVariant(QStringLiteral("IMP%1-%2").arg(run).arg(r)) : QVariant(), "2026-12-13",
                            QStringLiteral("客户%1").arg(1 + r % 2000),
                            QStringLiteral("CP%1").arg(1 + (r * 7 + l) % 5000, 6, 10, QLatin1Char('0')),
                            QStringLiteral("产品%1").arg(1 + (r * 7 + l) % 5000), 2.0, 12.5});
    return rows;
}

// One caption for each cell of a ReceiptRows row, in the same order. The column mapping is
// proposed from the names read back from the sheet, so a changed caption can change what is
// imported.
const QStringList kReceiptHeadings{"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期",
                                   "客户名称", "产品编号", "产品名称", "数量", "单价"};

// Opens the workbook, reads its first sheet, proposes the column mapping and runs the import;
// called inside a timed loop, all of this is measured. SkipWithError marks the case as failed but
// does not leave the function, hence the return after a failed read. Of several import failures
// the first is reported.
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
    // Comes before any use of App(), whose state it sets up.
    BenchFolder::get();
    // Codes of their own, also beside the receipts of earlier runs on a kept folder.
    static int run = int(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    QTemporaryDir dir;
    for (auto _ : state) {
        // Generating and writing the sheet stays outside the timing. The run number rises before
        // it is used, so each iteration has its own file and its own receipt codes.
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("r%1.xlsx").arg(++run));
        WriteSheet(path, kReceiptHeadings, ReceiptRows(int(state.range(0)), run));
        state.ResumeTiming();
        ImportFromFile(state, ImportKind::ReceiptLines, path);
    }
    // Pausing the timer does not affect this figure, so the memory used for building the sheet
    // counts too.
    state.counters["peak_MB"] = double(PeakMegabytes());
}

// One stored row as a template: its columns that hold a value (the key left
// out) and those values, so the raw side writes rows of the same width.
struct RowTemplate {
    // Parallel lists: values[i] belongs to columns[i].
    QStringList columns;
    QVariantList values;
    // Gives -1 for a column that is not in the template, for instance because it was null in the
    // stored row. Comparing a loop index with -1 never matches, so such a column is simply not
    // replaced.
    int indexOf(const QString& column) const { return int(columns.indexOf(column)); }
};

RowTemplate StoredRow(DbConnection& con, const QString& table, const QString& keyColumn, qint64 key)
{
    RowTemplate t;
    const RowSet rows = con.query("select * from " + table + " where " + keyColumn + "=" + QString::number(key));
    for (int c = 0; c < rows.columns().size(); ++c) {
        const QString& name = rows.columns()[c].name;
        // The key is left out because the caller appends it as the last column with a fresh value.
        // A null column is left out too, so the raw insert gives it the table's default.
        if (name.compare(keyColumn, Qt::CaseInsensitive) == 0 || rows.value(0, c).isNull())
            continue;
        t.columns << name;
        t.values << rows.value(0, c);
    }
    return t;
}

// The caller owns the statement and has to finalize it before the connection closes. SQL that does
// not compile gives null.
sqlite3_stmt* Prepare(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    return st;
}

// "insert into table(columns...,more)values(?,...)".
sqlite3_stmt* PrepareInsert(sqlite3* db, const QString& table, const QStringList& columns)
{
    // One placeholder per column, so parameter n, counted from 1, belongs to columns[n-1]. Names
    // go into the SQL unquoted and must be plain identifiers.
    return Prepare(db, ("insert into " + table + "(" + columns.join(',') + ")values(" + QStringList(columns.size(), "?").join(',')
                        + ")")
                           .toUtf8());
}

// Binds by the stored type, so integers and reals do not turn into text. The index counts from 1.
// Text is bound as SQLITE_TRANSIENT because the byte array dies at the end of its block, before
// the statement is stepped.
void BindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, index, v.toDouble());
        return;
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// The program's key allocation, as the best statements: the counter read and
// advanced by count in the open transaction; the first key of the block.
qint64 AllocateKeys(sqlite3_stmt* read, sqlite3_stmt* advance, const char* table, int count)
{
    // Expects a row for the table in xt_tablekey, as the update adds none. With maxkey 41 and
    // count 5 the first key is 42, the counter becomes 46 and the caller owns 42 to 46. The value
    // is read before the reset, which discards the row; the reset is needed before the statement
    // can be bound again.
    sqlite3_bind_text(read, 1, table, -1, SQLITE_STATIC);
    sqlite3_step(read);
    const qint64 first = sqlite3_column_int64(read, 0) + 1;
    sqlite3_reset(read);
    sqlite3_bind_int(advance, 1, count);
    sqlite3_bind_text(advance, 2, table, -1, SQLITE_STATIC);
    sqlite3_step(advance);
    sqlite3_reset(advance);
    return first;
}

// The same receipts and lines written the way the raw engine writes them
// best: prepared once, values bound, one durable transaction per receipt as
// the import keeps. Each receipt takes the same writes as an imported one: its
// keys from the key table (receipt, the block of its lines, the log row), a
// master row and lines of the same columns as the import's (copied from a
// receipt imported before the timing) and its operation log row.
void BM_Import_ReceiptsRawEngine(benchmark::State& state)
{
    // The template receipt goes through the real import before the loop, so its cost is not timed.
    // If that import fails, the error set on the state keeps the loop from running.
    BenchFolder::get();
    {
        // One imported receipt gives the columns and values the rows carry.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("template.xlsx"));
        WriteSheet(path, kReceiptHeadings, ReceiptRows(1, int(QDateTime::currentMSecsSinceEpoch() % 1000000000)));
        ImportFromFile(state, ImportKind::ReceiptLines, path);
    }
    PooledConnection con = App().database.data();
    // Takes the highest key as the receipt just imported, which holds while keys rise and nothing
    // else adds receipts in between.
    const qint64 imported = con->scalar("select max(saleid) from ss_sale").toLongLong();
    const RowTemplate master = StoredRow(*con, "ss_sale", "saleid", imported);
    const RowTemplate line = StoredRow(
        *con, "ss_saledetail", "saledetailid",
        con->scalar("select min(saledetailid) from ss_saledetail where saleid=" + QString::number(imported)).toLongLong());
    // Positions of the values that change from row to row; the other columns repeat the template.
    const int codeAt = master.indexOf("billcode"), customerAt = master.indexOf("kh_name");
    const int saleAt = line.indexOf("saleid"), goodsCodeAt = line.indexOf("tablecode"), goodsNameAt = line.indexOf("name");
    // The raw statements run on the pooled connection's own handle and so under its settings. The
    // connection has to stay held until they are finalized.
    sqlite3* db = EmbeddedHandle(*con);
    sqlite3_stmt* readKey = Prepare(db, "select maxkey from xt_tablekey where tablename=?");
    sqlite3_stmt* advanceKey = Prepare(db, "update xt_tablekey set maxkey=maxkey+? where tablename=?");
    // The key column goes last, so it binds at values.size() + 1, after the template's values.
    sqlite3_stmt* insertMaster = PrepareInsert(db, "ss_sale", master.columns + QStringList{"saleid"});
    sqlite3_stmt* insertLine = PrepareInsert(db, "ss_saledetail", line.columns + QStringList{"saledetailid"});
    sqlite3_stmt* insertLog =
        Prepare(db, "insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid)values(?,?,?,?,?,?,?)");
    // Codes of their own, also beside the receipts of earlier runs on a kept folder.
    const qint64 run = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        for (int r = 0; r < state.range(0); ++r) {
            // Takes the write lock at once, so no other writer can come between reading a key
            // counter and advancing it.
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
            const qint64 key = AllocateKeys(readKey, advanceKey, "ss_sale", 1);
            // Within one call the code varies with r alone. The case is registered with a single
            // iteration; a second would produce the same codes again.
            const QString code = QStringLiteral("RAW%1-%2").arg(run).arg(r);
            // Template positions count from 0, SQLite parameters from 1. The code and the customer
            // are replaced, with the customers cycling as in ReceiptRows: r=2001 gives 客户2.
            for (int c = 0; c < master.values.size(); ++c)
                BindValue(insertMaster, c + 1,
                          c == codeAt       ? QVariant(code)
                              : c == customerAt ? QVariant(QStringLiteral("客户%1").arg(1 + r % 2000))
                                                : master.values[c]);
            sqlite3_bind_int64(insertMaster, int(master.values.size()) + 1, key);
            if (sqlite3_step(insertMaster) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(insertMaster);
            // One counter update reserves the keys of all the lines, which lineKey then walks
            // through in order.
            qint64 lineKey = AllocateKeys(readKey, advanceKey, "ss_saledetail", kLinesPerReceipt);
            for (int l = 0; l < kLinesPerReceipt; ++l) {
                // The same formula as in ReceiptRows, so both sides pick the same goods for a
                // given receipt and line.
                const int goods = 1 + (r * 7 + l) % 5000;
                for (int c = 0; c < line.values.size(); ++c)
                    BindValue(insertLine, c + 1,
                              c == saleAt          ? QVariant(key)
                                  : c == goodsCodeAt ? QVariant(QStringLiteral("CP%1").arg(goods, 6, 10, QLatin1Char('0')))
                                  : c == goodsNameAt ? QVariant(QStringLiteral("产品%1").arg(goods))
                                                     : line.values[c]);
                sqlite3_bind_int64(insertLine, int(line.values.size()) + 1, lineKey++);
                sqlite3_step(insertLine);
                // A stepped statement must be reset before its values can be bound again for the
                // next line.
                sqlite3_reset(insertLine);
            }
            const qint64 logKey = AllocateKeys(readKey, advanceKey, "xt_log", 1);
            const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
            const QByteArray codeText = code.toUtf8();
            sqlite3_bind_text(insertLog, 1, "管理员", -1, SQLITE_STATIC);
            sqlite3_bind_text(insertLog, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insertLog, 3, "【新增】单据", -1, SQLITE_STATIC);
            sqlite3_bind_text(insertLog, 4, codeText.constData(), int(codeText.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insertLog, 5, key);
            sqlite3_bind_int(insertLog, 6, 0);
            sqlite3_bind_int64(insertLog, 7, logKey);
            sqlite3_step(insertLog);
            sqlite3_reset(insertLog);
            // The commit belongs to the measured work: one for each receipt, covering its keys,
            // master row, lines and log row.
            if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError(sqlite3_errmsg(db));
        }
    }
    // Finalized while con still holds the connection they were prepared on.
    for (sqlite3_stmt* st : {readKey, advanceKey, insertMaster, insertLine, insertLog})
        sqlite3_finalize(st);
    state.SetLabel(QStringLiteral("%1 master columns, %2 line columns").arg(master.columns.size()).arg(line.columns.size()).toStdString());
}

// Times reading and importing a goods sheet. The static run number carries over between the two
// sizes, so within one process their codes differ.
void BM_Import_Goods(benchmark::State& state)
{
    BenchFolder::get();
    static int run = 0;
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("g%1.xlsx").arg(++run));
        QVector<QVector<QVariant>> rows;
        // For run 1, item 149 becomes IG1-149 with model M49 and price 1.5 + 49 = 50.5. The price
        // is the one Double cell, so it is the only number column of the sheet.
        for (int g = 0; g < state.range(0); ++g)
            rows.push_back({QStringLiteral("IG%1-%2").arg(run).arg(g), QStringLiteral("导入产品%1").arg(g),
                            QStringLiteral("M%1").arg(g % 50), QStringLiteral("个"), 1.5 + g % 100});
        WriteSheet(path, {"产品编号", "产品名称", "规格型号", "单位", "单价"}, rows);
        state.ResumeTiming();
        ImportFromFile(state, ImportKind::Goods, path);
    }
    state.counters["peak_MB"] = double(PeakMegabytes());
}

// Inserts goods with one prepared statement and a transaction per item. Unlike the raw receipts it
// takes no keys from xt_tablekey and writes no log row.
void BM_Import_GoodsRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    PooledConnection con = App().database.data();
    sqlite3* db = EmbeddedHandle(*con);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into aa_goods(goodsid,tablecode,name,namecode,goodsmodal,unit_name,price,useflag)"
                       " values (?,?,?,'',?,'个',?,0)",
                       -1, &insert, nullptr);
    // Keys start well above the stored ones and rise through the whole case. With a highest
    // goodsid of 5000 the first item gets 1005001 and, as the code is made from the key,
    // RG1005001.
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

// The argument is the number of receipts or goods per iteration; 10000 receipts make a sheet of
// 50000 rows. The iteration count is fixed at one because the rows stay in the database, and
// repeated rounds would measure against ever larger tables.
BENCHMARK(BM_Import_Receipts)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Import_ReceiptsRawEngine)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Import_Goods)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Import_GoodsRawEngine)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
