// veltrim-cli as a script runs it: the built binary on a data folder of its
// own, its exit status, what it prints and the files it writes.
#include "cli/cli_run.h"
#include "core/admin/backup.h"
#include "core/admin/database_rekey.h"
#include "core/state/database_password_source.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/connection_pool.h"
#include "ui/state/app.h"
#include "core/state/data_folder.h"
#include "core/state/folder_access.h"
#include "support/print_qstring.h"
#include "support/test_databases.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A data folder with fresh delivered databases and the delivered print styles.
class CliTest : public ::testing::Test {
protected:
    // gtest builds the fixture's members before it calls this, so the databases already stand in
    // dbs_ and just the print styles are left to add. The print tests rely on the Print folder
    // this fills.
    void SetUp() override
    {
        CopyDeliveredPrintStyles(data());
        // The binary works on the folder; this process lets go of it.
        App().database.closeIdle();
    }

    QString data() const { return dbs_.appDir(); }

    // An empty dataFolder means the test's own folder, so a test names one only to run the binary
    // somewhere else, as the test of a missing folder does.
    CliRun cli(const QStringList& args, const QString& dataFolder = {}) const
    {
        return RunCli(args, dataFolder.isEmpty() ? data() : dataFolder);
    }

    // Receipts on 2026-11-02 and 2026-12-13 from a workbook LibreOffice wrote.
    void importReceipts() const
    {
        // An ASSERT inside a helper returns from the helper alone. If the import fails, the
        // failure is recorded but the calling test goes on, so look at this message before any
        // wrong count that follows it.
        const CliRun run = cli({"import", "receipts", QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/receipts.xlsx")});
        ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    }

    // Prints every receipt of the imported range to pdf on the standard style,
    // its file replaced by styleBytes.
    CliRun printWithStyle(const QByteArray& styleBytes, const QString& pdf) const
    {
        // This overwrites the style in the test's own data folder. The file and the --style name
        // below must stay a pair, or the changed bytes would not be the ones printed. The checks
        // are EXPECT because gtest allows ASSERT only in functions that return void, and the file
        // is closed first so that the other process reads all the bytes.
        QFile file(data() + "/Print/ss_receipt_y1.fr3");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(styleBytes);
        file.close();
        return cli({"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", "标准收据(有明细)", "--pdf", pdf});
    }

    QString receiptCount() const
    {
        // A new connection for each count reads the file as it is now, also after the binary has
        // changed or replaced it. It opens with DatabasePassword(), so it does not fit a test that
        // has moved the files to another password. The result is text, hence the comparisons with
        // "2" and not 2.
        auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
        return con->scalar(QStringLiteral("select count(*) from ss_sale")).toString();
    }

    // The data folder belongs to dbs_, while work_ takes what the commands write. Keeping them
    // apart lets a test list work_ and know that a file found there came from the test or its
    // command.
    TestDatabases dbs_;
    QTemporaryDir work_;
};

} // namespace

TEST_F(CliTest, HelpSpeaksChineseAndEnglishAndNamesEveryCommand)
{
    // Started directly and not through cli(), so the binary gets --help as its single argument.
    // The wait is limited to 20 seconds, which turns a hanging binary into a failure.
    QProcess process;
    process.start(QStringLiteral(VELTRIM_CLI_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* text : {"命令", "Commands", "backup", "restore", "check", "export receipts", "print", "import",
                             "--data-dir"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

TEST_F(CliTest, WrongArgumentsGiveAUsageLineAndStatus2)
{
    // Each case breaks one rule of the command line: no command, an unknown one, a surplus
    // argument, an option of another command, a missing file name, month 13, a range that ends
    // before it starts, a format or kind that is not offered, print without a destination, an
    // unknown option. A new rule for arguments wants its own row here.
    const QList<QStringList> cases{
        {},
        {"frobnicate"},
        {"check", "extra"},
        {"check", "--pdf", "x.pdf"},
        {"restore"},
        {"export", "receipts", "--from", "2026-13-01", "--to", "2026-12-31", "--format", "csv", "x.csv"},
        {"export", "receipts", "--from", "2026-12-31", "--to", "2026-12-01", "--format", "csv", "x.csv"},
        {"export", "receipts", "--from", "2026-12-01", "--to", "2026-12-31", "--format", "ods", "x.ods"},
        {"export", "goods", "--from", "2026-12-01", "--to", "2026-12-31", "--format", "csv", "x.csv"},
        {"print", "--from", "2026-12-01", "--to", "2026-12-31", "--style", "标准收据(有明细)"},
        {"import", "suppliers", "x.xlsx"},
        {"--no-such-option", "check"},
    };
    for (const QStringList& args : cases) {
        const CliRun run = cli(args);
        // Status 2 is for a command line that cannot be understood. Commands that are well formed
        // but fail at their work give 1 in the tests below, and a script can tell the two apart.
        EXPECT_EQ(run.status, 2) << args.join(' ');
        EXPECT_TRUE(run.err.contains("用法 / usage")) << args.join(' ') << "\n" << run.err;
    }
}

// A missing folder is made as the program's first start makes it; here,
// with nothing delivered beside the build, it then lacks the databases.
TEST_F(CliTest, ADataFolderThatIsAFileOrMissingIsNamed)
{
    const QString file = work_.filePath("a-file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The first path exists as an empty file, the second is merely a name until the binary runs.
    // Both end in status 1, since the arguments themselves are well formed.
    for (const QString& folder : {file, work_.filePath("missing")}) {
        const CliRun run = cli({"check"}, folder);
        EXPECT_EQ(run.status, 1) << folder;
        EXPECT_TRUE(run.err.contains(folder)) << run.err;
    }
    EXPECT_TRUE(QFileInfo(file).isFile()) << "the file stays a file";
    EXPECT_TRUE(QFileInfo(work_.filePath("missing")).isDir());
}

TEST_F(CliTest, CheckPassesOnHealthyDataAndFailsOnADamagedFile)
{
    CliRun run = cli({"check"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.contains("检查通过")) << run.out;

    // Only the grid database is spoiled and the data database stays healthy, so check has to look
    // beyond the receipts to fail here. 4096 bytes of 'x' carry no database header, and the error
    // must name the file concerned.
    QFile grid(GridDatabasePath(data()));
    ASSERT_TRUE(grid.open(QIODevice::WriteOnly | QIODevice::Truncate));
    grid.write(QByteArray(4096, 'x'));
    grid.close();
    run = cli({"check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QFileInfo(GridDatabasePath(data())).fileName())) << run.err;
}

TEST_F(CliTest, BackupThenRestoreBringsTheDataBack)
{
    importReceipts();
    const QString backups = work_.filePath("backups");
    CliRun run = cli({"backup", "--to", backups});
    ASSERT_EQ(run.status, 0) << run.err;
    // The name of a backup carries its date and time, so the test finds it by its ending. Exactly
    // one match also shows that a single backup run leaves a single data file.
    const QStringList files = QDir(backups).entryList({"*_data.bak"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);

    {
        // The braces end this connection before the binary runs, so the test does not keep the
        // file open while restore replaces it. Detail rows go first because they refer to the
        // receipts.
        auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
        con->execScript("delete from ss_saledetail; delete from ss_sale;");
    }
    // The count goes 2, 0, 2. Without this check in the middle, a restore that did nothing could
    // pass after a delete that did nothing.
    ASSERT_EQ(receiptCount(), "0");
    run = cli({"restore", QDir(backups).filePath(files.first())});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(receiptCount(), "2");
}

TEST_F(CliTest, RestoreReplacesADamagedDatabase)
{
    importReceipts();
    const QString backups = work_.filePath("backups");
    ASSERT_EQ(cli({"backup", "--to", backups}).status, 0);
    // value(0) gives an empty name where first() would be undefined on an empty list, so a missing
    // backup shows up as a failing restore and not as a crash.
    const QString backup = QDir(backups).filePath(QDir(backups).entryList({"*_data.bak"}, QDir::Files).value(0));
    // The local variable hides the fixture's data(), which is why the path is fetched through
    // this->data() from here on.
    QFile data(DataDatabasePath(this->data()));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.write(QByteArray(64 * 1024, '\x5a'));
    data.close();
    // SQLite may still find good pages in a write-ahead log left beside the file, and then the
    // damage would not be what the next command sees. The result of remove is ignored because
    // either file may be absent.
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(DataDatabasePath(this->data()) + suffix);
    // Proves that the damage is real before the restore. The same check passing at the end then
    // says something about the restored file.
    EXPECT_EQ(cli({"check"}).status, 1);

    const CliRun run = cli({"restore", backup});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(receiptCount(), "2");
    EXPECT_EQ(cli({"check"}).status, 0);
}

TEST_F(CliTest, RestoreIsRefusedWhileTheProgramHoldsTheFolderOrForAForeignFile)
{
    importReceipts();
    const QString backups = work_.filePath("backups");
    ASSERT_EQ(cli({"backup", "--to", backups}).status, 0);
    const QString backup = QDir(backups).filePath(QDir(backups).entryList({"*_data.bak"}, QDir::Files).value(0));
    {
        // Removing the November receipt leaves one live receipt against two in the backup. The
        // count at the end can therefore tell the two apart: 1 means that neither refused restore
        // touched the data, 2 that one went through.
        auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
        con->execScript("delete from ss_saledetail where saleid in (select saleid from ss_sale where billdate<'2026-12-01');"
                        "delete from ss_sale where billdate<'2026-12-01';");
    }
    {
        // The running program holds its data folder, shared.
        FolderLock programLock;
        // The lock is taken in this process with no waiting time and must be held before the
        // binary starts. A shared hold is enough to turn restore away. It ends with the block, so
        // the second restore below cannot fail for the same reason.
        ASSERT_TRUE(FolderLock::acquire(data(), FolderAccess::Shared, "Veltrim 程序", std::chrono::milliseconds(0),
                                        programLock)
                        .isOk());
        const CliRun run = cli({"restore", backup});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(kFolderInUseText)) << run.err;
        // The label given to acquire comes back in the other process's message, which tells the
        // user who is holding the folder.
        EXPECT_TRUE(run.err.contains("Veltrim 程序")) << run.err;
    }
    // The name ends like a real data backup on purpose: the refusal has to come from the content,
    // not from the file name.
    const QString foreign = work_.filePath("notes_data.bak");
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("these are not receipts");
    f.close();
    const CliRun run = cli({"restore", foreign});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_EQ(receiptCount(), "1") << "the live data stays as it was";
}

TEST_F(CliTest, ATriggerOfUnknownOriginRefusesRestoreFailsCheckAndStopsTheCommandsThatUseTheData)
{
    importReceipts();
    const QString backups = work_.filePath("backups");
    ASSERT_EQ(cli({"backup", "--to", backups}).status, 0);
    const QString backup = QDir(backups).filePath(QDir(backups).entryList({"*_data.bak"}, QDir::Files).value(0));
    // The trigger would change each inserted detail row unseen: a price of 100 would be stored as
    // 90. It is valid SQL and leaves the database readable, so it must be noticed as an object
    // that does not belong there, not as damage.
    const char* trigger = "create trigger tr_cut after insert on ss_saledetail begin "
                          "update ss_saledetail set price=price*0.9, amt=amt*0.9 "
                          "where saledetailid=new.saledetailid; end";
    // The connection is a temporary and goes at the end of the statement, before restore reads the
    // backup.
    DbConnection::open(backup, DatabasePassword())->execScript(trigger);
    // The bytes of the whole file are kept, not a row count, so the comparison below also notices
    // a change that leaves the number of receipts alone.
    const QByteArray live = ReadFileBytes(DataDatabasePath(data()));

    CliRun run = cli({"restore", backup});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("备份文件包含未知的数据库对象：触发器 tr_cut，已拒绝恢复。")) << run.err;
    EXPECT_EQ(ReadFileBytes(DataDatabasePath(data())), live);

    // Now the live database gets the same trigger. Putting it in the backup tested restore; this
    // tests the commands that work on the data itself.
    DbConnection::open(DataDatabasePath(data()), DatabasePassword())->execScript(trigger);
    run = cli({"check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.out.contains("检查通过")) << run.out;
    EXPECT_TRUE(run.err.contains("触发器 tr_cut")) << run.err;

    // An import inserts detail rows, the very event the trigger waits for. The refusal has to come
    // before the first insert, and the count stays at the 2 of the import made at the start.
    run = cli({"import", "receipts", QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/receipts.xlsx")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("数据库包含未知的数据库对象：触发器 tr_cut")) << run.err;
    EXPECT_EQ(receiptCount(), "2") << "nothing was imported";
}

TEST_F(CliTest, ExportWritesTheRangeAsCsvAndXlsx)
{
    importReceipts();
    const QString csv = work_.filePath("receipts.csv");
    // The imported receipts are dated 2026-11-02 and 2026-12-13. A range from 2026-12-01 takes in
    // the second alone, so the customer of the first must not appear in the text.
    CliRun run = cli({"export", "receipts", "--from", "2026-12-01", "--to", "2026-12-31", "--format", "csv", csv});
    ASSERT_EQ(run.status, 0) << run.err;
    const QString text = QString::fromUtf8(ReadFileBytes(csv));
    EXPECT_TRUE(text.contains("单据编号")) << text;
    EXPECT_TRUE(text.contains("杭州示例商行"));
    EXPECT_FALSE(text.contains("O'Neil贸易")) << "that receipt is from November";

    const QString xlsx = work_.filePath("receipts.xlsx");
    run = cli({"export", "receipts", "--from", "2026-11-01", "--to", "2026-12-31", "--format", "xlsx", xlsx});
    ASSERT_EQ(run.status, 0) << run.err;
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK. This shows that the
    // format option chose another writer and not CSV under another file name.
    EXPECT_TRUE(ReadFileBytes(xlsx).startsWith("PK"));
    EXPECT_TRUE(run.out.contains("2")) << run.out;
}

TEST_F(CliTest, PrintWritesEveryReceiptOfTheRangeIntoOnePdf)
{
    // The text of the PDF is read with an outside tool. Where it is not installed the test is
    // skipped, not failed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    importReceipts();
    const QString pdf = work_.filePath("收据.pdf");
    const CliRun run = cli({"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", "标准收据(有明细)", "--pdf", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    QProcess text;
    // The last "-" sends the text to standard output, so no further file appears in work_. UTF-8
    // is asked for because the checks below look for Chinese words.
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains("杭州示例商行")) << content;
    EXPECT_TRUE(content.contains("O'Neil贸易")) << content;
    EXPECT_TRUE(content.contains("六角螺栓")) << content;

    // The arguments are well formed and just the style does not exist, so the status is 1 and not
    // 2. The message repeats the name that was asked for.
    const CliRun unknownStyle = cli({"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", "没有这个", "--pdf", pdf});
    EXPECT_EQ(unknownStyle.status, 1);
    EXPECT_TRUE(unknownStyle.err.contains("没有这个")) << unknownStyle.err;
}

TEST_F(CliTest, PrintRefusesATemplateThatCannotPrintNamingTheObjectAndCountsNothing)
{
    importReceipts();
    // The delivered style's total quantity becomes a SUM inside a SUM, which the reader refuses.
    const QString style = data() + "/Print/ss_receipt_y1.fr3";
    QByteArray bytes = ReadFileBytes(style);
    const QByteArray sound = "Name=\"TotalQty\"";
    // Both positions below start from this name. If the delivered style no longer had it, indexOf
    // would give -1 and the edit would land in some other object.
    ASSERT_TRUE(bytes.contains(sound));
    const int at = int(bytes.indexOf(sound));
    const int text = int(bytes.indexOf("Text=\"", at));
    // Text=" is six bytes long, so the search for the closing quote starts after the opening one.
    // From text up to and including end is the whole attribute.
    const int end = int(bytes.indexOf('"', text + 6));
    // The text is replaced before the name, because the new name is three bytes shorter and would
    // move the positions already found. The entities keep the XML well formed: once read, the
    // expression is <frxDBDataset2."金额"> inside the two SUMs.
    bytes.replace(text, end + 1 - text, "Text=\"合计：[SUM(SUM(&lt;frxDBDataset2.&#34;金额&#34;&gt;))]\"");
    bytes.replace(sound, "Name=\"Memo3\"");
    const QString pdf = work_.filePath("收据.pdf");
    const CliRun run = printWithStyle(bytes, pdf);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The object is reported under the new name, Memo3, which shows that the message comes from
    // the changed template.
    EXPECT_TRUE(run.err.contains("veltrim-cli: 对象 Memo3：")) << run.err;
    EXPECT_TRUE(run.err.contains("聚合函数 SUM 不能写在另一个 SUM 或 COUNT 里面")) << run.err;
    EXPECT_TRUE(run.err.contains("标准收据(有明细)")) << run.err;
    EXPECT_FALSE(run.out.contains("打印")) << run.out;
    EXPECT_FALSE(QFile::exists(pdf)) << "a refused job leaves no file";
    EXPECT_TRUE(QDir(work_.path()).entryList(QDir::Files).isEmpty()) << "nor a half-written one";
    auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
    // A refused job must leave no trace in the data either: no receipt counted as printed, and
    // below no print entry in the log.
    EXPECT_EQ(con->scalar("select count(*) from ss_sale where printqty<>0").toInt(), 0);
    EXPECT_EQ(con->scalar("select count(*) from xt_log where opcontent like '【打印】%'").toInt(), 0);
}

TEST_F(CliTest, PrintRefusesABarcodeValueItsSymbologyCannotEncodeAndWritesNoPdf)
{
    importReceipts();
    // An EAN-13 of the receipt number: the numbers carry letters, which EAN-13 cannot hold.
    const QString style = data() + "/Print/ss_receipt_y1.fr3";
    QByteArray bytes = ReadFileBytes(style);
    // The search runs backwards from the object's name to the start of its own tag. Inserting
    // there puts the barcode beside that memo, under the same parent, and not inside its
    // attributes.
    const int at = int(bytes.lastIndexOf("<TfrxMemoView", bytes.indexOf("Name=\"TotalQty\"")));
    ASSERT_GT(at, 0);
    // The template itself can be read; what fails is the value a receipt puts into it. This covers
    // a refusal that depends on the data, unlike the nested SUM in the test before.
    bytes.insert(at, "<TfrxBarCodeView Name=\"BillEan\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"40\" "
                     "BarType=\"bcCodeEAN13\" Text=\"[frxDBDataset1.&#34;单据编号&#34;]\"/>\n");
    const QString pdf = work_.filePath("收据.pdf");
    const CliRun run = printWithStyle(bytes, pdf);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(run.err.contains("veltrim-cli: 对象 BillEan：条码无法生成：EAN-13")) << run.err;
    EXPECT_FALSE(QFile::exists(pdf)) << "a refused job leaves no file";
    EXPECT_TRUE(QDir(work_.path()).entryList(QDir::Files).isEmpty()) << "nor a half-written one";
    auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
    EXPECT_EQ(con->scalar("select count(*) from ss_sale where printqty<>0").toInt(), 0);
}

TEST_F(CliTest, TheQrStyleCarriesEachReceiptsNumberForAScannerToRead)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty() || QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed";
    importReceipts();
    // The delivered style with the receipt number as a QR code.
    ASSERT_TRUE(QFile::exists(data() + "/Print/ss_receipt_qr.fr3"));
    const QString pdf = work_.filePath("收据.pdf");
    // Both receipts go into one PDF, and the loop below counts on one page for each, page 1
    // holding the older.
    const CliRun run = cli({"print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", "二维码收据(有明细)", "--pdf", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
    // This order has to match the order of the printed pages, since the code on page 1 is compared
    // with numbers.at(0). saleid settles the order of receipts with the same date.
    const RowSet sales = con->query("select billcode from ss_sale order by billdate, saleid");
    QStringList numbers;
    for (int r = 0; r < sales.rowCount(); ++r)
        numbers << sales.text(r, "billcode");
    ASSERT_EQ(numbers.size(), 2);
    for (int page = 1; page <= 2; ++page) {
        const QString png = work_.filePath(QStringLiteral("page%1").arg(page));
        QProcess render;
        // First and last page are the same, so one page is drawn. With -singlefile pdftoppm adds
        // no page number to the name, just .png, which is what the scanner is given below.
        render.start("pdftoppm", {"-gray", "-r", "150", "-f", QString::number(page), "-l", QString::number(page),
                                  "-singlefile", "-png", pdf, png});
        ASSERT_TRUE(render.waitForFinished(30000));
        QProcess scan;
        // --raw leaves out the symbology name before the value, so the output is the bare receipt
        // number and a line end. The comparison is for equality, so a second code on the page
        // would fail it.
        scan.start("zbarimg", {"--quiet", "--raw", png + ".png"});
        ASSERT_TRUE(scan.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(), numbers.at(page - 1)) << page;
    }
}

TEST_F(CliTest, ImportReportsBadRowsAndASheetThatIsNotThere)
{
    // The workbook exists and the sheet does not, so the error must name the sheet. The next run
    // imports the same file without --sheet and succeeds, which shows that the file was not the
    // cause.
    CliRun run = cli({"import", "goods", QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/goods.xls"), "--sheet", "不存在"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("不存在")) << run.err;

    run = cli({"import", "goods", QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/goods.xls")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.contains("导入成功 3 条")) << run.out;

    run = cli({"import", "goods", work_.filePath("none.xlsx")});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.isEmpty());
}

// A month of nightly `backup --keep 7`: the backup folder holds the newest
// seven scheduled backups, each named 自动备份 with its time of day; a work
// file a killed backup left goes; and a backup under an older, date-only name
// still restores.
TEST_F(CliTest, NightlyBackupsKeepTheNewestSeven)
{
    importReceipts();
    const QString folder = BackupFolder(data());
    // A real run comes first so that there is a real backup to copy. With --keep the name says
    // 自动备份, followed by eight digits of date and six of time.
    CliRun run = cli({"backup", "--keep", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QStringList first = QDir(folder).entryList({"*_data.bak"}, QDir::Files);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(QRegularExpression("^8\\.1_管理员_自动备份_\\d{8}_\\d{6}_data\\.bak$").match(first[0]).hasMatch())
        << first[0].toStdString();
    // The nights before, as the scheduled command left them.
    const QDate today = QDate::currentDate();
    QStringList nights;
    // Makes 29 copies, dated from yesterday back to 29 days ago, at 00:32. They are copies of a
    // real backup under names from BackupFileName, so they follow the naming that the program
    // uses.
    for (int night = 1; night < 30; ++night) {
        const QString name = BackupFileName(BackupKind::Scheduled, "管理员",
                                            QDateTime(today.addDays(-night), QTime(0, 32)));
        ASSERT_TRUE(QFile::copy(QDir(folder).filePath(first[0]), QDir(folder).filePath(name)));
        nights << name;
    }
    const QString halfWritten = QDir(folder).filePath(first[0] + ".writing");
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath(first[0]), halfWritten));
    const QString oldName = QDir(folder).filePath("8.1_管理员_手动备份_20220314_data.bak");
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath(first[0]), oldName));

    run = cli({"backup", "--keep", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    QStringList left = QDir(folder).entryList({"*_自动备份_*"}, QDir::Files, QDir::Name);
    // Two backups are from today, the first and the one just made, and 29 from the nights before.
    // Seven stay: today's two and nights 1 to 5, which are the first five entries of nights.
    EXPECT_EQ(left.size(), 7) << left.join(' ').toStdString();
    EXPECT_TRUE(left.contains(first[0]));
    for (const QString& night : nights.mid(0, 5))
        EXPECT_TRUE(left.contains(night)) << night.toStdString();
    EXPECT_FALSE(QFileInfo::exists(halfWritten));
    EXPECT_TRUE(QFileInfo::exists(oldName)) << "another kind is not counted";
    // Keeping zero backups is refused as a wrong argument, with status 2.
    EXPECT_EQ(cli({"backup", "--keep", "0"}).status, 2);

    {
        auto con = DbConnection::open(DataDatabasePath(data()), DatabasePassword());
        con->execScript("delete from ss_saledetail; delete from ss_sale;");
    }
    // The old file holds the same two receipts as the first backup, so the count of 2 shows that a
    // name without a time of day is accepted.
    run = cli({"restore", oldName});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(receiptCount(), "2");
}

TEST_F(CliTest, TheDatabasePasswordComesFromAPrivateFileAndAnOlderBackupNeedsItsOwn)
{
    importReceipts();
    const QString old = work_.filePath("old_data.bak");
    ASSERT_EQ(cli({"backup", "--to", work_.filePath("old")}).status, 0);
    const QStringList made = QDir(work_.filePath("old")).entryList({"*_data.bak"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    // Moved to a plain name, so that the restores below can refer to a backup made while the files
    // still had their first password.
    ASSERT_TRUE(QFile::rename(work_.filePath("old/" + made.first()), old));

    const QString newPassword = QStringLiteral("shop-secret-2024");
    // The password is changed in this process through its own pool. The pool is emptied again
    // afterwards, as in SetUp, before the binary opens the files.
    ASSERT_TRUE(ChangeDatabasePassword(App().database, newPassword, "管理员").outcome.isOk());
    App().database.closeIdle();
    const auto passwordFile = [&](const QString& name, const QString& password, QFile::Permissions permissions) {
        const QString path = work_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The line end after the password is not part of it: the check with the good file below
        // opens the databases all the same.
        f.write(password.toUtf8() + "\n");
        f.close();
        QFile::setPermissions(path, permissions);
        return path;
    };
    const QString good = passwordFile("pw", newPassword, QFile::ReadOwner | QFile::WriteOwner);
    // This file differs from the good one just in being readable by others. The password inside is
    // right, so the refusal can come from the permissions alone.
    const QString open = passwordFile("pw-open", newPassword, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString oldPassword = passwordFile("pw-old", DatabasePassword(), QFile::ReadOwner | QFile::WriteOwner);

    EXPECT_EQ(cli({"check"}).status, 1); // the delivered password no longer opens the files
    CliRun run = cli({"check", "--password-file", open});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(PasswordFileNotPrivateText(open))) << run.err;
    run = cli({"check", "--password-file", good});
    EXPECT_EQ(run.status, 0) << run.err;

    // The given password opens the live files but not the backup, which still has the earlier one.
    // The error must name the option that supplies it.
    run = cli({"restore", old, "--password-file", good});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("--backup-password-file")) << run.err;
    run = cli({"restore", old, "--password-file", good, "--backup-password-file", oldPassword});
    EXPECT_EQ(run.status, 0) << run.err;
    // Exporting with the new password shows that the restored data opens with it, although the
    // backup had the old one. The receipts are counted this way because receiptCount() still uses
    // the delivered password.
    run = cli({"export", "receipts", "--from", "2026-01-01", "--to", "2026-12-31", "--format", "csv",
               work_.filePath("r.csv"), "--password-file", good});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.contains("2")) << run.out;
}
