// A receipt open in an entry window (this process) while veltrim-cli, a real
// second process, prints it again: the print raises the receipt's print count,
// which is no change of what the window edits. The window's save then passes
// and the count the other process raised stays. On the files and on a server.
#include "cli/cli_run.h"
#include "core/common/amounts.h"
#include "core/db/database.h"
#include "core/db/database_password.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/receipts/receipt_entry.h"
#include "core/receipts/receipt_queries.h"
#include "support/postgres_cluster.h"
#include "support/receipt_packets.h"
#include "support/test_databases.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const ActingOperator kOperator{1, QStringLiteral("管理员"), {}};
const AmountFormat kCents{{}, 2};

class ReprintWhileEditing : public ::testing::TestWithParam<bool> {
protected:
    bool onServer() const { return GetParam(); }

    void SetUp() override
    {
        CopyDeliveredPrintStyles(folder_.path());
        if (!onServer()) {
            BuildDeliveredDatabases(folder_.path());
            db_ = Database(folder_.path(), DatabasePassword());
            return;
        }
        PostgresCluster* cluster = PostgresCluster::shared();
        if (!cluster)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        uri_ = cluster->createDatabase(QStringLiteral("reprint_while_editing"));
        auto server = ServerConnection::open(uri_);
        const Outcome made = InitializeServer(*server);
        ASSERT_TRUE(made.isOk()) << made.message().toStdString();
        db_ = Database(folder_.path(), ServerLogin{uri_, {}});
    }

    CliRun runCli(QStringList args) const
    {
        if (onServer())
            args = QStringList{QStringLiteral("--database"), uri_} + args;
        return RunCli(args, folder_.path());
    }

    QTemporaryDir folder_;
    QTemporaryDir work_;
    QString uri_;
    Database db_;
};

} // namespace

TEST_P(ReprintWhileEditing, TheEditIsSavedAndTheRaisedPrintCountStays)
{
    RowSet lines = EmptyReceiptLines(db_);
    AppendReceiptLine(lines, QStringLiteral("螺丝"), 2, 10.5, kCents);
    ReceiptHeader h;
    h.billdate = QDate::currentDate();
    h.khName = QStringLiteral("北京五金");
    int key = 0;
    const ReceiptAmounts amounts{ReceiptKind::WithLines, SumReceiptLines(lines, kCents), {}, kCents};
    ASSERT_TRUE(SaveReceiptDocument(db_, key, h, amounts, RowSet(), lines, kOperator).isOk());

    // The window opens the receipt.
    RowSet stored, opened;
    ASSERT_TRUE(LoadStoredReceipt(db_, stored, key).ok);
    ASSERT_TRUE(LoadReceiptLines(db_, opened, key).ok);
    ASSERT_EQ(stored.integer(0, "printqty"), 0);
    const RowSet openedElsewhere = opened;

    // Meanwhile veltrim-cli prints it.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const CliRun printed = runCli({"print", "--from", today, "--to", today, "--style", "标准收据(有明细)", "--pdf",
                                   work_.filePath("again.pdf")});
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();

    // The window's edit is saved; the count of the print stays.
    ReceiptHeader edited = ReceiptHeader::FromRow(stored, 0);
    edited.remark = QStringLiteral("改了备注");
    opened.setValue(0, "qty", 3.0);
    PostReceiptLine(opened, 0, kCents);
    const ReceiptAmounts now{ReceiptKind::WithLines, SumReceiptLines(opened, kCents), {}, kCents};
    const Outcome saved = SaveReceiptDocument(db_, key, edited, now, stored, opened, kOperator);
    ASSERT_TRUE(saved.isOk()) << saved.message().toStdString();
    RowSet after;
    ASSERT_TRUE(LoadStoredReceipt(db_, after, key).ok);
    EXPECT_EQ(after.integer(0, "printqty"), 1);
    EXPECT_EQ(after.text(0, "m_remark"), "改了备注");
    EXPECT_DOUBLE_EQ(after.number(0, "totalamt"), 31.5);

    // A second print now, and an edit of the receipt as it was opened before
    // the first save: that one is refused, the first save's values stay.
    ASSERT_EQ(runCli({"print", "--from", today, "--to", today, "--style", "标准收据(有明细)", "--pdf",
                      work_.filePath("third.pdf")})
                  .status,
              0);
    ReceiptHeader late = ReceiptHeader::FromRow(stored, 0);
    late.remark = QStringLiteral("另一个窗口的备注");
    const Outcome refused = SaveReceiptDocument(db_, key, late, amounts, stored, openedElsewhere, kOperator);
    EXPECT_EQ(refused.message(), QStringLiteral("该单据已被其他操作员修改，请重新打开后再保存。"));
    ASSERT_TRUE(LoadStoredReceipt(db_, after, key).ok);
    EXPECT_EQ(after.integer(0, "printqty"), 2);
    EXPECT_EQ(after.text(0, "m_remark"), "改了备注");
}

INSTANTIATE_TEST_SUITE_P(Engines, ReprintWhileEditing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Server" : "Files");
                         });
