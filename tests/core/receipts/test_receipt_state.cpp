/*
 * Checks how ChangeReceiptState voids, restores and deletes a receipt, and how it answers when it
 * cannot. Each test starts from one live receipt and one voided one, makes the change, then reads
 * the tables directly through Scalar instead of trusting the returned Outcome alone. Three answers
 * are told apart: ok with an entry in xt_log, Refused when the receipt is not in the needed state,
 * and Failed when the database reports an error, which goes to the error log file.
 */
#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/receipts/receipt_state.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The connection is held by a local, so it is kept for just this one query.
QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

class ReceiptState : public ::testing::Test {
protected:
    TestDatabases dbs;
    void SetUp() override
    {
        // The operator name has an apostrophe because it is written to both the receipt and the
        // log.
        App().session.operatorName = QStringLiteral("O'Hara");
        dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,billtype) values "
                     "(1,'SK-0001','2024-03-15','甲',0,0),(2,'SK-0002','2024-03-15','乙',2,0);"
                     "insert into ss_saledetail(saledetailid,saleid,name) values (1,1,'a'),(2,1,'b'),(3,2,'c');");
    }
};

} // namespace

TEST_F(ReceiptState, VoidThenRestore)
{
    EXPECT_TRUE(ChangeReceiptState(App().database, ReceiptStateChange::Void, 1, App().session.operatorName).isOk());
    EXPECT_EQ(Scalar("select billstate from ss_sale where saleid=1").toInt(), 2);
    EXPECT_EQ(Scalar("select zf_name from ss_sale where saleid=1").toString(), QStringLiteral("O'Hara"));
    const QDateTime voided = QDateTime::fromString(Scalar("select zfdate from ss_sale where saleid=1").toString(),
                                                   "yyyy-MM-dd HH:mm:ss");
    // The stamp comes from the clock during the call, so it is compared with a margin of five
    // seconds either way.
    EXPECT_LE(std::abs(voided.secsTo(QDateTime::currentDateTime())), 5);

    EXPECT_TRUE(ChangeReceiptState(App().database, ReceiptStateChange::Restore, 1, App().session.operatorName).isOk());
    EXPECT_EQ(Scalar("select billstate from ss_sale where saleid=1").toInt(), 0);
    // Qt treats a null and an empty string as equal, so this accepts either for the name, while
    // the date below must really be null.
    EXPECT_EQ(Scalar("select zf_name from ss_sale where saleid=1").toString(), QString());
    EXPECT_TRUE(Scalar("select zfdate from ss_sale where saleid=1").isNull());
    // Voiding and restoring log one entry each; the highest logid is the restore.
    EXPECT_EQ(Scalar("select count(*) from xt_log where billid=1 and billcode='SK-0001' and op_name='O''Hara'").toInt(), 2);
    EXPECT_EQ(Scalar("select opcontent from xt_log where billid=1 order by logid desc").toString(),
              QStringLiteral("【反作废】单据"));
}

TEST_F(ReceiptState, StateChecksRefuseAndWriteNothing)
{
    struct Case {
        ReceiptStateChange op;
        qint64 id;
        const char* message;
    };
    // Receipt 2 is already voided, so it can be neither voided again nor deleted, and receipt 1 is
    // live, so there is nothing to restore. Key 99 does not exist and gets the same message as a
    // wrong state. No case changes anything, so their order does not matter.
    const Case cases[] = {
        {ReceiptStateChange::Void, 2, "单据状态已改变或已删除！"},
        {ReceiptStateChange::Restore, 1, "单据状态已改变或已删除！"},
        {ReceiptStateChange::Delete, 2, "单据已作废或已删除！"},
        {ReceiptStateChange::Void, 99, "单据状态已改变或已删除！"},
        {ReceiptStateChange::Delete, 99, "单据已作废或已删除！"},
    };
    for (const Case& c : cases) {
        const Outcome answer = ChangeReceiptState(App().database, c.op, c.id, App().session.operatorName);
        EXPECT_EQ(answer.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(answer.message(), QString::fromUtf8(c.message));
    }
    // A refusal is an ordinary answer, so neither the operation log nor the day's error log may
    // gain anything.
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_TRUE(ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate())).isEmpty());
}

TEST_F(ReceiptState, DeleteRemovesLinesAndLogsTwiceRefused)
{
    EXPECT_TRUE(ChangeReceiptState(App().database, ReceiptStateChange::Delete, 1, App().session.operatorName).isOk());
    EXPECT_EQ(Scalar("select count(*) from ss_sale where saleid=1").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from ss_saledetail where saleid=1").toInt(), 0);
    // Three lines were seeded and two belonged to receipt 1; the line of receipt 2 must survive.
    EXPECT_EQ(Scalar("select count(*) from ss_saledetail").toInt(), 1);
    // The log holds a single row, so no filter is needed. It keeps the code and key after the
    // receipt itself is gone.
    EXPECT_EQ(Scalar("select opcontent||'|'||billcode||'|'||billid from xt_log").toString(),
              QStringLiteral("【删除】单据|SK-0001|1"));
    EXPECT_EQ(ChangeReceiptState(App().database, ReceiptStateChange::Delete, 1, App().session.operatorName).message(), QStringLiteral("单据已作废或已删除！"));
}

TEST_F(ReceiptState, DatabaseErrorGivesTheFailureTextAndLogs)
{
    // A trigger makes the update fail as a damaged table would.
    dbs.failWrites("fail_update", "update", "ss_sale", "disk trouble");
    // Deleting needs a trigger of its own, as one on updates does not fire for deletes.
    dbs.failWrites("fail_delete", "delete", "ss_sale", "disk trouble");
    const Outcome voided = ChangeReceiptState(App().database, ReceiptStateChange::Void, 1, App().session.operatorName);
    EXPECT_EQ(voided.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(voided.message(), QStringLiteral("作废失败！"));
    // Receipt 2 is used because only a voided receipt passes the state check and gets as far as
    // the failing update.
    EXPECT_EQ(ChangeReceiptState(App().database, ReceiptStateChange::Restore, 2, App().session.operatorName).message(), QStringLiteral("反作废失败！"));
    EXPECT_EQ(ChangeReceiptState(App().database, ReceiptStateChange::Delete, 1, App().session.operatorName).message(), QStringLiteral("删除失败！"));
    // Both lines are still there: a delete that fails on the receipt must not take its lines away.
    EXPECT_EQ(Scalar("select count(*) from ss_saledetail where saleid=1").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    const QByteArray log = ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate()));
    // The error log is read as UTF-16, two bytes to a unit, hence half the byte count. Three
    // failed changes must leave three entries with this code.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(log.constData()), log.size() / 2)
                  .count(QStringLiteral("code：B_10001")),
              3);
}
