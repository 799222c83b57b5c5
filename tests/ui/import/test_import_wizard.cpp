/*
 * Drives the import wizard through its three pages: choosing a file and sheet, mapping headings to
 * fields, and reading the result lists. The fixture supplies test databases and replaces prompts
 * and file opening with hooks that record what the operator would have seen. An import finishes
 * later than the click that starts it, so tests wait for importFinished before looking at results.
 * The last test goes through the main window instead and checks that each command opens the dialog
 * with its own title and kinds.
 */
#include "core/auth/authority.h"
#include "core/db/connection_pool.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/app/main_window.h"
#include "ui/import/import_wizard.h"
#include "ui/master/master_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Ends with a slash, so a file name can be appended directly.
const QString kFixtures = QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/");

class ImportWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App() is shared by the whole program, so the operator, rights and rounding are set
        // before each test instead of relying on what an earlier one left.
        App().session.operatorName = "管理员";
        App().session.rightsClass = kAdministratorRights;
        App().settings.amtPoint = 2;
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
    }
    // The handler installed in SetUp() captures this fixture, which is destroyed after the test.
    // Putting default prompts back keeps a later prompt from calling into a dead object.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    void attach(ImportWizard& w)
    {
        // Returning true reports the file as opened; a hook that returns false leads to the
        // failure message checked further down.
        w.openUrlHook = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
    }
    static QString Scalar(const QString& sql)
    {
        PooledConnection con = App().database.data();
        return con->scalar(sql).toString();
    }

    TestDatabases dbs;
    QStringList messages;
    QStringList opened;
};

} // namespace

TEST_F(ImportWizardTest, KindsAndCaptions)
{
    ImportWizard receipts(2);
    EXPECT_EQ(receipts.windowTitle(), "导入收据资料");
    ASSERT_EQ(receipts.kindBox()->count(), 2);
    EXPECT_EQ(receipts.kindBox()->itemText(1), "收据资料2");
    // The list position and the kind number differ: the second receipt entry sits at index 1 but
    // carries kind 3.
    EXPECT_EQ(receipts.kindBox()->itemData(1).toInt(), 3);
    ImportWizard goods(0);
    EXPECT_EQ(goods.windowTitle(), "导入产品资料");
    EXPECT_EQ(goods.kindBox()->count(), 1);
    EXPECT_EQ(goods.kind(), ImportKind::Goods);
    EXPECT_FALSE(goods.backButton()->isEnabled());
}

TEST_F(ImportWizardTest, FileAndSheetChoiceSayWhatIsWrong)
{
    ImportWizard w(0);
    attach(w);
    w.nextButton()->click();
    w.openFile(dbs.appDir() + "/nothing.xls");
    QFile fake(dbs.appDir() + "/fake.xls");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // Comma-separated text under an .xls name: the file exists, so it passes the check for a
    // missing file and fails only when it is read as a workbook.
    fake.write("产品编号,产品名称\nA,B\n");
    fake.close();
    w.openFile(fake.fileName());
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], "请选择您要导入的文件！");
    EXPECT_EQ(messages[1], "您要导入的文件不存在，请重新选择！");
    EXPECT_TRUE(messages[2].startsWith("您要导入的文件错误，请重新选择！详细信息：")) << messages[2].toStdString();
    EXPECT_EQ(w.sheetBox()->count(), 0);
    w.nextButton()->click();
    // A file has been named by now, but none yielded a sheet, so the complaint moves on to the
    // sheet. value() returns an empty string for a missing entry, so an absent message fails the
    // comparison instead of indexing past the end.
    EXPECT_EQ(messages.value(3), "请选择您要导入的工作表！");
    EXPECT_EQ(w.page(), 0);

    // No template in this program folder.
    w.showTemplate();
    EXPECT_EQ(messages.value(4), "导入模板不存在！");
    EXPECT_TRUE(opened.isEmpty());

    // A template that is there but that no program of the desktop opens says so.
    const QString path = QDir(App().facts.appDir).filePath(ImportTemplatePath(w.kind()));
    // The template path may include subfolders, which have to exist before the file can be
    // created. An empty file is enough, since the hook below never reads it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    w.openUrlHook = [](const QUrl&) { return false; };
    w.showTemplate();
    EXPECT_EQ(messages.value(5), MainWindow::OpenFailedText(QDir::toNativeSeparators(path)));
}

TEST_F(ImportWizardTest, MapsRunsAndWritesTheResultFiles)
{
    // The key table has to agree with the row inserted here: maxkey 1 records id 1 as taken, so
    // that new goods get later ids.
    dbs.execData("insert into aa_goods(goodsid,name,namecode,tablecode,useflag) values (1,'旧螺栓','JLS','LO-001',0);"
                 "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_goods',1);");
    ImportWizard w(0);
    attach(w);
    w.show();
    w.chooseFileHook = [] { return kFixtures + "goods.xlsx"; };
    w.findChild<QPushButton*>("SpeedButton1")->click();
    ASSERT_EQ(w.sheetBox()->count(), 1);
    w.nextButton()->click();
    ASSERT_EQ(w.page(), 1) << messages.join('|').toStdString();
    const QStringList mapping = w.mapping();
    ASSERT_EQ(mapping.size(), 20);
    EXPECT_EQ(mapping[0], "产品编号");
    EXPECT_EQ(mapping[1], "产品名称");
    EXPECT_EQ(mapping[11], "单价");
    // A field without a matching heading in the sheet is left empty instead of being given a
    // guess.
    EXPECT_EQ(mapping[4], "");

    // Backspace on a row clears its heading; a required field left empty stops the run.
    QTableWidget* list = w.mappingList();
    list->setFocus();
    list->setCurrentCell(1, 0);
    QTest::keyClick(list, Qt::Key_Backspace);
    // Entry 1 is one of the required fields, so clearing it is enough to block the next page.
    EXPECT_EQ(w.mapping()[1], "");
    w.nextButton()->click();
    EXPECT_EQ(messages, QStringList({"带*号的为必选字段，请重新选择！"}));
    EXPECT_EQ(w.page(), 1);
    w.setMapping(1, "产品名称");
    bool finished = false;
    // Connected before the click, so the signal cannot be missed however soon the import ends.
    QObject::connect(&w, &ImportWizard::importFinished, [&] { finished = true; });
    w.nextButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(w.page(), 2);
    EXPECT_TRUE(w.backButton()->isEnabled());
    EXPECT_FALSE(w.nextButton()->isEnabled());
    ASSERT_EQ(w.successList()->count(), 2);
    ASSERT_EQ(w.failureList()->count(), 1);
    EXPECT_EQ(w.failureList()->item(0)->text(), "导入失败！行(2)产品编号重复！");
    // The apostrophe in the name shows that values reach the database intact and do not end an SQL
    // string early.
    EXPECT_EQ(Scalar("select name from aa_goods where tablecode='LO-002'"), "O'Brien扳手");

    // The result files: UTF-8 with a byte-order mark and CR LF, opened for the operator.
    w.exportFailures();
    const QString errors = dbs.appDir() + "/InErrorInfo.txt";
    EXPECT_EQ(ReadFileBytes(errors), QByteArray("\xEF\xBB\xBF") + QString("导入失败！行(2)产品编号重复！").toUtf8() + "\r\n");
    w.exportSuccesses();
    EXPECT_EQ(ReadFileBytes(dbs.appDir() + "/InSuccessInfo.txt").count("\r\n"), 2);
    EXPECT_EQ(opened, QStringList({errors, dbs.appDir() + "/InSuccessInfo.txt"}));

    // Back to the mapping, the import can run again: every row is now a duplicate.
    w.backButton()->click();
    EXPECT_EQ(w.page(), 1);
    // Without this reset the wait below would return at once, on the flag left by the first run.
    finished = false;
    w.nextButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    // The lists are refilled for each run. Had they been added to, the failures would read 1 + 2 =
    // 3.
    EXPECT_EQ(w.failureList()->count(), 2);
    // The row without a code got a new code again.
    EXPECT_EQ(w.successList()->count(), 1);
}

namespace {

// Answers for a person: information is dropped, questions get yes, login succeeds and shutting
// down does nothing, so commands run without stopping at a prompt.
class Shell : public MainWindow {
protected:
    void showInfo(const QString&) override {}
    bool askQuestion(const QString&) override { return true; }
    bool runLogin(int, bool*) override { return true; }
    void shutDown() override {}
};

} // namespace

TEST_F(ImportWizardTest, RibbonCommandsOpenTheDialogOfTheirKind)
{
    Shell main;
    RegisterImportCommands(main);
    const struct {
        const char* command;
        QString caption;
        int kinds;
    } cases[] = {{"B_B_Input_Goods", "导入产品资料", 1}, {"B_B_CustomerInput", "导入客户资料", 1},
                 {"B_Y_Input_Bill", "导入收据资料", 2}};
    for (const auto& c : cases) {
        QString seen;
        int kinds = 0;
        // runCommand() does not return while the modal dialog is open, so the checks are queued
        // first and run inside the dialog's own event loop. Escape then closes the dialog and lets
        // runCommand() return. If another kind of widget is active, seen stays empty and the
        // caption check fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ImportWizard*>(QApplication::activeModalWidget());
            if (dialog) {
                seen = dialog->windowTitle();
                kinds = dialog->kindBox()->count();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        main.runCommand(c.command);
        EXPECT_EQ(seen, c.caption) << c.command;
        EXPECT_EQ(kinds, c.kinds) << c.command;
    }
}
