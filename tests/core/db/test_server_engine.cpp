// The PostgreSQL engine against the embedded one: the same schema scripts
// make the same tables on both, and statements of the Access dialect find the
// same rows on both. The server is a cluster of the test run's own.

#include "core/db/connection.h"
#include "core/db/jet_sql.h"
#include "core/db/load_rows.h"
#include "core/db/database.h"
#include "core/db/server_connection.h"
#include "core/db/server_schema.h"
#include "core/db/sql_condition.h"
#include "core/master/master_list_logic.h"
#include "core/statistics/statistics_filter.h"
#include "core/statistics/statistics_queries.h"
#include "support/postgres_cluster.h"
#include "support/test_databases.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace {

// Scripts are read from a directory fixed at build time. A script that cannot be opened throws,
// and because SetUp calls this outside the try blocks of its helper, the exception leaves SetUp
// and fails the test instead of going on without those tables.
QString SqlScript(const QString& name)
{
    QFile file(QStringLiteral(VELTRIM_SQL_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing script " + name.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Run in this order before kRows, because the rows need their tables. Print settings have a rows
// script but no schema script of their own here, so their tables have to come from one of these
// three.
const QStringList kSchemas{QStringLiteral("datacfg_schema.sql"), QStringLiteral("gridcfg_schema.sql"),
                           QStringLiteral("updatecfg_schema.sql")};
const QStringList kRows{QStringLiteral("datacfg_rows.sql"), QStringLiteral("printcfg_rows.sql"),
                        QStringLiteral("gridcfg_rows.sql"), QStringLiteral("updatecfg_rows.sql")};

// Receipts and lines written as plain SQL both engines read alike: quotes,
// "%", "_" and a backslash in names, letters in both cases, three months.
const char* const kFixture = R"(
INSERT INTO ss_sale(saleid,billcode,billdate,op_name,billtype,billstate,kh_name,linkman,phone,adr,department_name,skfs_name,m_remark,totalqty,totalamt,zfdate) VALUES
 (1,'SK-20261201-0001','2026-12-01 09:15:00','管理员',0,0,'客户A公司','张三','13800000001','北京','销售部','现金','',3,300.5,NULL),
 (2,'SK-20261215-0001','2026-12-15 14:00:00','管理员',0,1,'O''Brien & Co','Li','0755-1','100% 路','销售部','微信','a_b',1,20,NULL),
 (3,'SJ-20261231-0001','2026-12-31 23:59:59','小王',1,2,'客户b公司','王五','','C:\temp','财务部','现金','作废',0,99.99,'2027-01-02 10:00:00'),
 (4,'SK-20270103-0001','2027-01-03 08:00:00','小王',0,0,'客户A公司','','','','','银行转账','',5,1234.56,NULL),
 (5,'SK-20261120-0001','2026-11-20','管理员',0,0,'abc','ABC','','','销售部','现金','',2,7,NULL);
INSERT INTO ss_saledetail(saledetailid,saleid,tablecode,name,goodsmodal,unit_name,qty,price,amt,d_remark) VALUES
 (1,1,'CP00001','铅笔','HB','支',1,100.5,100.5,''),
 (2,1,'CP00002','钢笔_蓝','F','支',2,100,200,'x%y'),
 (3,2,'CP00001','铅笔','HB','支',1,20,20,''),
 (4,3,'CP00003','Paper A4','','包',0,0,99.99,''),
 (5,4,'cp00002','钢笔_蓝','F','支',5,246.912,1234.56,''),
 (6,5,'CP00004','paper a4','','包',2,3.5,7,'');
)";

// Holds one server database and one embedded file filled with the same tables and rows. The
// comparing tests send one text to both, so what they check is agreement between the engines
// rather than a fixed result.
class Engines : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        // Skipping in SetUp also keeps the test body from running, so no test uses server_ or
        // embedded_ while they are null.
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        server_ = ServerConnection::open(cluster_->createDatabase(QStringLiteral("engines")));
        // Translated statements call functions such as jet_iif and jet_format, so these have to
        // exist on the server before the first statement of the Access dialect is sent.
        server_->execScript(ServerPreamble(SqlScript(QStringLiteral("server/jet_functions.sql"))));
        embedded_ = DbConnection::open(dir_.path() + QStringLiteral("/data.db"), QStringLiteral("k"),
                                       DbConnection::OpenMode::Create);
        // Each engine has its own try block, and ADD_FAILURE does not end the test: a script that
        // fails on one engine still runs on the other, and the later scripts follow, so one run
        // names each failing script.
        const auto both = [this](const QString& what, const QString& embeddedText, const QString& serverText) {
            try {
                embedded_->execScript(embeddedText);
            } catch (const std::exception& e) {
                ADD_FAILURE() << what.toStdString() << " on the embedded file: " << e.what();
            }
            try {
                server_->execScript(serverText);
            } catch (const std::exception& e) {
                ADD_FAILURE() << what.toStdString() << " on the server: " << e.what();
            }
        };
        for (const QString& name : kSchemas)
            both(name, SqlScript(name), ServerSchemaScript(SqlScript(name)));
        for (const QString& name : kRows)
            both(name, SqlScript(name), SqlScript(name));
        both(QStringLiteral("fixture"), QString::fromUtf8(kFixture), QString::fromUtf8(kFixture));
    }

    // Both results as texts, numbers in one form, so a cell compares alike
    // whichever engine typed it.
    // A group of texts that differ only in case is named by either of them.
    enum class Case { Kept, Folded };

    // Null gets a text of its own so that it differs from an empty text. Numbers go to six
    // decimals whatever their type: an integer 20 on one engine and a double 20 on the other both
    // read 20.000000. Differences below the sixth decimal are not seen.
    static std::vector<std::vector<std::string>> Cells(const RowSet& rows, Case letters)
    {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < rows.columnCount(); ++c) {
                const QVariant v = rows.value(r, c);
                if (v.isNull())
                    row.push_back("<null>");
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                         || v.typeId() == QMetaType::Int)
                    row.push_back(QString::number(v.toDouble(), 'f', 6).toStdString());
                else
                    row.push_back((letters == Case::Folded ? v.toString().toLower() : v.toString()).toStdString());
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    // Compares rows in the order they arrive, so a statement with several rows needs an order by
    // that leaves no ties open. A mismatch also prints the translated text, which helps to tell a
    // translation mistake from a difference between the engines.
    void ExpectSameRows(const QString& jet, const QVariantList& values = {}, Case letters = Case::Kept)
    {
        RowSet mine, theirs;
        embedded_->query(jet, values, mine);
        server_->query(jet, values, theirs);
        EXPECT_EQ(Cells(mine, letters), Cells(theirs, letters)) << jet.toStdString() << "\n  server text: "
                                              << TranslateJetSql(jet, SqlDialect::Postgres).toStdString();
    }

    // Declared before the connections so that it is destroyed after them: the embedded file is
    // closed before its directory is removed.
    QTemporaryDir dir_;
    PostgresCluster* cluster_ = nullptr;
    std::unique_ptr<ServerConnection> server_;
    std::unique_ptr<DbConnection> embedded_;
};

// Callers tell dates, numbers and texts apart by the result's column types
// (sheets export dates as dates, saves write them as date texts): both engines
// type the schema's columns alike.
TEST_F(Engines, ResultsTypeTheSchemasColumnsAlike)
{
    const QString jet = QStringLiteral("select a.billdate,a.zfdate,a.billcode,a.kh_name,a.totalamt,a.saleid,b.qty "
                                       "from ss_sale a inner join ss_saledetail b on a.saleid=b.saleid");
    RowSet mine, theirs;
    embedded_->query(jet, mine);
    server_->query(jet, theirs);
    ASSERT_EQ(mine.columnCount(), theirs.columnCount());
    for (int c = 0; c < mine.columnCount(); ++c)
        EXPECT_EQ(theirs.columns().at(c).type, mine.columns().at(c).type) << mine.columns().at(c).name.toStdString();
    // Equal types alone would also hold if both engines called a date a text, so the kinds of
    // billdate and billcode are fixed as well.
    EXPECT_EQ(theirs.columns().at(0).type, ColumnType::DateTime);
    EXPECT_EQ(theirs.columns().at(2).type, ColumnType::Text);
    // The dates read back as the texts stored.
    EXPECT_EQ(Cells(mine, Case::Kept), Cells(theirs, Case::Kept));
}

// What a column is once each engine's own spelling is removed. The defaulted comparison lets whole
// maps of tables be compared with one EXPECT_EQ.
struct ColumnFacts {
    std::string type; // the kind both engines agree on: integer, number, text, nocase
    bool notNull = false;
    bool key = false;
    std::string defaultValue;
    bool operator==(const ColumnFacts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ColumnFacts& c)
{
    return out << c.type << (c.notNull ? " not null" : "") << (c.key ? " key" : "") << " default=" << c.defaultValue;
}

// Reduces a declared SQLite type to a kind shared with ServerKind. A name with INT in it counts as
// integer, so INTEGER and BIGINT agree, and BOOLEAN joins them, to be matched by bigint on the
// server. Anything not recognised counts as text, so a new declared type needs a line here.
std::string EmbeddedKind(QString declared)
{
    declared = declared.toUpper();
    if (declared.contains(QStringLiteral("INT")) || declared == QStringLiteral("BOOLEAN"))
        return "integer";
    if (declared == QStringLiteral("REAL"))
        return "number";
    if (declared == QStringLiteral("BLOB"))
        return "bytes";
    if (declared == QStringLiteral("DATETIME"))
        return "date";
    return "text";
}

// Has to give the same words as EmbeddedKind. Here character varying stands for a date and text
// for ordinary text, so the server schema must keep the two apart: a plain text column made as
// character varying would show up as a date.
std::string ServerKind(const QString& type)
{
    if (type == QStringLiteral("bigint"))
        return "integer";
    if (type == QStringLiteral("double precision"))
        return "number";
    if (type == QStringLiteral("bytea"))
        return "bytes";
    if (type == QStringLiteral("character varying"))
        return "date";
    return "text";
}

std::string PlainDefault(QString value)
{
    // The server appends a cast to such a default: '-1'::integer loses the cast here and the
    // quotes below, and ends as -1, the way SQLite reports it. The space in the pattern allows for
    // type names of several words, such as character varying.
    value.remove(QRegularExpression(QStringLiteral("::[a-z ]+$")));
    if (value.size() > 1 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2); // the server quotes a negative number
    return value.toStdString();
}

} // namespace

// Builds the same nested map, table to column to facts, from each engine's catalogue and compares
// the maps whole, so an extra table or column on either side fails as well as a changed one.
TEST_F(Engines, TheSchemaScriptsMakeTheSameTablesColumnsAndIndexesOnTheServer)
{
    std::map<std::string, std::map<std::string, ColumnFacts>> embedded, server;
    std::map<std::string, std::string> embeddedNocase;
    // In the second pattern the ! makes the underscore literal; otherwise it would stand for any
    // character, and every table whose name starts with tx and goes on would be dropped.
    const RowSet tables = embedded_->query(
        // The text index is the embedded engine's own (tx_ tables), not the server's.
        QStringLiteral("select name, sql from sqlite_master where type='table' and name not like 'sqlite%' "
                       "and name not like 'tx!_%' escape '!'"));
    // Two empty maps would be equal, so a filter that drops too much is caught here first.
    ASSERT_GT(tables.rowCount(), 20);
    for (int t = 0; t < tables.rowCount(); ++t) {
        const QString table = tables.text(t, QStringLiteral("name"));
        const RowSet columns = embedded_->query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        const QString ddl = tables.text(t, QStringLiteral("sql"));
        for (int c = 0; c < columns.rowCount(); ++c) {
            const QString column = columns.text(c, QStringLiteral("name"));
            ColumnFacts facts;
            facts.type = EmbeddedKind(columns.text(c, QStringLiteral("type")));
            // A NOCASE column: the server's counterpart must compare without case.
            if (QRegularExpression(QStringLiteral("\\b%1\\s+TEXT\\s+COLLATE\\s+NOCASE").arg(column),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(ddl)
                    .hasMatch())
                facts.type = "nocase";
            facts.notNull = columns.integer(c, QStringLiteral("notnull")) != 0;
            facts.key = columns.integer(c, QStringLiteral("pk")) != 0;
            facts.defaultValue = columns.text(c, QStringLiteral("dflt_value")).toStdString();
            embedded[table.toLower().toStdString()][column.toLower().toStdString()] = facts;
        }
    }
    const RowSet columns = server_->query(QStringLiteral(
        "select c.table_name, c.column_name, c.data_type, c.udt_name, c.is_nullable, c.column_default, "
        "c.is_identity, (select count(*) from information_schema.key_column_usage k join "
        "information_schema.table_constraints tc on tc.constraint_name=k.constraint_name and "
        "tc.constraint_type='PRIMARY KEY' where k.table_name=c.table_name and k.column_name=c.column_name) as pk "
        "from information_schema.columns c where c.table_schema='public'"));
    for (int r = 0; r < columns.rowCount(); ++r) {
        ColumnFacts facts;
        // citext is an extension type: data_type says only USER-DEFINED for it, and the name
        // itself is in udt_name.
        facts.type = columns.text(r, QStringLiteral("udt_name")) == QStringLiteral("citext")
                         ? "nocase"
                         : ServerKind(columns.text(r, QStringLiteral("data_type")));
        facts.key = columns.integer(r, QStringLiteral("pk")) != 0;
        // A key is never null; SQLite reports its key columns as nullable.
        facts.notNull = columns.text(r, QStringLiteral("is_nullable")) == QStringLiteral("NO") && !facts.key;
        facts.defaultValue = columns.text(r, QStringLiteral("is_identity")) == QStringLiteral("YES")
                                 ? ""
                                 : PlainDefault(columns.text(r, QStringLiteral("column_default")));
        server[columns.text(r, QStringLiteral("table_name")).toStdString()]
              [columns.text(r, QStringLiteral("column_name")).toStdString()] = facts;
    }
    EXPECT_EQ(embedded, server);
}

// Reduces each index to one line of table, columns, unique and partial, stored under its name: a
// unique index over all rows of t on columns a and b reads "t a,b 1 0" on both sides.
TEST_F(Engines, TheSchemaScriptsMakeTheSameIndexesOnTheServer)
{
    std::map<std::string, std::string> embedded, server;
    const RowSet tables = embedded_->query(QStringLiteral(
        "select name from sqlite_master where type='table' and name not like 'sqlite%' and name not like 'tx!_%' escape '!'"));
    for (int t = 0; t < tables.rowCount(); ++t) {
        const QString table = tables.text(t, QStringLiteral("name"));
        const RowSet list = embedded_->query(QStringLiteral("PRAGMA index_list(%1)").arg(table));
        for (int i = 0; i < list.rowCount(); ++i) {
            const QString index = list.text(i, QStringLiteral("name"));
            // SQLite makes these itself for primary keys and unique constraints, under names the
            // server does not have. The server query leaves out primary key indexes to match.
            if (index.startsWith(QStringLiteral("sqlite_autoindex")))
                continue;
            QStringList columns;
            const RowSet info = embedded_->query(QStringLiteral("PRAGMA index_info(%1)").arg(index));
            for (int c = 0; c < info.rowCount(); ++c)
                columns << info.text(c, QStringLiteral("name"));
            embedded[index.toStdString()] = (table + u' ' + columns.join(u',') + u' '
                                             + list.text(i, QStringLiteral("unique")) + u' '
                                             + list.text(i, QStringLiteral("partial")))
                                                .toLower()
                                                .toStdString();
        }
    }
    const RowSet serverIndexes = server_->query(QStringLiteral(
        "select ic.relname as name, t.relname as tbl, (select string_agg(a.attname, ',' order by k.n) from "
        "unnest(i.indkey) with ordinality as k(attnum, n) join pg_attribute a on a.attrelid=i.indrelid and "
        "a.attnum=k.attnum) as cols, case when i.indisunique then 1 else 0 end as uq, case when i.indpred is null "
        "then 0 else 1 end as part from pg_index i join pg_class ic on ic.oid=i.indexrelid join pg_class t on "
        "t.oid=i.indrelid join pg_namespace n on n.oid=t.relnamespace where n.nspname='public' and not "
        "i.indisprimary"));
    for (int r = 0; r < serverIndexes.rowCount(); ++r)
        server[serverIndexes.text(r, QStringLiteral("name")).toStdString()] =
            (serverIndexes.text(r, QStringLiteral("tbl")) + u' ' + serverIndexes.text(r, QStringLiteral("cols")) + u' '
             + serverIndexes.text(r, QStringLiteral("uq")) + u' ' + serverIndexes.text(r, QStringLiteral("part")))
                .toStdString();
    EXPECT_GT(embedded.size(), 20u);
    EXPECT_EQ(embedded, server);
}

TEST_F(Engines, JetStatementsFindTheSameRowsOnBothEngines)
{
    // With the five fixture receipts the first statement is a second page: the top 3 in falling
    // order are 5, 4 and 3, their smallest is 3, and the top 2 from there are 3 and 2. The second
    // counts receipts 1 to 3, as the open upper bound takes in 23:59:59 on the last day of
    // December. Receipts with a null zfdate make the null handling of format part of the
    // comparison.
    const QStringList statements{
        // Paging as the register does it, with a top in a nested select.
        "select top 2 * from ss_sale a where 1=1 and (saleid <= (select min(saleid) from (select top 3 saleid from "
        "ss_sale a where 1=1 order by saleid desc) as t)) order by saleid desc",
        "select count(*) as iCnt from ss_sale a NOT INDEXED where billdate>=#2026-12-01# and billdate<#2027-01-01#",
        // Texts compare and match without case; quotes, "%", "_" and "\" literally.
        "select saleid from ss_sale where kh_name='客户a公司' order by saleid",
        "select saleid from ss_sale where kh_name like '%B公司%' or linkman like 'abc' order by saleid",
        "select saleid from ss_sale where adr like '%100!%%' escape '!' order by saleid",
        "select saleid from ss_sale where adr like 'C:\\temp' order by saleid",
        "select saleid from ss_sale where m_remark like 'a_b' order by saleid",
        "select saleid from ss_sale where kh_name like \"O'Brien%\" order by saleid",
        "select saledetailid, name from ss_saledetail where name like '%paper%' order by [SaleDetailID]",
        // Jet functions.
        "select saleid, iif(billstate=2,'已作废','正常') as st, format(billdate,'yyyy-mm') as ym, "
        "format(totalamt,'#,##0.00') as amt, datediff('d',billdate,#2027-01-04#) as days, "
        "datediff('m',billdate,#2027-01-04#) as months, datediff('ww',billdate,#2027-01-04#) as weeks, "
        "year(billdate) as y, month(billdate) as m, day(billdate) as d, left(billcode,2) as l, "
        "right(billcode,4) as r, mid(billcode,4,8) as mi, len(kh_name) as n, ucase(linkman) as u, "
        "dateadd('m',1,billdate) as next_month, cint(totalamt) as ci, int(totalamt) as i, val(phone) as v "
        "from ss_sale order by saleid",
        "select saleid, instr(1,kh_name,'a') as pos, format(zfdate,'yyyy-mm-dd hh:nn') as voided from ss_sale "
        "order by saleid",
        "select b.department_name, count(*) as n, sum(a.amt) as amt from ss_saledetail a inner join ss_sale b on "
        "a.saleid=b.saleid where b.billstate<>2 group by b.department_name order by b.department_name",
        "select name & '/' & unit_name as label from ss_saledetail where qty>0 order by saledetailid",
        "select top 1 name from aa_chargetype a where defaultflag=true and useflag=0 order by name asc",
    };
    for (const QString& statement : statements)
        ExpectSameRows(statement);
    // Bound values take another path than literals. ABC finds receipt 5, stored as abc, and %0103%
    // finds receipt 4, so ids 4 and 5 come back if the engines compare without case.
    ExpectSameRows(QStringLiteral("select saleid from ss_sale where kh_name=? or billcode like ? order by saleid"),
                   {QStringLiteral("ABC"), QStringLiteral("%0103%")});
}

// A needle is plain text to be found in any of three columns: % should find only receipt 2 with
// its 100% address, and _ only the same receipt's remark a_b. An engine that took either as a
// wildcard would return all five receipts.
TEST_F(Engines, TheListsTypedSearchesFindTheSameRowsOnBothEngines)
{
    for (const char* needle : {"客户", "b公司", "%", "_", "C:\\", "o'b", "100%", "a_b", "ABC"}) {
        const SqlCondition condition =
            ContainsCondition({QStringLiteral("a.kh_name"), QStringLiteral("a.adr"), QStringLiteral("a.m_remark")},
                              QString::fromUtf8(needle));
        ExpectSameRows(QStringLiteral("select saleid from ss_sale a where ") + condition.text()
                           + QStringLiteral(" order by saleid"),
                       condition.values());
    }
}

// Runs each filter through the detail statement once and through each summary kind twice, with and
// without months, so a change in how these statements are built is compared on both engines too.
TEST_F(Engines, StatisticsStatementsFindTheSameRowsOnBothEngines)
{
    StatisticsFilter filter = DefaultStatisticsFilter(QDate(2026, 12, 20));
    filter.billDate = {true, QDate(2026, 11, 1), QDate(2027, 1, 31)};
    // One filter object is changed step by step and copied into the list after each step, so later
    // entries keep earlier settings unless they are reset.
    std::vector<StatisticsFilter> filters{filter};
    filter.text(StatisticsText::GoodsName) = {true, QStringLiteral("钢笔_")};
    filters.push_back(filter);
    filter.text(StatisticsText::GoodsName) = {true, QStringLiteral("%")};
    filters.push_back(filter);
    filter.text(StatisticsText::GoodsName) = {};
    filter.text(StatisticsText::Address) = {true, QStringLiteral("C:\\")};
    filters.push_back(filter);
    filter.text(StatisticsText::Linkman) = {true, QStringLiteral("o'B")};
    filters.push_back(filter);
    for (const StatisticsFilter& f : filters) {
        const StatisticsStatement detail = DetailStatisticsStatement(f);
        ExpectSameRows(QStringLiteral("select a.saledetailid, b.billcode, a.amt from ") + detail.from
                           + QStringLiteral(" where ") + detail.filter.textOrAll() + QStringLiteral(" order by ")
                           + detail.order,
                       detail.filter.values());
        for (int kind = 0; kind < StatisticsKinds().size(); ++kind)
            for (bool byMonth : {false, true}) {
                const StatisticsStatement summary = SummaryStatisticsStatement(kind, byMonth, f);
                const SqlCondition where = StatisticsWhere(summary);
                // Grouping ignores case, so Paper A4 and paper a4 fall into one group, and each
                // engine may show either spelling. Folding the texts keeps that free choice from
                // failing the test.
                ExpectSameRows(QStringLiteral("select ") + summary.columns + QStringLiteral(" from ") + summary.from
                                   + QStringLiteral(" where ") + where.textOrAll() + QStringLiteral(" order by ")
                                   + summary.order,
                               where.values(), Case::Folded);
            }
    }
}

TEST_F(Engines, AValueTwiceInAUniqueIndexFailsAsAUniqueViolationOnTheServer)
{
    try {
        // Key 99 is new, so the number that receipt 1 already has is what collides.
        server_->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name) values(?,?,?)"),
                      {99, QStringLiteral("SK-20261201-0001"), QStringLiteral("x")});
        FAIL() << "the second receipt with the same number was stored";
    } catch (const DbError& error) {
        EXPECT_TRUE(IsUniqueViolation(error)) << error.what();
    }
    // An empty number is not unique, as on the embedded files.
    server_->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name) values(?,?,?)"), {100, QString(""), QStringLiteral("x")});
    server_->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name) values(?,?,?)"), {101, QString(""), QStringLiteral("y")});
    EXPECT_EQ(server_->scalar(QStringLiteral("select count(*) from ss_sale where billcode=?"), {QString("")}).toInt(), 2);
}

TEST_F(Engines, ATransactionThatThrowsLeavesNothingOnTheServer)
{
    // The update succeeds and would zero all totals; the unknown table then throws.
    // inTransactionDo has to roll back and let the exception through.
    EXPECT_THROW(server_->inTransactionDo([&] {
        server_->exec(QStringLiteral("update ss_sale set totalamt=0"));
        server_->exec(QStringLiteral("insert into nowhere values(1)"));
    }),
                 DbError);
    // The sum is back at 1662.05. Reading it on the same connection also shows that the
    // transaction was ended, since PostgreSQL refuses statements in a failed transaction until it
    // is rolled back. EXPECT_DOUBLE_EQ allows for the small difference another order of adding can
    // make.
    EXPECT_DOUBLE_EQ(server_->scalar(QStringLiteral("select sum(totalamt) from ss_sale")).toDouble(),
                     300.5 + 20 + 99.99 + 1234.56 + 7);
}

TEST(ServerConnection, AServerThatIsNotThereFailsWithItsReason)
{
    try {
        // Port 1 on the local host is expected to have no listener; the timeout keeps the test
        // short if the attempt is not refused at once.
        ServerConnection::open(QStringLiteral("postgresql://veltrim@127.0.0.1:1/none?connect_timeout=2"));
        FAIL() << "connected to nothing";
    } catch (const DbError& error) {
        EXPECT_NE(error.message().indexOf(QStringLiteral("127.0.0.1")), -1) << error.what();
    }
}

struct ServerTranslationCase {
    const char* jet;
    const char* server;
};

class ServerTranslation : public ::testing::TestWithParam<ServerTranslationCase> {};

TEST_P(ServerTranslation, RewritesForPostgres)
{
    EXPECT_EQ(TranslateJetSql(QString::fromUtf8(GetParam().jet), SqlDialect::Postgres).toStdString(),
              std::string(GetParam().server));
}

// A top becomes a limit, which has to follow the order by, and index hints are dropped. PostgreSQL
// takes a backslash in a like pattern as the escape character and SQLite takes none, so a like
// without its own escape gets an empty one. Double quotes hold text in the Access dialect but
// names on the server, so they turn into single quotes, while bracketed names become lowered and
// double-quoted. Removing collate nocase leaves the space before it, so that expected text ends in
// one.
INSTANTIATE_TEST_SUITE_P(
    Statements, ServerTranslation,
    ::testing::Values(
        ServerTranslationCase{"select top 3 * from ss_sale a NOT INDEXED where a.kh_name=? and b=? order by saleid",
                              "select * from ss_sale a where a.kh_name=$1 and b=$2 order by saleid limit 3"},
        ServerTranslationCase{"select iif(a>1,\"x\",'y') from t INDEXED BY ix_t where Format(d,'yyyy')='2026'",
                              "select jet_iif(a>1,'x','y') from t where jet_format(d,'yyyy')='2026'"},
        // A column named like a function stays as it is; so does quoted text.
        ServerTranslationCase{"select t.year, len(name) from t where name='len(x) NOT INDEXED ?'",
                              "select t.year, jet_len(name) from t where name='len(x) NOT INDEXED ?'"},
        ServerTranslationCase{"select [Total Amt], [SaleID] from t where name like '%a\\b%' and x=1",
                              "select \"total amt\", \"saleid\" from t where name like '%a\\b%' escape '' and x=1"},
        ServerTranslationCase{"select x from t where (name like ?) order by name collate nocase",
                              "select x from t where (name like $1 escape '') order by name "},
        ServerTranslationCase{"select x from t where name like '%!_%' escape '!'",
                              "select x from t where name like '%!_%' escape '!'"},
        ServerTranslationCase{"select \"it\"\"s\" & 'x'", "select 'it\"s' || 'x'"},
        ServerTranslationCase{"select a from t where (x like ?1 or y like ?1) and z=?2",
                              "select a from t where (x like $1 escape '' or y like $1 escape '') and z=$2"},
        // A plain "?" after numbered ones takes the place after the largest, as in SQLite.
        ServerTranslationCase{"select a from t where (u=?1 and d=?2) and k<? order by k",
                              "select a from t where (u=$1 and d=$2) and k<$3 order by k"}));

TEST(ServerConnection, VerifyFullTrustsTheServerOnlyWithItsAuthorityAndName)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    const QString verified = cluster->uriOf(QStringLiteral("postgres")) + QStringLiteral("?sslmode=verify-full&sslrootcert=")
                             + cluster->certificateFile();
    const auto server = ServerConnection::open(verified);
    // Asks the server about its own session, so the answer does not rest on what the client
    // requested.
    EXPECT_EQ(server->scalar(QStringLiteral("select ssl from pg_stat_ssl where pid=pg_backend_pid()")).toInt(), 1);

    // Another authority, or another name for the same host, is not trusted.
    QTemporaryDir dir;
    QProcess openssl;
    // Makes a self-signed certificate for the same name, so only the authority differs; the
    // openssl program has to be on the path.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("k.pem")), QStringLiteral("-out"),
                   dir.filePath(QStringLiteral("other.crt"))});
    // Without the new file the connection would fail over an absent root certificate instead of a
    // foreign authority, and the check below would prove nothing.
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    QString foreign = verified;
    foreign.replace(cluster->certificateFile(), dir.filePath(QStringLiteral("other.crt")));
    QString renamed = verified;
    renamed.replace(QStringLiteral("@127.0.0.1:"), QStringLiteral("@localhost:"));
    for (const QString& untrusted : {foreign, renamed}) {
        try {
            ServerConnection::open(untrusted);
            ADD_FAILURE() << "connected to a server it cannot verify: " << untrusted.toStdString();
        } catch (const DbError& error) {
            EXPECT_NE(error.message().indexOf(QStringLiteral("certificate")), -1) << error.what();
        }
    }
}

// Ids in the fixture are positive, so the counts are 0 and only the number of different texts
// matters. pg_prepared_statements lists those of the current session, so it has to be read over
// server_ itself.
TEST_F(Engines, AConnectionKeepsABoundedNumberOfStatementsPrepared)
{
    // A day of searches: every text a statement of its own.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(server_->scalar(QStringLiteral("select count(*) from ss_sale where saleid<-%1").arg(i)).toInt(), 0);
    // Without a limit, all 300 texts would still be prepared here and take memory on the server
    // for as long as the connection lives.
    EXPECT_LE(server_->scalar(QStringLiteral("select count(*) from pg_prepared_statements")).toInt(), 65);
    // The ones dropped are prepared again when they come back.
    EXPECT_EQ(server_->scalar(QStringLiteral("select count(*) from ss_sale where saleid<-%1").arg(3)).toInt(), 0);
    EXPECT_EQ(server_->scalar(QStringLiteral("select count(*) from ss_sale where saleid<?"), {-5}).toInt(), 0);
}

// A workstation whose server connection went (the server restarted, the
// network dropped it) gets its rows on the next load: the pool's connection is
// made again once. A server that does not answer at all is told as such.
TEST(ServerConnectionLoss, ALoadAfterTheServerDroppedTheConnectionStillGetsItsRows)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    const QString uri = cluster->createDatabase(QStringLiteral("connection_loss"));
    {
        auto server = ServerConnection::open(uri);
        server->execScript(QStringLiteral("CREATE TABLE t (k bigint PRIMARY KEY, name text);"
                                          "INSERT INTO t VALUES (1,'甲'),(2,'乙');"));
    }
    QTemporaryDir folder;
    const Database db(folder.path(), ServerLogin{uri, {}});
    // Each load gets a new RowSet, so the second cannot pass on rows left from the first.
    const auto load = [&] {
        RowSet rows;
        const LoadTotals totals = LoadRows(db, rows, QueryMode::Plain, "t", "*", "k asc", false, {}, 1, {});
        return std::pair{totals, rows.rowCount()};
    };
    // This load also leaves an open connection in the pool, which the next step needs: with an
    // empty pool the second load would simply connect afresh and prove nothing.
    ASSERT_EQ(load().second, 2);
    // The server ends every other session of the database, the pooled one too.
    ServerConnection::open(uri)->execScript(QStringLiteral(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname=current_database() "
        "AND pid<>pg_backend_pid()"));
    // The pooled connection is dead at this point; the load has to replace it and still bring both
    // rows, without the caller doing anything.
    const auto [totals, rows] = load();
    EXPECT_TRUE(totals.ok) << totals.error.toStdString();
    EXPECT_EQ(rows, 2);

    // Nothing listens: the load fails and says the server is gone, not the driver's words.
    const Database gone(folder.path(), ServerLogin{QStringLiteral("postgresql://veltrim@127.0.0.1:1/none"), {}});
    RowSet none;
    // Connecting again cannot help here, so the load has to end in a result with ok false, not in
    // an exception or endless attempts.
    const LoadTotals failed = LoadRows(gone, none, QueryMode::Plain, "t", "*", "k asc", false, {}, 1, {});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, QStringLiteral("与数据库服务器的连接已断开，请检查网络和服务器后再试。"));
}
