// Several writers on one data folder, as real processes: veltrim-cli imports,
// prints and backups at once, a restore asked for in the middle, and the
// program's own save path in this process. Nothing reported saved is lost or
// stored twice; numbers, codes and the records imports create stay unique.
#include "cli/cli_run.h"
#include "cli/concurrent_imports.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/connection_pool.h"
#include "core/documents/numbering.h"
#include "core/receipts/receipt_entry.h"
#include "core/sheets/sheet_export.h"
#include "core/state/app_state.h"
#include "core/state/folder_access.h"
#include "support/receipt_packets.h"
#include "support/test_databases.h"
#include "ui/state/app.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace {

class SeveralWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyDeliveredPrintStyles(data());
    }
    QString data() const { return dbs_.appDir(); }

    QString scalar(const QString& sql) const
    {
        auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
        return con->scalar(sql).toString();
    }

    TestDatabases dbs_;
    QTemporaryDir work_;
};

} // namespace

TEST_F(SeveralWriters, ImportsPrintsBackupsAndTheProgramLoseAndDuplicateNothing)
{
    constexpr int kImports = 4, kReceiptsPerImport = 30, kProgramSaves = 25;
    const QString workbook = WriteConcurrentReceiptsWorkbook(work_.filePath("receipts.xlsx"), kReceiptsPerImport, QStringLiteral("并发"));
    ASSERT_FALSE(workbook.isEmpty());
    // A backup to restore later, and the program's own hold on the folder.
    ASSERT_EQ(RunCli({"backup", "--to", work_.filePath("before")}, data()).status, 0);
    const QString backup = QDir(work_.filePath("before")).entryInfoList({"*_data.bak"}).value(0).filePath();
    FolderLock program;
    ASSERT_TRUE(FolderLock::acquire(data(), FolderAccess::Shared, "Veltrim 程序", 0ms, program).isOk());

    std::vector<std::unique_ptr<QProcess>> imports, others;
    for (int i = 0; i < kImports; ++i)
        imports.push_back(StartCli({"import", "receipts", workbook}, data()));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    others.push_back(StartCli({"print", "--from", today, "--to", today, "--style", "标准收据(有明细)", "--pdf",
                               work_.filePath("all.pdf")},
                              data()));
    others.push_back(StartCli({"backup", "--to", work_.filePath("b1")}, data()));
    others.push_back(StartCli({"backup", "--to", work_.filePath("b2")}, data()));

    // The program saves meanwhile, on a thread of this process.
    int programSaved = 0, renamed = 0;
    std::chrono::steady_clock::duration longestSave{};
    QStringList programFailures;
    const Database db = App().pagedDatabase();
    std::thread program_saves([&] {
        for (int n = 0; n < kProgramSaves; ++n) {
            const auto started = std::chrono::steady_clock::now();
            const Outcome saved = SaveReceiptAsTheProgramDoes(db, QStringLiteral("门店客户%1").arg(n), 30ms);
            longestSave = std::max(longestSave, std::chrono::steady_clock::now() - started - 30ms);
            if (saved.isOk()) {
                ++programSaved;
                renamed += saved.message().isEmpty() ? 0 : 1;
            } else {
                programFailures << saved.message();
            }
        }
    });
    std::this_thread::sleep_for(300ms);
    const CliRun restore = RunCli({"restore", backup}, data());
    program_saves.join();

    int imported = 0;
    for (auto& process : imports) {
        const CliRun run = FinishCli(*process);
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        imported += std::max(0, NumberIn(run.out, QStringLiteral("导入成功 (\\d+) 条")));
    }
    const CliRun print = FinishCli(*others[0]);
    EXPECT_EQ(print.status, 0) << print.err.toStdString();
    for (size_t i = 1; i < others.size(); ++i)
        EXPECT_EQ(FinishCli(*others[i]).status, 0);

    EXPECT_EQ(restore.status, 1) << restore.out.toStdString();
    EXPECT_TRUE(restore.err.contains(kFolderInUseText)) << restore.err.toStdString();
    EXPECT_TRUE(programFailures.isEmpty()) << programFailures.join('\n').toStdString();
    EXPECT_EQ(imported, kImports * kReceiptsPerImport);
    EXPECT_EQ(programSaved, kProgramSaves);

    // Every receipt reported saved is stored, once, under a number of its own.
    EXPECT_EQ(scalar("select count(*) from ss_sale").toInt(), imported + programSaved);
    EXPECT_EQ(scalar("select count(*) from (select billcode from ss_sale group by billcode having count(*)>1)"), "0");
    EXPECT_EQ(scalar("select count(*) from ss_sale where billcode=''"), "0");
    // The records the imports made: one per name, whoever came first.
    EXPECT_EQ(scalar("select count(*) from aa_goods where name like '并发产品%'").toInt(), kConcurrentGoodsNames);
    EXPECT_EQ(scalar("select count(*) from aa_company where name like '并发客户%'").toInt(), kConcurrentCustomerNames);
    EXPECT_EQ(scalar("select count(*) from (select tablecode from aa_goods group by tablecode having count(*)>1)"),
              "0");
    // One log line per change: each new receipt once, each print once.
    EXPECT_EQ(scalar("select count(*) from xt_log where opcontent='【新增】单据'").toInt(), imported + programSaved);
    EXPECT_EQ(scalar("select count(distinct billid) from xt_log where opcontent='【新增】单据'").toInt(),
              imported + programSaved);
    // The print may come before any import has committed a receipt of today: then it prints none.
    const int printed = print.out.contains(QStringLiteral("没有可打印的收据"))
                            ? 0
                            : NumberIn(print.out, QStringLiteral("打印 (\\d+) 张收据"));
    EXPECT_EQ(scalar("select count(*) from xt_log where opcontent like '【打印】%'").toInt(), printed);
    EXPECT_EQ(scalar("select sum(printqty) from ss_sale").toInt(), printed);
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
    std::printf("several writers: %d imported, %d saved by the program (%d renumbered, longest save %lld ms), "
                "%d printed\n",
                imported, programSaved, renamed,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longestSave).count()),
                printed);
}

// A command killed while it holds the folder leaves no lock behind: the
// kernel lets go of it with the process, and a restore goes ahead.
TEST_F(SeveralWriters, AKilledCommandsHoldIsTakenOver)
{
    const QString workbook = WriteConcurrentReceiptsWorkbook(work_.filePath("many.xlsx"), 400, QStringLiteral("并发"));
    ASSERT_FALSE(workbook.isEmpty());
    ASSERT_EQ(RunCli({"backup", "--to", work_.filePath("before")}, data()).status, 0);
    const QString backup = QDir(work_.filePath("before")).entryInfoList({"*_data.bak"}).value(0).filePath();

    const std::unique_ptr<QProcess> import = StartCli({"import", "receipts", workbook}, data());
    ASSERT_TRUE(import->waitForStarted());
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (FolderHolders(data()).isEmpty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(FolderHolders(data()).isEmpty()) << "the import never held the folder";
    std::this_thread::sleep_for(200ms);
    ::kill(pid_t(import->processId()), SIGKILL);
    import->waitForFinished();

    EXPECT_TRUE(FolderHolders(data()).isEmpty());
    const CliRun restore = RunCli({"restore", backup}, data());
    EXPECT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(scalar("select count(*) from ss_sale"), "0");
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
}
