/*
 * Checks the catalogue of print styles together with the report files that belong to it. A style
 * is a row in pr_printcfg plus a file in the Print directory, and the samples in Print_bak serve
 * as templates for adding and restoring. The fixture empties the catalogue and copies the samples
 * into the test's own directory, so tests may overwrite or remove files there. Results are checked
 * on both sides, through Scalar() or a loaded RowSet for the row and through the bytes of the
 * file.
 */
#include "core/db/connection_pool.h"
#include "core/printing/print_styles.h"
#include "core/printing/receipt_printing.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace printing;

namespace {

// Reads one value straight from the database, so a check does not depend on the style functions
// under test.
QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

QString SamplesDir()
{
    // The macro has to be a string literal, because it is joined with the literal after it at
    // compile time.
    return QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak");
}

// ASSERT_TRUE may only be used in a function returning void, and a failure leaves this helper but
// not the calling test. The file is closed, and so written out, when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class PrintStyles : public ::testing::Test {
protected:
    TestDatabases dbs;
    void SetUp() override
    {
        // Each test starts from an empty catalogue.
        dbs.execData("delete from pr_printcfg;");
        // QFile::copy does not create directories, so the target directory has to exist first.
        QDir(dbs.appDir()).mkpath("Print_bak");
        for (const char* name : {"Sample_Receipt_Y.fr3", "Sample_Receipt_N.fr3"})
            QFile::copy(SamplesDir() + "/" + name, dbs.appDir() + "/Print_bak/" + name);
    }
    void addRow(int id, const char* name, int kind, int curno, const char* file)
    {
        // The arg() calls fill the lowest free numbers in turn: id takes %1, the three strings
        // take %2 to %4 together, then curno takes %5 and kind %6. Changing the order of the calls
        // would put values into the wrong columns.
        dbs.execData(QString("insert into pr_printcfg(printcfgid,stylename,DefaultName,MydefineName,PrintFile,curno,"
                             "flag,defaultstyle) values (%1,'%2','%3','收据','%4',%5,%6,0);")
                         .arg(id)
                         .arg(QString::fromUtf8(name), StyleKindName(kind), QString::fromUtf8(file))
                         .arg(curno)
                         .arg(kind));
        // Rows written behind the program keep the key counter in step, as the delivered rows do.
        dbs.execData(QString("delete from xt_tablekey where tablename='pr_printcfg';"
                             "insert into xt_tablekey(tablename,maxkey) values ('pr_printcfg',"
                             "(select max(printcfgid) from pr_printcfg));"));
    }
};

} // namespace

TEST_F(PrintStyles, RunningNumberAndFileNamePerKind)
{
    EXPECT_EQ(NextStyleNumber(App().database, 0), 1);
    EXPECT_EQ(StyleFileName(0, 1), QStringLiteral("ss_receipt_y1.fr3"));
    EXPECT_EQ(StyleFileName(1, 1), QStringLiteral("ss_receipt_n1.fr3"));
    addRow(1, "a", 0, 1, "ss_receipt_y1.fr3");
    addRow(2, "b", 0, 4, "ss_receipt_y4.fr3");
    addRow(3, "c", 1, 9, "ss_receipt_n9.fr3");
    // The next number is the highest curno of the same kind plus 1; gaps are not filled. Kind 0
    // has 1 and 4 and gives 5, kind 1 has 9 and gives 10, and an empty kind starts at 1.
    EXPECT_EQ(NextStyleNumber(App().database, 0), 5);
    EXPECT_EQ(NextStyleNumber(App().database, 1), 10);
}

TEST_F(PrintStyles, AddCopiesTheTemplateAndInsertsTheRow)
{
    const QString proposed = dbs.appDir() + "/Print/ss_receipt_y1.fr3";
    QDir(dbs.appDir()).mkpath("Print");
    WriteFile(proposed, "old content");
    RowSet saved;
    // An empty source path means the sample of the kind is used, here the Y sample for kind 0. The
    // last argument is optional and receives the inserted row.
    ASSERT_TRUE(AddStyle(App().database, App().facts.sharedDir, 0, {}, {"店's 样式", "收据", "说明", true}, StyleFileName(0, 1), 1, &saved).isOk());
    // The proposed file name existed: it is overwritten with the sample.
    EXPECT_EQ(ReadFileBytes(proposed), ReadFileBytes(SamplesDir() + "/Sample_Receipt_Y.fr3"));
    ASSERT_EQ(saved.rowCount(), 1);
    EXPECT_EQ(saved.text(0, "stylename"), QStringLiteral("店's 样式"));
    EXPECT_EQ(saved.text(0, "DefaultName"), QStringLiteral("有明细收据"));
    EXPECT_EQ(saved.text(0, "PrintFile"), QStringLiteral("ss_receipt_y1.fr3"));
    EXPECT_EQ(saved.integer(0, "curno"), 1);
    EXPECT_EQ(saved.integer(0, "defaultstyle"), 1);
    // The key counter must stand at the new row's key, or the next insert could be given a key
    // already in use.
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='pr_printcfg'").toInt(),
              saved.integer(0, "printcfgid"));

    // An imported file is copied under the generated name.
    const QString imported = dbs.appDir() + "/Office.fr3";
    WriteFile(imported, "<TfrxReport/>");
    ASSERT_TRUE(AddStyle(App().database, App().facts.sharedDir, 1, imported, {"Office", "收据", "", false}, StyleFileName(1, 1), 1).isOk());
    EXPECT_EQ(ReadFileBytes(dbs.appDir() + "/Print/ss_receipt_n1.fr3"), QByteArray("<TfrxReport/>"));
}

TEST_F(PrintStyles, AddRefusals)
{
    addRow(1, "甲", 0, 1, "ss_receipt_y1.fr3");
    struct Case {
        int kind;
        QString source;
        QString name;
        QString message;
    };
    // One row per refusal: a source file that does not exist, an empty name, and a name already
    // used within kind 0.
    const Case cases[] = {
        {0, dbs.appDir() + "/none.fr3", "乙", "模板报表文件不存在或丢失！"},
        {0, {}, "", "样式名称不能为空，请重新输入！"},
        {0, {}, "甲", "样式名称重复！"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddStyle(App().database, App().facts.sharedDir, c.kind, c.source, {c.name, "收据", "", false}, StyleFileName(c.kind, 2), 2).message(), c.message)
            << c.name.toStdString();
    // Only the row from addRow is there, so none of the refused calls inserted anything.
    EXPECT_EQ(Scalar("select count(*) from pr_printcfg").toInt(), 1);
    // The same name in the other kind is allowed.
    EXPECT_TRUE(AddStyle(App().database, App().facts.sharedDir, 1, {}, {"甲", "收据", "", false}, StyleFileName(1, 1), 1).isOk());

    // With no source path the sample is the template, so its absence is refused like a missing
    // import file.
    QFile::remove(dbs.appDir() + "/Print_bak/Sample_Receipt_N.fr3");
    EXPECT_EQ(AddStyle(App().database, App().facts.sharedDir, 1, {}, {"丙", "收据", "", false}, StyleFileName(1, 2), 2).message(),
              QStringLiteral("模板报表文件不存在或丢失！"));
}

TEST_F(PrintStyles, EditChangesOnlyWhatChanged)
{
    addRow(1, "甲", 0, 1, "ss_receipt_y1.fr3");
    addRow(2, "乙", 0, 2, "ss_receipt_y2.fr3");
    addRow(3, "丙", 1, 1, "ss_receipt_n1.fr3");
    RowSet stored;
    ASSERT_TRUE(LoadStyleList(App().database, stored, 0));
    ASSERT_EQ(stored.rowCount(), 2);
    // EditStyle gets the stored values as a set holding just the edited row, so row 0 of the list
    // is copied into a set with the same columns.
    RowSet first;
    first.assign(stored.columns(), {});
    first.appendRow();
    for (int c = 0; c < stored.columnCount(); ++c)
        first.setValue(0, c, stored.value(0, c));

    struct Case {
        StyleFields fields;
        Outcome::Kind kind;
        QString message;
    };
    // The cases run in this order on style 1: fields equal to the stored row, a name taken by
    // style 2, then a change that goes through. The successful one has to come last, because it
    // alters the row the others are compared with.
    const Case cases[] = {
        {{"甲", "收据", "", false}, Outcome::Kind::NothingToDo, ""},
        {{"乙", "收据", "", false}, Outcome::Kind::Refused, "保存失败！样式名称重复！"},
        {{"丙", "新抬头", "备注", true}, Outcome::Kind::Ok, ""}, // the name of a style of the other kind
    };
    for (const Case& c : cases) {
        const Outcome answer = EditStyle(App().database, 1, 0, first, c.fields);
        EXPECT_EQ(answer.kind(), c.kind) << c.fields.name.toStdString();
        EXPECT_EQ(answer.message(), c.message) << c.fields.name.toStdString();
    }
    EXPECT_EQ(Scalar("select stylename from pr_printcfg where printcfgid=1").toString(), QStringLiteral("丙"));
    EXPECT_EQ(Scalar("select MydefineName from pr_printcfg where printcfgid=1").toString(), QStringLiteral("新抬头"));
    EXPECT_EQ(Scalar("select defaultstyle from pr_printcfg where printcfgid=1").toInt(), 1);
    // An edit leaves the file name alone, even though the style has been renamed.
    EXPECT_EQ(Scalar("select PrintFile from pr_printcfg where printcfgid=1").toString(),
              QStringLiteral("ss_receipt_y1.fr3"));

    dbs.execData("delete from pr_printcfg where printcfgid=2;");
    // The key argument 2 decides which row is changed; the copied values still come from style 1.
    // The name 丁 differs from them, so the call gets past the check for no change and finds the
    // row gone.
    RowSet second = first;
    EXPECT_EQ(EditStyle(App().database, 2, 0, second, {"丁", "收据", "", false}).message(), QStringLiteral("保存失败！该样式不存在！"));
}

TEST_F(PrintStyles, DefaultStylesAreListedFirst)
{
    addRow(1, "甲", 0, 1, "ss_receipt_y1.fr3");
    addRow(2, "乙", 0, 2, "ss_receipt_y2.fr3");
    dbs.execData("update pr_printcfg set defaultstyle=1 where printcfgid=2;");
    RowSet rows;
    ASSERT_TRUE(LoadStyleList(App().database, rows, 0));
    ASSERT_EQ(rows.rowCount(), 2);
    // Style 1 has the lower key and number, so only the default flag can put style 2 first.
    EXPECT_EQ(rows.integer(0, "printcfgid"), 2);
}

TEST_F(PrintStyles, DeleteRemovesRowAndFile)
{
    addRow(1, "甲", 0, 1, "ss_receipt_y1.fr3");
    QDir(dbs.appDir()).mkpath("Print");
    WriteFile(dbs.appDir() + "/Print/ss_receipt_y1.fr3", "x");
    // The file is passed by its bare name and looked up in the Print directory.
    EXPECT_TRUE(DeleteStyle(App().database, 1, "ss_receipt_y1.fr3").isOk());
    EXPECT_FALSE(QFileInfo::exists(dbs.appDir() + "/Print/ss_receipt_y1.fr3"));
    EXPECT_EQ(Scalar("select count(*) from pr_printcfg").toInt(), 0);
}

TEST_F(PrintStyles, RestoreReplacesOnlyWithACompleteSample)
{
    QDir(dbs.appDir()).mkpath("Print");
    const QString file = dbs.appDir() + "/Print/ss_receipt_n3.fr3";
    WriteFile(file, "designed");
    EXPECT_EQ(RestoreStyle(App().facts.appDir, App().facts.sharedDir, 1, "").message(), QStringLiteral("请选择您要恢复的样式！"));
    // Kind 1 selects the N sample, which replaces the designed file under its own name.
    EXPECT_TRUE(RestoreStyle(App().facts.appDir, App().facts.sharedDir, 1, "ss_receipt_n3.fr3").isOk());
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(SamplesDir() + "/Sample_Receipt_N.fr3"));

    WriteFile(file, "designed");
    QFile::remove(dbs.appDir() + "/Print_bak/Sample_Receipt_N.fr3");
    EXPECT_EQ(RestoreStyle(App().facts.appDir, App().facts.sharedDir, 1, "ss_receipt_n3.fr3").message(), QStringLiteral("样式文件不存在或丢失！"));
    // A missing sample must be noticed before the existing file is touched, or the user's design
    // would be lost with nothing to replace it.
    EXPECT_EQ(ReadFileBytes(file), QByteArray("designed"));
}

TEST_F(PrintStyles, ExportReportsAFailedCopy)
{
    QDir(dbs.appDir()).mkpath("Print");
    WriteFile(dbs.appDir() + "/Print/ss_receipt_y1.fr3", "tmpl");
    const QString target = dbs.appDir() + "/out.fr3";
    WriteFile(target, "older");
    // QFile::copy refuses a target that exists, so an export over an older file needs more than a
    // plain copy.
    EXPECT_TRUE(ExportStyle(App().facts.appDir, "ss_receipt_y1.fr3", target).isOk());
    EXPECT_EQ(ReadFileBytes(target), QByteArray("tmpl"));
    // The directory does not exist, so the copy fails; only the start of the message is compared.
    EXPECT_TRUE(ExportStyle(App().facts.appDir, "ss_receipt_y1.fr3", dbs.appDir() + "/no/such/dir/out.fr3").message().startsWith("导出失败！"));
    EXPECT_EQ(ExportStyle(App().facts.appDir, "missing.fr3", target).message(), QStringLiteral("样式文件不存在或丢失！"));
}

// A plain TEST with its own databases, because the PrintStyles fixture would delete the delivered
// rows this lookup relies on.
TEST(FindPrintStyleKey, FindsAStyleByItsNameAndNothingByAForgedOne)
{
    TestDatabases dbs;
    EXPECT_EQ(printing::FindPrintStyleKey(App().database, QStringLiteral("标准收据(无明细)")), 2);
    EXPECT_EQ(printing::FindPrintStyleKey(App().database, QStringLiteral("没有这个样式")), 0);
    // The quote must stay part of the searched name. Pasted into the SQL as it is, the text would
    // make the condition true for any row and return a key instead of 0, the answer for not found.
    EXPECT_EQ(printing::FindPrintStyleKey(App().database, QStringLiteral("x' or '1'='1")), 0);
}
