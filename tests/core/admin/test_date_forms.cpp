/*
 * Checks that stored dates in older spellings are rewritten to the padded, dashed form, and that
 * this happens a single time per database. Rows are inserted with each spelling, the rewrite runs,
 * and the values are read back and searched with a date range. A late row in an old spelling then
 * shows that a second run leaves the data alone.
 */
#include "core/admin/date_forms.h"
#include "core/db/connection_pool.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

TEST(DateForms, OlderFormsAreRewrittenOnceAndThenFoundByTheDateRanges)
{
    TestDatabases dbs;
    // Dates as an older release or a hand-edited file may hold them.
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"2024-03-05", "2024-03-05"},
        {"2024-3-5", "2024-03-05"},
        {"2024/3/5", "2024-03-05"},
        {"2024/03/05 8:30:00", "2024-03-05 08:30:00"},
        {"2024-3-5 8:30:07", "2024-03-05 08:30:07"},
        {"2024-03-05 08:30:07", "2024-03-05 08:30:07"},
        {"not a date", "not a date"},
    };
    QString sql;
    int key = 0;
    for (const auto& c : cases) {
        ++key;
        // Each case fills three columns under one key: billdate and zfdate of a receipt and opdate
        // of a log entry. The key numbers start at 1 and are counted again in the same order when
        // reading back.
        sql += QStringLiteral("insert into ss_sale(saleid,billcode,billdate,zfdate,kh_name) values (%1,'R%1','%2','%2','k');"
                              "insert into xt_log(logid,opdate,opcontent) values (%1,'%2','x');")
                   .arg(key)
                   .arg(QString::fromUtf8(c.stored));
    }
    // A receipt without a date must stay NULL and not turn into an empty string or some default
    // day.
    sql += "insert into ss_sale(saleid,billcode,billdate,kh_name) values (99,'R99',NULL,'k');";
    dbs.execData(sql);

    // The second to fifth cases change. The two already in the final form and the text that is no
    // date are not counted.
    EXPECT_EQ(NormaliseStoredDates(App().database), 4 * 3); // four rows in other forms, in three columns
    PooledConnection con = App().database.data();
    key = 0;
    for (const auto& c : cases) {
        ++key;
        SCOPED_TRACE(c.stored);
        for (const QString& sqlText : {"select billdate from ss_sale where saleid=" + QString::number(key),
                                       "select zfdate from ss_sale where saleid=" + QString::number(key),
                                       "select opdate from xt_log where logid=" + QString::number(key)})
            EXPECT_EQ(con->scalar(sqlText).toString(), QString::fromUtf8(c.expected)) << sqlText.toStdString();
    }
    EXPECT_TRUE(con->scalar("select billdate from ss_sale where saleid=99").isNull());

    // The March node of that day finds all six dated receipts.
    const QString march = DateRangeCondition("本月", "billdate", QDate(2024, 3, 20));
    // Of the seven dated rows, "not a date" falls outside the range, and so does the NULL of
    // receipt 99.
    EXPECT_EQ(con->scalar("select count(*) from ss_sale where " + march).toInt(), 6);

    // Done once: a later start leaves everything as it is.
    dbs.execData("update ss_sale set billdate='2024/3/6' where saleid=1;");
    // Zero although receipt 1 now holds an old spelling: the earlier run is remembered, so the
    // rows are not examined again.
    EXPECT_EQ(NormaliseStoredDates(App().database), 0);
    EXPECT_EQ(con->scalar("select billdate from ss_sale where saleid=1").toString(), "2024/3/6");
}
