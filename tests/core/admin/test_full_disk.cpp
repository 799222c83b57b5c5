// A full disk and a read-only folder: saving, backing up, exporting and
// importing each end with a message, the database stays whole and no
// partial file is left under a final name.
#include "core/admin/backup.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/load_rows.h"
#include "core/import/import_runner.h"
#include "core/documents/save_packet.h"
#include "core/sheets/sheet_export.h"
#include "ui/state/app.h"
#include "support/print_qstring.h"
#include "support/receipt_packets.h"
#include "support/small_filesystem.h"
#include "support/test_databases.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A new receipt of twenty lines with long names: each takes some room.
SavePacket NewReceipt(int serial)
{
    // The name is repeated eight times so that a modest number of receipts uses up the free space.
    return TwentyLineReceipt(EmptyReceiptLines(), QStringLiteral("DISK-%1").arg(serial),
                             QStringLiteral("一段足够长的产品名称，让每张收据占去不少空间").repeated(8));
}

// Every receipt has all its lines, and SQLite finds nothing wrong.
void ExpectWholeDatabase(const QString& folder, int receipts)
{
    // The pool is emptied first, so the check below reads the file through a connection of its
    // own.
    App().database.closeIdle();
    auto con = DbConnection::open(DataDatabasePath(folder), DatabasePassword());
    EXPECT_EQ(con->scalar("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(con->scalar("select count(*) from ss_sale").toInt(), receipts);
    // Counts receipts whose number of lines is not twenty. A save that stored the header but lost
    // some lines would show up here.
    EXPECT_EQ(con->scalar("select count(*) from ss_sale a where (select count(*) from ss_saledetail d "
                          "where d.saleid=a.saleid)<>20")
                  .toInt(),
              0);
}

QStringList EntriesOf(const QString& folder)
{
    // Hidden entries are included so that a leftover temporary file with a leading dot is seen
    // too. Sorting by name lets two listings be compared directly.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The databases in a folder of their own on a small filesystem.
class SmallDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs_.available())
            GTEST_SKIP() << fs_.problem().toStdString();
        // The databases must exist in the folder before the application state is pointed at it,
        // and state loaded by an earlier test is dropped in between.
        BuildDeliveredDatabases(fs_.path());
        ResetLoadedState();
        InitAppState(fs_.path());
        App().session.operatorName = QStringLiteral("管理员");
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so no idle connection still has files
        // open when fs_ goes away.
        App().database.closeIdle();
    }

    // Eight mebibytes: room for the delivered databases, yet small enough to fill quickly.
    SmallFilesystem fs_{8 << 20};
};

} // namespace

TEST_F(SmallDataFolder, SavesOnAFullDiskFailWithAMessageAndTearNothing)
{
    // One save with room to spare proves the packet itself is valid, so a later failure comes from
    // the disk. It is also why saved starts at 1.
    ASSERT_TRUE(ExecuteSavePacket(App().database, NewReceipt(0), App().session.acting()).outcome.isOk());
    fs_.fill();
    int saved = 1;
    QString failure;
    // Some saves may still succeed on a full disk by using space the database files already hold,
    // so the loop goes on until the first failure. The limit of 400 keeps it from running forever.
    for (int serial = 1; serial < 400 && failure.isEmpty(); ++serial) {
        const SaveResult answer = ExecuteSavePacket(App().database, NewReceipt(serial), App().session.acting());
        if (answer.outcome.isOk())
            ++saved;
        else
            failure = answer.outcome.message();
    }
    ASSERT_FALSE(failure.isEmpty()) << "the disk never filled up";
    EXPECT_TRUE(failure.startsWith("保存失败！") && failure.contains("磁盘")) << failure;
    // The number of receipts must equal the number of saves reported as successful: a failed save
    // leaves nothing, and a reported one is not lost.
    ExpectWholeDatabase(fs_.path(), saved);

    // With room again the next receipt is saved.
    QFile::remove(fs_.path() + "/filler");
    // Removing the filler frees the space. Success here shows that the failed save left no open
    // transaction or lock behind.
    EXPECT_TRUE(ExecuteSavePacket(App().database, NewReceipt(1000), App().session.acting()).outcome.isOk());
    ExpectWholeDatabase(fs_.path(), saved + 1);
}

TEST_F(SmallDataFolder, AnImportOnAFullDiskReportsItsFailuresAndKeepsTheDatabaseWhole)
{
    // Filled before the import starts, so at least one of the eighty rows cannot be written.
    fs_.fill();
    SheetData sheet;
    sheet.name = "Sheet1";
    sheet.columnNames = {"产品编号", "产品名称", "规格型号"};
    for (int i = 0; i < 80; ++i)
        sheet.rows.append({QStringLiteral("G%1").arg(i), QStringLiteral("产品%1").arg(i).repeated(40), "M8"});
    ImportSettings settings;
    settings.database = App().database;
    settings.operatorName = QStringLiteral("管理员");
    const ImportResult result =
        RunImport(ImportKind::Goods, sheet, ProposeImportMapping(ImportKind::Goods, sheet.columnNames), settings);
    EXPECT_FALSE(result.failures.isEmpty());
    // Every row ends up either as a success or as a failure; none is dropped silently.
    EXPECT_EQ(result.successes.size() + result.failures.size(), 80);
    // Opening a database with a write-ahead log needs room for its index.
    QFile::remove(fs_.path() + "/filler");
    App().database.closeIdle();
    auto con = DbConnection::open(DataDatabasePath(fs_.path()), DatabasePassword());
    EXPECT_EQ(con->scalar("pragma integrity_check").toString(), "ok");
    // The stored goods must match the reported successes exactly, whatever number of rows got
    // through.
    EXPECT_EQ(con->scalar("select count(*) from aa_goods").toInt(), int(result.successes.size()));
}

TEST_F(SmallDataFolder, AReadOnlyDataFolderRefusesSavesWithAMessage)
{
    ASSERT_TRUE(ExecuteSavePacket(App().database, NewReceipt(0), App().session.acting()).outcome.isOk());
    const SavePacket next = NewReceipt(1);
    App().database.closeIdle();
    // A clean close leaves no WAL behind; the folder then turns read only.
    ASSERT_TRUE(fs_.makeReadOnly());
    // Listed after the switch to read only, so the comparison below covers just the refused save.
    const QStringList before = EntriesOf(fs_.path());
    const SaveResult answer = ExecuteSavePacket(App().database, next, App().session.acting());
    EXPECT_FALSE(answer.outcome.isOk());
    EXPECT_TRUE(answer.outcome.message().startsWith("保存失败！") && answer.outcome.message().contains("只读")) << answer.outcome.message();
    // No journal, temporary file or other trace may appear.
    EXPECT_EQ(EntriesOf(fs_.path()), before);
}

TEST(FullDisk, BackupAndExportLeaveNoFileUnderTheFinalName)
{
    SKIP_ON_SERVER("a backup copy of the data file on a full disk");
    // Half a mebibyte is well below the two million random bytes added to the data file below, so
    // the copy could not fit even without the filler.
    SmallFilesystem small(512 * 1024);
    if (!small.available())
        GTEST_SKIP() << small.problem().toStdString();
    TestDatabases dbs;
    // A data database larger than the target's free space.
    dbs.execData("create table padding(x); insert into padding values(randomblob(2000000));");
    small.fill();
    const QStringList before = EntriesOf(small.path());

    const QString backup = small.path() + "/8.1_管理员_手动备份_20261213_data.bak";
    // The backup throws instead of returning a message, and the listing afterwards shows that its
    // partial copy was removed.
    EXPECT_ANY_THROW(BackupDataDatabase(App().database, backup));
    EXPECT_EQ(EntriesOf(small.path()), before);

    SheetTable table;
    table.title = "收据";
    table.captions = {"单据编号", "备注"};
    table.kinds = {SheetColumnKind::text(), SheetColumnKind::text()};
    // Each remark is 100 characters, or 300 bytes in UTF-8, so the CSV alone needs about 1.5 MB.
    for (int i = 0; i < 5000; ++i)
        table.rows.append({QStringLiteral("SK%1").arg(i), QStringLiteral("很长的备注").repeated(20)});
    for (const char* name : {"收据.xlsx", "收据.csv", "收据.xls", "收据.html"}) {
        const QString target = small.path() + "/" + QString::fromUtf8(name);
        // The format comes from the file name and is dereferenced unchecked, so each name in the
        // list needs a known extension.
        const QString error = WriteSheetFile(target, *ExportFormatForFileName(target), table).message();
        EXPECT_FALSE(error.isEmpty()) << name;
        // Compared after each format, so a leftover is blamed on the writer that caused it.
        EXPECT_EQ(EntriesOf(small.path()), before) << name;
    }
}

TEST(ReadOnlyFolder, BackupAndExportInAReadOnlyFolderFailWithAMessage)
{
    // This filesystem is not filled, so the failures below come from the missing write permission.
    SmallFilesystem readOnly(1 << 20, SmallFilesystem::Access::ReadOnly);
    if (!readOnly.available())
        GTEST_SKIP() << readOnly.problem().toStdString();
    TestDatabases dbs;
    EXPECT_ANY_THROW(BackupDataDatabase(App().database, readOnly.path() + "/x_data.bak"));
    SheetTable table;
    table.captions = {"单据编号"};
    table.kinds = {SheetColumnKind::text()};
    table.rows = {{"SK1"}};
    const QString error = WriteSheetFile(readOnly.path() + "/收据.xlsx", ExportFormat::Xlsx, table).message();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(EntriesOf(readOnly.path()).isEmpty());
}
