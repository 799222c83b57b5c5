// Builds a data database of benchmark size: receipts with lines, goods and
// customers, spread over the last four years, and an operation log line per receipt.
// Usage: fill_bench_database <folder> [receipts] [lines per receipt] [goods] [customers]

#include "core/admin/text_index_upkeep.h"
#include "core/db/sqlite_connection.h"
#include "core/db/database_builder.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <random>
#include <sqlite3.h>

namespace {

// Fills a folder with databases built from the SQL scripts, then loads generated rows into the
// data database. ReadScript supplies the script texts, and Insert wraps each prepared statement
// that main's loops bind and run. Goods and customers go in first, then receipts with their lines
// and log entries, then the highest keys used. The text index is dropped before the load and
// rebuilt after it, so that its time and size can be measured apart.
QString ReadScript(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(0, "cannot read " + path);
    return QString::fromUtf8(f.readAll());
}

// A prepared insert bound column by column and run once per row.
class Insert {
public:
    Insert(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw DbError(0, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Insert() { sqlite3_finalize(st_); }
    // SQLite counts parameters from 1. Each binder returns the object, so a row reads as one chain
    // that ends in run().
    Insert& i(int col, qint64 v) { sqlite3_bind_int64(st_, col, v); return *this; }
    Insert& d(int col, double v) { sqlite3_bind_double(st_, col, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so v may be a temporary.
    Insert& t(int col, const QByteArray& v) { sqlite3_bind_text(st_, col, v.constData(), v.size(), SQLITE_TRANSIENT); return *this; }
    void run()
    {
        // An insert yields no rows, so a step that worked answers SQLITE_DONE; any other answer,
        // such as a broken constraint, throws with SQLite's message.
        if (sqlite3_step(st_) != SQLITE_DONE)
            throw DbError(0, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st_))));
        // The reset readies the statement for the next row but keeps the old bindings, so a column
        // left unbound would repeat the last row's value. The loops bind every parameter each
        // time.
        sqlite3_reset(st_);
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fill_bench_database <folder> [receipts] [lines] [goods] [customers]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The defaults give 1,000,000 receipts of 5 lines, that is 5,000,000 detail rows. An argument
    // that is not a number reads as 0, and the loop it controls then writes nothing.
    const qint64 receipts = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const int linesPer = argc > 3 ? std::atoi(argv[3]) : 5;
    const qint64 goods = argc > 4 ? std::atoll(argv[4]) : 100000;
    const qint64 customers = argc > 5 ? std::atoll(argv[5]) : 50000;
    try {
        QDir().mkpath(dir);
        const QDir sql(QStringLiteral(VELTRIM_SQL_DIR));
        // In each list the schema script stands ahead of the row scripts, since rows need their
        // tables.
        BuildDatabase(DataDatabasePath(dir), DatabasePassword(),
                      {ReadScript(sql.filePath("datacfg_schema.sql")), ReadScript(sql.filePath("datacfg_rows.sql")),
                       ReadScript(sql.filePath("printcfg_rows.sql"))});
        BuildDatabase(GridDatabasePath(dir), DatabasePassword(),
                      {ReadScript(sql.filePath("gridcfg_schema.sql")), ReadScript(sql.filePath("gridcfg_rows.sql"))});
        BuildDatabase(UpdateDatabasePath(dir), DatabasePassword(),
                      {ReadScript(sql.filePath("updatecfg_schema.sql")), ReadScript(sql.filePath("updatecfg_rows.sql"))});
        auto con = DbConnection::open(DataDatabasePath(dir), DatabasePassword());
        sqlite3* db = EmbeddedHandle(*con);
        // With synchronous off SQLite does not wait for the disk, which is faster but can leave a
        // damaged file after a power cut. A negative cache size counts in KiB, here about 200 MB.
        con->execScript("PRAGMA synchronous=OFF; PRAGMA cache_size=-200000");
        // The rows go in first and the text index is built afterwards, as the
        // first start of an older file builds it; its cost is printed.
        DropTextIndex(*con);
        // The fixed seed repeats the same prices, quantities and picks for the same arguments;
        // only the dates move with the current day.
        std::mt19937_64 rng(42);
        // The Insert objects live inside the lambda, so their statements are finalized when it
        // returns, while the connection is still open.
        con->inTransactionDo([&] {
            Insert g(db, "insert into aa_goods(goodsid,name,namecode,tablecode,price,unit_name,useflag,goodstypeid) "
                         "values (?,?,?,?,?,'个',0,0)");
            // Good 42 gets the name code CP42 and the table code CP000042. The receipt lines
            // rebuild the same padded code and name from the number, so both places must change
            // together.
            for (qint64 k = 1; k <= goods; ++k)
                g.i(1, k).t(2, QStringLiteral("产品%1").arg(k).toUtf8()).t(3, QByteArray("CP") + QByteArray::number(k))
                    .t(4, QByteArray("CP") + QByteArray::number(k).rightJustified(6, '0'))
                    .d(5, double(rng() % 100000) / 100.0).run();
            Insert c(db, "insert into aa_company(companyid,name,namecode,tablecode,useflag) values (?,?,?,?,0)");
            for (qint64 k = 1; k <= customers; ++k)
                c.i(1, k).t(2, QStringLiteral("客户%1").arg(k).toUtf8()).t(3, QByteArray("KH") + QByteArray::number(k))
                    .t(4, QByteArray("KH") + QByteArray::number(k).rightJustified(6, '0')).run();
            Insert s(db, "insert into ss_sale(saleid,billcode,billdate,op_name,billsource,billtype,billstate,kh_name,"
                         "skfs_name,totalqty,totalamt,cnamt,printqty) values (?,?,?,'管理员',0,0,?,?,'现金',?,?,'',0)");
            Insert d(db, "insert into ss_saledetail(saledetailid,saleid,tablecode,name,unit_name,qty,price,amt) "
                         "values (?,?,?,?,'个',?,?,?)");
            // Each receipt's save leaves its line in the operation log, as in the program.
            Insert log(db, "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) "
                           "values (?,'管理员',?,?,?,?,0)");
            const QDate first = QDate::currentDate().addYears(-4);
            const qint64 span = first.daysTo(QDate::currentDate()) + 1;
            // Runs on across receipts to keep detail keys unique: with 5 lines each, receipt 2
            // takes keys 6 to 10.
            qint64 lineKey = 0;
            QDate lastDay;
            qint64 dayCount = 0;
            for (qint64 k = 1; k <= receipts; ++k) {
                // Receipts are written in date order, as a shop writes them.
                const QDate day = first.addDays(k * span / (receipts + 1));
                const QByteArray date = day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                double total = 0;
                for (int l = 0; l < linesPer; ++l) {
                    // Picks a good from 1 to goods; the max avoids a remainder by zero when goods
                    // is 0.
                    const qint64 gk = 1 + qint64(rng() % std::max<qint64>(goods, 1));
                    const double qty = 1 + rng() % 10;
                    const double price = double(rng() % 10000) / 100.0;
                    total += qty * price;
                    // The lines are written before their receipt because its total is summed up
                    // here.
                    d.i(1, ++lineKey).i(2, k).t(3, QByteArray("CP") + QByteArray::number(gk).rightJustified(6, '0'))
                        .t(4, QStringLiteral("产品%1").arg(gk).toUtf8()).d(5, qty).d(6, price).d(7, qty * price).run();
                }
                // Codes as the delivered receipt rule makes them: "SK-yyyyMMdd-0001",
                // counted per day (the database keeps receipt numbers unique).
                dayCount = day == lastDay ? dayCount + 1 : 1;
                lastDay = day;
                const QByteArray code = "SK-" + day.toString(QStringLiteral("yyyyMMdd")).toUtf8() + "-"
                    + QByteArray::number(dayCount).rightJustified(4, '0');
                log.i(1, k).t(2, date + " 09:30:00").t(3, QStringLiteral("【新增】单据").toUtf8()).t(4, code).i(5, k).run();
                s.i(1, k).t(2, code).t(3, date)
                    .i(4, rng() % 20 == 0 ? 2 : 0)
                    .t(5, QStringLiteral("客户%1").arg(1 + rng() % std::max<qint64>(customers, 1)).toUtf8())
                    .d(6, linesPer).d(7, total).run();
            }
            // Stores the highest key written to each table. %1 appears twice because receipts and
            // log entries share the number k.
            con->exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values ('ss_sale',%1),"
                                     "('ss_saledetail',%2),('aa_goods',%3),('aa_company',%4),('xt_log',%1)")
                          .arg(receipts).arg(lineKey).arg(goods).arg(customers));
        });
        const auto bytes = [&] {
            // Pages times page size gives the database size: 1000 pages of 4096 bytes are
            // 4,096,000 bytes.
            return con->scalar("pragma page_count").toLongLong() * con->scalar("pragma page_size").toLongLong();
        };
        const qint64 without = bytes();
        QElapsedTimer timer;
        timer.start();
        con->inTransactionDo([&] { BuildTextIndex(*con); });
        std::printf("text index: built in %.1f s; file %.1f MB without it, %.1f MB with it\n",
                    double(timer.elapsed()) / 1000.0, double(without) / 1e6, double(bytes()) / 1e6);
        // ANALYZE gathers the statistics SQLite's query planner uses, so it comes after the rows
        // and the index are in place.
        con->execScript("ANALYZE");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fill_bench_database: %s\n", e.what());
        return 1;
    }
    return 0;
}
