// Several workstations on one PostgreSQL server, as real processes: each
// veltrim-cli has a data folder of its own (its workstation) and imports
// receipts numbered by the same rule into the server, while this process
// saves receipts as the program does and voids and restores one receipt that
// everyone's lists show. Nothing reported saved is lost or stored twice;
// numbers and the goods and customers the imports create stay unique; every
// receipt keeps its lines, its total and its log line. A writer killed half
// way leaves no half receipt behind.
#include "cli/cli_run.h"
#include "cli/concurrent_imports.h"
#include "core/db/database.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/documents/numbering.h"
#include "core/receipts/receipt_entry.h"
#include "core/receipts/receipt_state.h"
#include "core/sheets/sheet_export.h"
#include "support/postgres_cluster.h"
#include "support/receipt_packets.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

class ServerWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        uri_ = cluster_->createDatabase(QStringLiteral("workstations"));
        auto server = ServerConnection::open(uri_);
        const Outcome made = InitializeServer(*server);
        ASSERT_TRUE(made.isOk()) << made.message().toStdString();
    }

    // A workstation: a data folder of its own, which holds its print styles
    // and error log, on the shared server.
    QString newWorkstation()
    {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        CopyDeliveredPrintStyles(folders_.back()->path());
        return folders_.back()->path();
    }

    std::unique_ptr<QProcess> startOn(const QString& workstation, QStringList args) const
    {
        args.prepend(uri_);
        args.prepend(QStringLiteral("--database"));
        return StartCli(args, workstation);
    }

    QString scalar(const QString& sql) const
    {
        return ServerConnection::open(uri_)->scalar(sql).toString();
    }

    // What must hold however the writers interleaved or died.
    void expectWholeData(int receipts) const
    {
        EXPECT_EQ(scalar("select count(*) from ss_sale").toInt(), receipts);
        EXPECT_EQ(scalar("select count(*) from (select billcode from ss_sale group by billcode having count(*)>1) x"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from ss_sale where billcode=''"), "0");
        // Every receipt has its lines and the total of them; no line lost its receipt.
        EXPECT_EQ(scalar("select count(*) from ss_sale a where not exists (select 1 from ss_saledetail b "
                         "where b.saleid=a.saleid)"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from ss_saledetail b where not exists (select 1 from ss_sale a "
                         "where a.saleid=b.saleid)"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from ss_sale a where abs(a.totalamt-(select sum(b.amt) from "
                         "ss_saledetail b where b.saleid=a.saleid))>0.005"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from aa_goods where name like '站点产品%'").toInt(), kConcurrentGoodsNames);
        EXPECT_EQ(scalar("select count(*) from aa_company where name like '站点客户%'").toInt(), kConcurrentCustomerNames);
        EXPECT_EQ(scalar("select count(*) from (select tablecode from aa_goods group by tablecode "
                         "having count(*)>1) x"),
                  "0");
        // One log line for each new receipt.
        EXPECT_EQ(scalar("select count(*) from xt_log where opcontent='【新增】单据'").toInt(), receipts);
        EXPECT_EQ(scalar("select count(distinct billid) from xt_log where opcontent='【新增】单据'").toInt(),
                  receipts);
    }

    PostgresCluster* cluster_ = nullptr;
    QString uri_;
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
    QTemporaryDir work_;
};

} // namespace

TEST_F(ServerWorkstations, FourImportsAndTheProgramLoseAndDuplicateNothing)
{
    constexpr int kWriters = 4, kReceiptsPerWriter = 500, kProgramSaves = 40, kStateChanges = 20;
    const QString here = newWorkstation();
    const Database db(here, ServerLogin{uri_, {}});
    // The receipt every workstation's register shows, voided and brought back meanwhile.
    ASSERT_TRUE(SaveReceiptAsTheProgramDoes(db, QStringLiteral("柜台客户")).isOk());
    const qint64 shared = scalar("select min(saleid) from ss_sale").toLongLong();

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        const QString tag = QStringLiteral("w%1").arg(w);
        const QString workbook =
            WriteConcurrentReceiptsWorkbook(work_.filePath(tag + ".xlsx"), kReceiptsPerWriter, QStringLiteral("站点"), w == 0 ? "10" : "20");
        ASSERT_FALSE(workbook.isEmpty());
        writers.push_back(startOn(newWorkstation(), {"import", "receipts", workbook}));
    }
    int programSaved = 0, stateChanges = 0;
    QStringList programFailures;
    std::thread program([&] {
        for (int n = 0; n < kProgramSaves; ++n) {
            const Outcome saved = SaveReceiptAsTheProgramDoes(db, QStringLiteral("柜台客户%1").arg(n));
            saved.isOk() ? ++programSaved : (programFailures << saved.message(), 0);
            if (n < kStateChanges) {
                const auto change = n % 2 == 0 ? ReceiptStateChange::Void : ReceiptStateChange::Restore;
                const Outcome changed = ChangeReceiptState(db, change, shared, QStringLiteral("管理员"));
                changed.isOk() ? ++stateChanges : (programFailures << changed.message(), 0);
            }
        }
    });
    int imported = 0;
    for (auto& writer : writers) {
        const CliRun run = FinishCli(*writer, 600000);
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        imported += std::max(0, NumberIn(run.out, QStringLiteral("导入成功 (\\d+) 条")));
    }
    program.join();

    EXPECT_TRUE(programFailures.isEmpty()) << programFailures.join('\n').toStdString();
    EXPECT_EQ(imported, kWriters * kReceiptsPerWriter);
    EXPECT_EQ(programSaved, kProgramSaves);
    EXPECT_EQ(stateChanges, kStateChanges);
    expectWholeData(1 + imported + programSaved);
    // An even number of changes: voided and brought back as often.
    EXPECT_EQ(scalar(QStringLiteral("select billstate from ss_sale where saleid=%1").arg(shared)).toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from xt_log where opcontent='【作废】单据'").toInt(), kStateChanges / 2);
    // Receipts of both writers' workbooks and the program are there, each with its own prices.
    EXPECT_EQ(scalar("select count(*) from ss_sale where totalamt=17").toInt(), kReceiptsPerWriter);
    EXPECT_EQ(scalar("select count(*) from ss_sale where totalamt=27").toInt(), (kWriters - 1) * kReceiptsPerWriter);
}

TEST_F(ServerWorkstations, AWriterKilledHalfWayLeavesOnlyWholeReceipts)
{
    constexpr int kWriters = 3, kReceiptsPerWriter = 300;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        const QString tag = QStringLiteral("w%1").arg(w);
        const QString workbook = WriteConcurrentReceiptsWorkbook(work_.filePath(tag + ".xlsx"), kReceiptsPerWriter, QStringLiteral("站点"), w == 0 ? "10" : "20");
        ASSERT_FALSE(workbook.isEmpty());
        writers.push_back(startOn(newWorkstation(), {"import", "receipts", workbook}));
    }
    // One writer, chosen at random, dies once receipts are arriving.
    std::mt19937 pick(std::random_device{}());
    const size_t victim = pick() % kWriters;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (scalar("select count(*) from ss_sale").toInt() < 100 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(pick() % 200));
    ::kill(pid_t(writers[victim]->processId()), SIGKILL);

    int imported = 0;
    for (size_t w = 0; w < writers.size(); ++w) {
        const CliRun run = FinishCli(*writers[w], 600000);
        if (w == victim)
            continue;
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        imported += std::max(0, NumberIn(run.out, QStringLiteral("导入成功 (\\d+) 条")));
    }
    EXPECT_EQ(imported, (kWriters - 1) * kReceiptsPerWriter);
    const int stored = scalar("select count(*) from ss_sale").toInt();
    EXPECT_GE(stored, imported);
    EXPECT_LE(stored, kWriters * kReceiptsPerWriter);
    expectWholeData(stored);
    // The server holds no transaction of the dead writer open.
    EXPECT_EQ(scalar("select count(*) from pg_locks where locktype='advisory'"), "0");
}
