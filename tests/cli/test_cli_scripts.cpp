// veltrim-cli in the hands of a script or cron job: a fresh data folder is
// made as the program makes it, printers are named, "-" is standard output,
// and what reaches the terminal is the command's own Chinese words, each
// error line starting with "veltrim-cli:".
#include "cli/cli_run.h"
#include "core/admin/backup.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "ui/state/app.h"
#include "core/state/data_folder.h"
#include "support/print_qstring.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kStyle = QStringLiteral("标准收据(有明细)");

// Every line a command wrote to standard error starts with the program's name.
void ExpectEveryErrorLinePrefixed(const CliRun& run)
{
    for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith("veltrim-cli: ")) << line;
}

class CliScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyDeliveredPrintStyles(data());
        App().database.closeIdle();
    }

    QString data() const { return dbs_.appDir(); }

    CliRun cli(const QStringList& args, const CliStart& start = {}) const { return RunCli(args, data(), start); }

    void importReceipts() const
    {
        const CliRun run = cli({"import", "receipts", QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/receipts.xlsx")});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }

    int printedReceipts() const
    {
        return DbConnection::open(DataDatabasePath(data()), DatabasePassword())
            ->scalar("select count(*) from ss_sale where printqty<>0")
            .toInt();
    }

    TestDatabases dbs_;
    QTemporaryDir work_;
};

} // namespace

TEST_F(CliScriptTest, HelpAllAnswersLikeHelpAndNamesThePrinterOption)
{
    for (const char* option : {"--help", "--help-all"}) {
        const CliRun run = cli({option});
        EXPECT_EQ(run.status, 0) << option << run.err;
        EXPECT_TRUE(run.out.contains("--printer")) << option;
        EXPECT_TRUE(run.out.contains("--help-all")) << option;
        EXPECT_TRUE(run.err.isEmpty()) << run.err;
    }
}

// The program makes a missing data folder at its start; so does every
// command. Without the three databases (nothing delivered beside this build)
// the command stops with the program's message before it writes anything:
// no empty backup folder is left behind.
TEST_F(CliScriptTest, AMissingDataFolderIsMadeAndAFolderWithoutDatabasesIsRefusedBeforeAnyWrite)
{
    const QString fresh = work_.filePath("fresh");
    QDir().mkpath(work_.filePath("empty"));
    for (const QString& folder : {fresh, work_.filePath("empty")}) {
        for (const char* command : {"backup", "check"}) {
            const CliRun run = RunCli({command}, folder);
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_TRUE(run.err.startsWith("veltrim-cli: 数据文件丢失！")) << run.err;
            EXPECT_TRUE(run.err.contains(folder)) << run.err;
            EXPECT_TRUE(run.out.isEmpty()) << run.out;
        }
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder;
        EXPECT_FALSE(QFileInfo::exists(BackupFolder(folder))) << "a failed backup leaves no folder";
    }
}

TEST_F(CliScriptTest, PrintNamesItsPrinterAndRefusesOneThatIsNotThereCountingNothing)
{
    importReceipts();
    const QStringList range{"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", kStyle};
    struct Case {
        QStringList options;
        int status;
        QString error;
    };
    const QList<Case> cases{
        {{"--printer", "没有这台打印机"}, 1, "veltrim-cli: 没有名为“没有这台打印机”的打印机。"},
        {{"--printer=NoSuchQueue"}, 1, "veltrim-cli: 没有名为“NoSuchQueue”的打印机。"},
        // No print server here: the default queue is missing too.
        {{"--printer"}, 1, "veltrim-cli: 没有找到默认打印机"},
        {{"--printer", "--operator", "张三"}, 1, "veltrim-cli: 没有找到默认打印机"},
        {{"--printer", "NoSuchQueue", "--pdf", work_.filePath("x.pdf")}, 2, "veltrim-cli: print 需要 --style 以及 --pdf 或 --printer 之一"},
        {{}, 2, "veltrim-cli: print 需要 --style 以及 --pdf 或 --printer 之一"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(range + c.options);
        EXPECT_EQ(run.status, c.status) << c.options.join(' ') << "\n" << run.err;
        EXPECT_TRUE(run.err.startsWith(c.error)) << c.options.join(' ') << "\n" << run.err;
        EXPECT_TRUE(run.out.isEmpty()) << run.out;
        ExpectEveryErrorLinePrefixed(run);
    }
    EXPECT_FALSE(QFileInfo::exists(work_.filePath("x.pdf")));
    EXPECT_EQ(printedReceipts(), 0);
}

TEST_F(CliScriptTest, ADashIsStandardOutputForExportAndPrintToPdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    importReceipts();
    const CliStart inWork{work_.path(), {}};
    CliRun run = cli({"export", "receipts", "--from", "2026-12-01", "--to", "2026-12-31", "--format", "csv", "-"}, inWork);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.contains("单据编号")) << run.out;
    EXPECT_TRUE(run.out.contains("杭州示例商行")) << run.out;
    EXPECT_FALSE(run.out.contains("导出")) << "the summary does not mix into the data";
    EXPECT_TRUE(run.err.startsWith("veltrim-cli: 导出 1 张收据到：标准输出")) << run.err;

    run = cli({"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", kStyle, "--pdf", "-"}, inWork);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(run.outBytes.startsWith("%PDF-")) << run.outBytes.left(40).toStdString();
    EXPECT_TRUE(run.outBytes.trimmed().endsWith("%%EOF"));
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", "-", "-"});
    ASSERT_TRUE(text.waitForStarted(10000));
    text.write(run.outBytes);
    text.closeWriteChannel();
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains("杭州示例商行")) << content;
    EXPECT_TRUE(content.contains("O'Neil贸易")) << content;
    EXPECT_TRUE(QDir(work_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no file named - nor a work file";
    EXPECT_EQ(printedReceipts(), 2);
}

// Under cron there is no XDG_RUNTIME_DIR; Qt's remarks about it, and about
// anything else, stay off the terminal.
TEST_F(CliScriptTest, UnderCronPrintSaysOnlyWhatItDid)
{
    importReceipts();
    const CliRun run = cli({"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", kStyle, "--pdf",
                            work_.filePath("收据.pdf")},
                           CliStart{{}, {"XDG_RUNTIME_DIR", "HOME"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << run.err;
    EXPECT_EQ(run.out.count('\n'), 1) << run.out;
    EXPECT_TRUE(run.out.startsWith("打印 2 张收据")) << run.out;
}

// The reasons the database engine gives in English reach the user in
// Chinese, after the command's own words, on lines that name the program.
TEST_F(CliScriptTest, ErrorsSpeakChineseOnLinesThatNameTheProgram)
{
    importReceipts();
    const QString notThere = work_.filePath("none.xlsx");
    struct Case {
        QStringList args;
        QString expected;
    };
    const QList<Case> usable{
        {{"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", "没有这个", "--pdf", "-"}, "没有这个"},
        {{"restore", work_.filePath("none.bak")}, "备份文件不存在"},
        {{"import", "goods", notThere}, notThere},
        {{"frobnicate"}, "用法 / usage"},
    };
    for (const Case& c : usable) {
        const CliRun run = cli(c.args);
        EXPECT_NE(run.status, 0) << c.args.join(' ');
        EXPECT_TRUE(run.err.contains(c.expected)) << run.err;
        EXPECT_TRUE(run.out.isEmpty()) << run.out;
        ExpectEveryErrorLinePrefixed(run);
    }

    // A data file that is not a database.
    QFile file(DataDatabasePath(data()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(8192, 'x'));
    file.close();
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(DataDatabasePath(data()) + suffix);
    for (const QStringList& args : QList<QStringList>{
             {"backup"}, {"check"}, {"export", "receipts", "--from", "2026-11-01", "--to", "2026-12-31", "--format", "csv", "-"}}) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 1) << args.join(' ');
        EXPECT_TRUE(run.err.contains("不是本软件的数据库")) << run.err;
        EXPECT_FALSE(run.err.contains("not a database")) << run.err;
        ExpectEveryErrorLinePrefixed(run);
    }
}
