/*
 * Drives the print style list and its edit dialog through their commands and checks rows, template
 * files and messages. The list loads and saves through the event loop, so the helpers wait for its
 * signals before they look at rows. Commands that open the edit dialog reach the runEditDialog
 * hook, which waits for the dialog's data and passes the dialog to onDialog; a test must therefore
 * set onDialog before it calls the command. Refusals and results arrive in the recording members
 * of the base fixture.
 */
#include "printing_fixture.h"

#include "ui/state/app.h"
#include "core/printing/print_styles.h"
#include "ui/grids/grid_view.h"
#include "ui/printing/print_style_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace printing_test;

namespace {

// Leaves the list window open with the styles of kind 0 loaded, which is the state the tests start
// from.
class StyleWindows : public PrintingFixture {
protected:
    std::unique_ptr<PrintStyleListDialog> list;
    // What each edit dialog run does: fill fields, save, expect a result.
    std::function<void(PrintStyleDialog&)> onDialog;
    // One entry per saveWith call: the text that saveFinished carried, empty when the dialog had
    // nothing to object to.
    QStringList dialogResults;

    void SetUp() override
    {
        // Comes first because it fills the database and folder that the list reads, and because it
        // installs the hooks that are extended below.
        PrintingFixture::SetUp();
        // One delivered style of each kind: the window's numbering and walks below count on it.
        dbs.execData("delete from pr_printcfg where PrintFile='ss_receipt_qr.fr3';");
        PrintingUi().runEditDialog = [this](PrintStyleDialog& d) {
            // wait() runs an event loop and counts only signals that arrive during it, so the
            // dialog's load has to finish after this point. A failed assertion leaves just the
            // lambda, and onDialog is then not run.
            QSignalSpy loaded(&d, &PrintStyleDialog::loaded);
            ASSERT_TRUE(loaded.wait(5000));
            if (onDialog)
                onDialog(d);
        };
        list = std::make_unique<PrintStyleListDialog>();
        // Connected before show(), so a load that ends once events are processed is not missed.
        QSignalSpy loaded(list.get(), &PrintStyleListDialog::listLoaded);
        list->show();
        ASSERT_TRUE(loaded.wait(5000));
    }
    void TearDown() override
    {
        // The window goes while the hooks and databases it may use are still in place.
        list.reset();
        PrintingFixture::TearDown();
    }
    // Switches the list to another kind and returns once its rows are there; names() read earlier
    // would still give the old ones.
    void reload(int kind)
    {
        QSignalSpy loaded(list.get(), &PrintStyleListDialog::listLoaded);
        list->selectKind(kind);
        ASSERT_TRUE(loaded.wait(5000));
    }
    // Fills the dialog and saves; records the result.
    void saveWith(PrintStyleDialog& d, const QString& name)
    {
        d.nameEdit()->setText(name);
        QSignalSpy finished(&d, &PrintStyleDialog::saveFinished);
        d.saveButton()->click();
        // A refusal can emit saveFinished inside click(). Waiting then would run into the timeout,
        // since no second signal follows, so the wait is only for a save that is still under way.
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(5000));
        }
        dialogResults << finished.at(0).at(0).toString();
    }
    QStringList names() const
    {
        QStringList n;
        for (int r = 0; r < list->rows().rowCount(); ++r)
            n << list->rows().text(r, "stylename");
        return n;
    }
};

} // namespace

TEST_F(StyleWindows, ListsTheStylesOfTheChosenKind)
{
    EXPECT_EQ(list->windowTitle(), QStringLiteral("打印配置"));
    EXPECT_EQ(list->kind(), 0);
    EXPECT_EQ(names(), QStringList{"标准收据(有明细)"});
    EXPECT_EQ(list->currentRow(), 0);
    // Kind 0 holds the receipts with lines, kind 1 those without.
    reload(1);
    EXPECT_EQ(names(), QStringList{"标准收据(无明细)"});
    EXPECT_GE(list->grid()->model()->columnCount(), 5);
}

TEST_F(StyleWindows, WindowsKeepTheirSizeAndCanBeLookedAt)
{
    // Set PRINTING_SCREENSHOTS to a folder to keep pictures of both windows.
    const QString shots = qEnvironmentVariable("PRINTING_SCREENSHOTS");
    const QImage listShot = list->grab().toImage();
    EXPECT_GE(listShot.width(), 835);
    EXPECT_GE(listShot.height(), 500);
    if (!shots.isEmpty())
        listShot.save(shots + "/print_style_list.png");
    onDialog = [&](PrintStyleDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("打印资料"));
        EXPECT_EQ(d.nameEdit()->text(), QStringLiteral("标准收据(有明细)"));
        const QImage dialogShot = d.grab().toImage();
        EXPECT_FALSE(dialogShot.isNull());
        if (!shots.isEmpty())
            dialogShot.save(shots + "/print_style_edit.png");
    };
    // Edits the current row, which is row 0 after loading. The dialog is only looked at, not
    // saved.
    list->editStyle();
}

TEST_F(StyleWindows, AddAndImportCopyTheTemplateUnderTheNextNumber)
{
    onDialog = [this](PrintStyleDialog& d) {
        EXPECT_EQ(d.fileEdit()->text(), QStringLiteral("ss_receipt_y2.fr3"));
        EXPECT_EQ(d.headerEdit()->text(), QStringLiteral("收据"));
        // A new style takes the kind chosen in the list, so the operator cannot change it here.
        EXPECT_FALSE(d.kindBox()->isEnabled());
        EXPECT_EQ(d.kindBox()->currentText(), QStringLiteral("有明细收据"));
        saveWith(d, "三联单");
    };
    // The delivered style uses ss_receipt_y1.fr3, so the added one gets y2 and the import further
    // down gets y3.
    list->addStyle();
    EXPECT_EQ(dialogResults, QStringList{""});
    EXPECT_EQ(names(), (QStringList{"标准收据(有明细)", "三联单"}));
    EXPECT_EQ(ReadFileBytes(dbs.appDir() + "/Print/ss_receipt_y2.fr3"),
              ReadFileBytes(dbs.appDir() + "/Print_bak/Sample_Receipt_Y.fr3"));

    const QString office = dbs.appDir() + "/Office.fr3";
    // The import source is the sample without lines, while the list shows the kind with lines: the
    // copy has to match the chosen file, not the kind's own sample.
    WriteFile(office, ReadFileBytes(dbs.appDir() + "/Print_bak/Sample_Receipt_N.fr3"));
    PrintingUi().openFile = [&](QWidget*, const QString&) { return office; };
    onDialog = [this](PrintStyleDialog& d) {
        EXPECT_EQ(d.nameEdit()->text(), QStringLiteral("Office"));
        EXPECT_EQ(d.fileEdit()->text(), QStringLiteral("ss_receipt_y3.fr3"));
        saveWith(d, d.nameEdit()->text());
    };
    list->importStyle();
    EXPECT_EQ(names().last(), QStringLiteral("Office"));
    EXPECT_EQ(ReadFileBytes(dbs.appDir() + "/Print/ss_receipt_y3.fr3"), ReadFileBytes(office));
    EXPECT_TRUE(infos.isEmpty()) << infos.join('|').toStdString();
}

TEST_F(StyleWindows, EditDialogRefusalsKeepItOpen)
{
    // openMode 0 runs addStyle, any other value editStyle on the current row.
    struct Case {
        int openMode;
        QString name;
        QString message; // what the operator is told ("" for nothing)
        bool accepted;
    };
    const Case cases[] = {
        {0, "", "样式名称不能为空，请重新输入！", false},
        {0, "标准收据(有明细)", "样式名称重复！", false},
        {1, "标准收据(有明细)", "", true}, // nothing changed: the dialog closes, nothing is written
    };
    for (const Case& c : cases) {
        infos.clear();
        dialogResults.clear();
        onDialog = [&](PrintStyleDialog& d) {
            saveWith(d, c.name);
            // A dialog that is still open has result 0, the same value as Rejected, so this shows
            // that a refused save did not accept it.
            EXPECT_EQ(d.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        };
        c.openMode == 0 ? list->addStyle() : list->editStyle();
        EXPECT_EQ(dialogResults, QStringList{c.message});
        EXPECT_EQ(infos, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
    EXPECT_EQ(names(), QStringList{"标准收据(有明细)"});
    // The two rows SetUp left, one per kind: neither refused add wrote a row.
    EXPECT_EQ(Scalar("select count(*) from pr_printcfg").toInt(), 2);
}

TEST_F(StyleWindows, EditChangesHeaderAndUpdatesTheRow)
{
    onDialog = [this](PrintStyleDialog& d) {
        EXPECT_EQ(d.fileEdit()->text(), QStringLiteral("ss_receipt_y1.fr3"));
        EXPECT_TRUE(d.defaultBox()->isChecked());
        d.headerEdit()->setText("收款收据");
        d.defaultBox()->setChecked(false);
        // Names have to be unique only within a kind, so this one is taken although the other kind
        // already uses it.
        saveWith(d, "标准收据(无明细)"); // the name of the other kind's style
    };
    list->editStyle();
    EXPECT_EQ(dialogResults, QStringList{""});
    EXPECT_EQ(list->rows().text(0, "MydefineName"), QStringLiteral("收款收据"));
    EXPECT_EQ(list->rows().text(0, "stylename"), QStringLiteral("标准收据(无明细)"));
    EXPECT_EQ(list->rows().integer(0, "defaultstyle"), 0);
    // Read from the table as well, since the checks above see only the window's rows.
    EXPECT_EQ(Scalar("select MydefineName from pr_printcfg where printcfgid=1").toString(), QStringLiteral("收款收据"));
}

TEST_F(StyleWindows, DeleteWalkReportsFailuresAndRemovesTheRest)
{
    for (int i = 0; i < 2; ++i) {
        // Gives three rows: the delivered style with file y1, 样式0 with y2 and 样式1 with y3.
        onDialog = [this, i](PrintStyleDialog& d) { saveWith(d, QString("样式%1").arg(i)); };
        list->addStyle();
    }
    ASSERT_EQ(list->rows().rowCount(), 3);
    const int blocked = list->rows().integer(1, "printcfgid");
    // Makes the database refuse one delete, that of row index 1, so the walk meets a failure
    // between two rows that can go.
    dbs.execData(QString("create trigger keep_style before delete on pr_printcfg when old.printcfgid=%1 "
                         "begin select raise(abort,'locked'); end;")
                     .arg(blocked));
    for (int r = 0; r < 3; ++r)
        list->grid()->model()->setRowChecked(r, true);
    QSignalSpy done(list.get(), &PrintStyleListDialog::deleteFinished);
    list->deleteStyles();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(questions, QStringList{"是否确定删除？"});
    ASSERT_EQ(reports.size(), 1);
    // The report numbers rows from 1, so row index 1 appears as 2. The single line break below
    // means that one failure was reported.
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("序号2："))) << reports[0].toStdString();
    EXPECT_EQ(reports[0].count("\r\n"), 1);
    EXPECT_EQ(names(), QStringList{"样式0"});
    EXPECT_FALSE(QFileInfo::exists(dbs.appDir() + "/Print/ss_receipt_y1.fr3"));
    // The template file stays with the row that could not be deleted; the files of the two deleted
    // rows are gone.
    EXPECT_TRUE(QFileInfo::exists(dbs.appDir() + "/Print/ss_receipt_y2.fr3"));
    EXPECT_FALSE(QFileInfo::exists(dbs.appDir() + "/Print/ss_receipt_y3.fr3"));

    // Answering No deletes nothing.
    answer = false;
    list->deleteStyles();
    EXPECT_EQ(names(), QStringList{"样式0"});
}

TEST_F(StyleWindows, ExportRestoreDesignAndPreviewSayWhatHappened)
{
    const QString file = dbs.appDir() + "/Print/ss_receipt_y1.fr3";
    // Captured by reference in the hook, so the new value set before the second export sends that
    // one into a folder that does not exist.
    QString target = dbs.appDir() + "/exported.fr3";
    PrintingUi().saveFile = [&](QWidget*, const QString& proposed, const QString&) {
        EXPECT_EQ(proposed, QStringLiteral("标准收据(有明细).fr3"));
        return target;
    };
    list->exportStyle();
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(file));
    target = dbs.appDir() + "/no/such/folder/x.fr3";
    list->exportStyle();

    WriteFile(file, "designed");
    list->restoreStyle();
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(dbs.appDir() + "/Print_bak/Sample_Receipt_Y.fr3"));

    // With a usable template both commands succeed silently, adding one entry to designed and one
    // to previews but none to infos.
    list->designStyle();
    list->previewStyle();
    EXPECT_EQ(designed, QStringList{file});
    EXPECT_EQ(previews, 1);

    // From here the style gets worse step by step: unreadable file, missing file, then a row
    // without a file name. Each step adds its messages to infos in call order, which the indexes
    // below rely on.
    WriteFile(file, "<TfrxReport><broken");
    list->designStyle();
    list->previewStyle();
    QFile::remove(file);
    list->designStyle();
    list->previewStyle();
    // Changes only the window's row, not the database. Restore is called in this state too and
    // needs a file name like the others.
    list->rows().setValue(0, "PrintFile", QString());
    list->designStyle();
    list->previewStyle();
    list->restoreStyle();

    ASSERT_EQ(infos.size(), 10) << infos.join('|').toStdString();
    EXPECT_EQ(infos[0], QStringLiteral("导出成功！"));
    EXPECT_TRUE(infos[1].startsWith(QStringLiteral("导出失败！"))) << infos[1].toStdString();
    EXPECT_EQ(infos[2], QStringLiteral("恢复成功！"));
    // The prefix has 9 characters, so a size above 10 means that a reason of at least two
    // characters follows.
    EXPECT_TRUE(infos[3].startsWith(QStringLiteral("样式文件无法使用：")) && infos[3].size() > 10);
    EXPECT_EQ(infos[4], infos[3]);
    EXPECT_EQ(infos[5], QStringLiteral("样式文件不存在或丢失！"));
    EXPECT_EQ(infos[6], QStringLiteral("样式文件不存在或丢失！"));
    EXPECT_EQ(infos[7], QStringLiteral("请选择您要编辑的样式！"));
    EXPECT_EQ(infos[8], QStringLiteral("请选择您要预览的样式！"));
    EXPECT_EQ(infos[9], QStringLiteral("请选择您要恢复的样式！"));
    EXPECT_EQ(designed.size(), 1);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
}

TEST_F(StyleWindows, CommandsTestTheirAuthority)
{
    // Without administrator rights and without any codes, each command in the table has to be
    // refused.
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes.clear();
    struct Case {
        void (PrintStyleListDialog::*command)();
        AuthOp op;
    };
    // Designing and restoring need the right to change, and importing needs the right to add.
    const Case cases[] = {
        {&PrintStyleListDialog::designStyle, AuthOp::Change}, {&PrintStyleListDialog::addStyle, AuthOp::Add},
        {&PrintStyleListDialog::importStyle, AuthOp::Add},    {&PrintStyleListDialog::editStyle, AuthOp::Change},
        {&PrintStyleListDialog::deleteStyles, AuthOp::Delete}, {&PrintStyleListDialog::restoreStyle, AuthOp::Change},
        {&PrintStyleListDialog::exportStyle, AuthOp::Export},
    };
    for (const Case& c : cases) {
        infos.clear();
        (list.get()->*c.command)();
        EXPECT_EQ(infos, QStringList{AuthorityRefusalText(RefusalPath::StaffDirectory, AuthModule::PrintStyles, c.op)});
    }
    // Deleting tests the authority before it asks for confirmation.
    EXPECT_TRUE(questions.isEmpty());
    // Preview needs no authority.
    infos.clear();
    list->previewStyle();
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_EQ(previews, 1);
}
