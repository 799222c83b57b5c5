// One receipt's whole life through the real windows, as a person goes
// through it: log in, add a customer and a goods item, write a receipt with
// two lines and print it, find it in the register, void it and watch it leave
// the summary statistics and come back under "已作废", restore it, delete it.
// After each step the database and the operation log are checked.

#include "core/db/connection_pool.h"
#include "core/state/app_state.h"
#include "report/report_render.h"
#include "support/master_list_driver.h"
#include "support/summary_totals.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/app/login_dialog.h"
#include "ui/app/main_window.h"
#include "ui/app/document_area.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/customer_list.h"
#include "ui/master/goods_list.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/master/master_windows.h"
#include "ui/printing/printing_hooks.h"
#include "ui/query/bill_query_window.h"
#include "ui/query/query_windows.h"
#include "ui/receipts/receipt_with_lines_frame.h"
#include "ui/receipts/receipt_windows.h"
#include "ui/statistics/statistics_filter_panel.h"
#include "ui/statistics/statistics_windows.h"
#include "ui/printing/printing_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace printing_test;

namespace {

// Main window that never stops for a person: questions are answered with yes, information is
// dropped and shutting down does nothing. Its login step just succeeds, because the test logs in
// through a LoginDialog of its own first.
class ProgramWindow : public MainWindow {
protected:
    void showInfo(const QString&) override {}
    bool askQuestion(const QString&) override { return true; }
    bool runLogin(int, bool*) override { return true; }
    void shutDown() override {}
};

// Adds the prompts and the main window to the printing fixture. Texts from the master data prompts
// collect in messages and asked, and the test searches messages for failures at its end.
class ReceiptLife : public PrintingFixture {
protected:
    void SetUp() override
    {
        // The base runs first so that its own setup cannot overwrite the values set here.
        PrintingFixture::SetUp();
        App().session.printAfterSave = true;
        App().session.printPreview = false;
        App().settings.amtPoint = 2;
        App().settings.amtMinus = false;
        App().settings.pageSize = 30;
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        // Agreeing to each question lets a step that asks for confirmation go through without a
        // person.
        prompts.ask = [this](const QString& t) {
            asked << t;
            return true;
        };
        prompts.report = [this](const QString& t) { messages << t; };
    }
    void TearDown() override
    {
        // The order matters: running tasks end before the window goes, and the window goes before
        // the handlers, which capture this fixture, are replaced.
        WaitUntil([] { return !InputBlockedByTask(); });
        main.reset();
        MasterPromptHandlers() = MasterPrompts{};
        PrintingFixture::TearDown();
    }

    // Runs a menu command and finds the window it opened by its caption, so the caption must match
    // the document's title exactly. The cast gives null for a window of another type, which the
    // expectation reports.
    template <class Window>
    Window& open(const char* command, const QString& caption)
    {
        main->runCommand(command);
        auto* window = qobject_cast<Window*>(main->documents()->document(caption));
        EXPECT_NE(window, nullptr) << caption.toStdString();
        settle();
        return *window;
    }
    static void settle()
    {
        EXPECT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
        // A finished task may start another from the event loop. The 30 ms let such a task begin,
        // and the second wait then covers it.
        QTest::qWait(30);
        EXPECT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    }
    // The log of the receipt, oldest first.
    QStringList logOf(qint64 key) const
    {
        // Ordering by logid makes the index the step number: 0 added, 1 printed, 2 voided, 3
        // restored, 4 deleted.
        return DataColumn("select opcontent from xt_log where billid=" + QString::number(key) + " order by logid");
    }
    // The state is an index in the filter's list, where 1 means not voided and 2 voided. It must
    // be set before the click, which runs the statistic.
    static void RunStatistic(StatisticsWindow& w, int state)
    {
        w.panel()->stateChoice()->setCurrentIndex(state);
        w.panel()->findChild<QPushButton*>("SpeedButton3")->click();
        settle();
    }
    // Selects the receipt's row, since the register's commands work on the selection. With no
    // matching row the selection stays as it was.
    static void Focus(BillQueryWindow& register_, const QString& code)
    {
        for (int r = 0; r < register_.receipts().rowCount(); ++r)
            if (register_.receipts().text(r, "billcode") == code)
                register_.masterGrid()->view()->selectRow(r);
    }

    // Created in the test after the login, not in SetUp.
    std::unique_ptr<ProgramWindow> main;
    QStringList messages, asked;
};

} // namespace

// The steps build on each other: the customer and goods saved first are picked for the receipt,
// and its number and key identify it in the later steps. An ASSERT stops the test where going on
// would make no sense.
TEST_F(ReceiptLife, FromLoginToDeletion)
{
    // Log in as the administrator (no password).
    {
        LoginDialog login(LoginDialog::StartUp);
        QStringList said;
        login.setInfoHook([&](const QString& t) { said << t; });
        login.setQuestionHook([](const QString&) { return false; });
        login.show();
        ASSERT_TRUE(WaitUntil([&] { return login.isPrepared(); }));
        login.findChild<LookupBox*>("Box_LoginUser")->setText("管理员");
        login.findChild<QPushButton*>("BitBtn1")->click();
        // A refused login says something and stays open, so waiting for either outcome avoids
        // running into the timeout. Any text in said then counts as failure.
        ASSERT_TRUE(WaitUntil([&] { return !login.isVisible() || !said.isEmpty(); }));
        ASSERT_TRUE(said.isEmpty()) << said.join('|').toStdString();
        ASSERT_TRUE(App().session.loggedIn);
        ASSERT_EQ(App().session.operatorName, "管理员");
    }
    main = std::make_unique<ProgramWindow>();
    // The windows must be registered before a command can open them.
    RegisterMasterDataWindows(*main);
    RegisterReceiptWindows(*main);
    RegisterQueryWindows(*main);
    RegisterStatisticsWindows(*main);
    main->resize(1280, 860);
    main->show();
    settle();

    // A customer and a goods item through their lists.
    auto& customers = open<CustomerListWindow>("B_B_CustomerList", "客户目录");
    ASSERT_TRUE(WaitUntil([&] { return !customers.busy(); }));
    const int addMode = 0; // "新增"
    DriveEditor<CustomerDialog>(customers, addMode, std::function<void(CustomerDialog&)>([](CustomerDialog& d) {
        d.field("Edit1")->setText("天津五金");
        d.field("Edit5")->setText("赵六");
        SaveWith(d, d.saveExitButton());
    }));
    EXPECT_EQ(DataColumn("select linkman from aa_company where name='天津五金'"), QStringList({"赵六"}));
    auto& goods = open<GoodsListWindow>("B_B_GoodsList", "产品目录");
    ASSERT_TRUE(WaitUntil([&] { return !goods.busy(); }));
    DriveEditor<GoodsDialog>(goods, addMode, std::function<void(GoodsDialog&)>([](GoodsDialog& d) {
        d.field("Edit1")->setText("扳手");
        d.field("Edit3")->setText("BS-01");
        // This price returns later in the receipt: 2 spanners at 12.5 make 25.
        d.field("Edit10")->setText("12.5");
        SaveWith(d, d.saveExitButton());
    }));
    EXPECT_EQ(DataColumn("select price from aa_goods where tablecode='BS-01'"), QStringList({"12.5"}));

    // A receipt with two lines: two spanners picked from the goods, and a typed fee.
    QTemporaryDir out;
    const QString pdf = out.filePath("receipt.pdf");
    // Printing writes a PDF instead of using a printer, so the printout can be read back. The
    // lambda refers to local variables and works only while they exist.
    PrintingUi().print = [&](const report::PreparedReport& r, const QString&) { return report::ExportPdf(r, pdf); };
    auto& entry = open<NewReceiptWindow>("B_Y_NewYmx", "有明细收据开单");
    // A cast to a reference throws if the frame is of another type, so the test cannot go on with
    // the wrong one.
    auto& f = dynamic_cast<ReceiptWithLinesFrame&>(*entry.frame());
    ASSERT_TRUE(WaitUntil([&] { return !f.busy(); }));
    RecordLookupFrame* lookup = f.twoListLookup();
    // Emitting the signal opens the lookup without a mouse. The search must narrow the list to one
    // row before pick(), so that it is clear which customer is taken.
    emit qobject_cast<LookupBox*>(f.field("Box_Company"))->dropDownRequested();
    ASSERT_TRUE(WaitUntil([&] { return !lookup->busy(); }));
    lookup->searchField()->setText("天津");
    lookup->search();
    ASSERT_TRUE(WaitUntil([&] { return !lookup->busy() && lookup->rows().rowCount() == 1; }));
    lookup->pick();
    EXPECT_EQ(f.field("Box_Company")->text(), "天津五金");
    // The contact person was not typed here: it comes along from the customer saved above.
    EXPECT_EQ(f.field("Edit5")->text(), "赵六");
    f.addLine();
    QTableView* lines = f.grid()->view();
    GridTableModel* model = f.grid()->model();
    const QModelIndex code = model->index(0, model->columnOf("tablecode"));
    lines->setCurrentIndex(code);
    lines->edit(code);
    // The cell editor exists only while the cell is being edited, so it is looked up after edit().
    // The goods come from the same lookup frame as the customer.
    auto* editor = lines->findChild<GridPopupEdit*>();
    ASSERT_NE(editor, nullptr);
    emit editor->popupRequested();
    ASSERT_TRUE(WaitUntil([&] { return !lookup->busy(); }));
    lookup->searchField()->setText("BS-01");
    lookup->search();
    ASSERT_TRUE(WaitUntil([&] { return !lookup->busy() && lookup->rows().rowCount() == 1; }));
    lookup->pick();
    // Lets events left over from the pick run before the quantity is set on the same line.
    QApplication::processEvents();
    ASSERT_TRUE(model->setData(model->index(0, model->columnOf("qty")), 2, Qt::EditRole));
    f.addLine();
    // The second line has no goods code, only a typed name and price. It is later found under an
    // empty code, with 1 x 30 = 30.
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("name")), "安装费", Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("qty")), 1, Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("price")), 30, Qt::EditRole));
    const QString billCode = f.field("Edit1")->text();
    // With this ticked, saving also prints, which gives printqty 1 and a second log entry.
    f.printBox()->setChecked(true);
    f.saveReceipt();
    ASSERT_TRUE(WaitUntil([&] { return !f.busy(); }));
    settle();

    const QStringList keys = DataColumn("select saleid from ss_sale where billcode='" + billCode + "'");
    ASSERT_EQ(keys.size(), 1) << billCode.toStdString();
    const qint64 key = keys[0].toLongLong();
    // The key is already in the text, and arg() later puts the wanted columns in place of %1, so
    // the same query serves each later check.
    const QString sale = "select %1 from ss_sale where saleid=" + keys[0];
    // Joined into one string so that a single comparison covers the row: quantity 2 + 1 = 3,
    // amount 25 + 30 = 55, the same amount in Chinese numerals, state 0 and one printing.
    EXPECT_EQ(DataColumn(sale.arg("kh_name||'/'||totalqty||'/'||totalamt||'/'||cnamt||'/'||billstate||'/'||printqty")),
              QStringList({"天津五金/3.0/55.0/伍拾伍元整/0/1"}));
    EXPECT_EQ(DataColumn("select tablecode||'/'||name||'/'||qty||'/'||amt from ss_saledetail where saleid=" + keys[0]
                     + " order by saledetailid"),
              QStringList({"BS-01/扳手/2.0/25.0", "/安装费/1.0/30.0"}));
    ASSERT_EQ(logOf(key).size(), 2);
    EXPECT_EQ(logOf(key)[0], "【新增】单据");
    EXPECT_TRUE(logOf(key)[1].startsWith("【打印】单据【"));

    // The printout, read back by another program.
    // With the operator's preview setting the printout is shown first and goes to paper from there.
    if (App().session.printPreview) {
        ASSERT_EQ(previews, 1);
        ASSERT_EQ(report::ExportPdf(lastPreview->prepared(), pdf).message(), QString());
    } else {
        ASSERT_TRUE(QFile::exists(pdf));
    }
    QProcess text;
    // Needs pdftotext on the search path. The final "-" sends the text to standard output, and the
    // wait fails if the program cannot be started.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected : {billCode, QString("天津五金"), QString("扳手"), QString("安装费"),
                                    QString("伍拾伍元整")})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << " not in:\n" << printed.toStdString();

    // Copied from the register while no entry window is open: the entry command opens one that
    // holds the receipt's customer and lines under a new number.
    ASSERT_TRUE(main->documents()->closeAllButWelcome());
    settle();
    // Proves that no entry window is left, so the one found after copying must be new. The
    // references entry, f, lookup and model belong to the closed window and must not be used from
    // here on.
    ASSERT_EQ(main->documents()->document("有明细收据开单"), nullptr);
    auto& source = open<BillQueryWindow>("B_Y_BillCx", "单据查询");
    ASSERT_TRUE(WaitUntil([&] { return !source.busy() && source.receipts().isOpen(); }));
    Focus(source, billCode);
    source.copyReceipt();
    settle();
    auto* copy = qobject_cast<NewReceiptWindow*>(main->documents()->document("有明细收据开单"));
    ASSERT_NE(copy, nullptr);
    auto& copied = dynamic_cast<ReceiptWithLinesFrame&>(*copy->frame());
    ASSERT_TRUE(WaitUntil([&] { return !copied.busy(); }));
    EXPECT_EQ(copied.field("Box_Company")->text(), "天津五金");
    EXPECT_EQ(copied.lines().rowCount(), 2);
    // The copy is only looked at and never saved, so the database still holds a single receipt for
    // the totals below.
    EXPECT_NE(copied.field("Edit1")->text(), billCode);

    // The register lists it today; voiding it takes it out of the summary of receipts not voided.
    auto& register_ = open<BillQueryWindow>("B_Y_BillCx", "单据查询");
    ASSERT_TRUE(WaitUntil([&] { return !register_.busy() && register_.receipts().isOpen(); }));
    Focus(register_, billCode);
    register_.voidReceipts();
    settle();
    EXPECT_EQ(DataColumn(sale.arg("billstate")), QStringList({"2"}));
    // value() gives an empty string when the entry is missing, so the check fails without reading
    // past the end of the list.
    EXPECT_EQ(logOf(key).value(2), "【作废】单据");

    auto& summary = open<SummaryStatisticsWindow>("B_Y_BillHzTj", "单据汇总统计");
    ASSERT_TRUE(WaitUntil([&] { return !summary.busy() && summary.rows().isOpen(); }));
    EXPECT_EQ(SummaryTotals(summary.rows()).count("BS-01"), 0u);
    RunStatistic(summary, 2); // 已作废
    // The totals are keyed by goods code and read quantity/amount. Comparing the whole map also
    // shows that no other voided receipt is counted.
    EXPECT_EQ(SummaryTotals(summary.rows()), (std::map<QString, QString>{{"", "1/30"}, {"BS-01", "2/25"}}));

    // Restored, it is back among the receipts not voided.
    main->openDocument("单据查询");
    Focus(register_, billCode);
    register_.restoreReceipts();
    settle();
    EXPECT_EQ(DataColumn(sale.arg("billstate")), QStringList({"0"}));
    EXPECT_EQ(logOf(key).value(3), "【反作废】单据");
    main->openDocument("单据汇总统计");
    RunStatistic(summary, 2);
    // Checked from both sides: the receipt must be missing under voided and present under not
    // voided, so a statistic that came back empty would not pass.
    EXPECT_EQ(SummaryTotals(summary.rows()).count("BS-01"), 0u);
    RunStatistic(summary, 1); // 未作废
    EXPECT_EQ(SummaryTotals(summary.rows()).at("BS-01"), "2/25");

    // Deleted: the receipt and its lines are gone, the log keeps the story.
    main->openDocument("单据查询");
    Focus(register_, billCode);
    register_.deleteReceipts();
    settle();
    EXPECT_TRUE(DataColumn(sale.arg("saleid")).isEmpty());
    EXPECT_TRUE(DataColumn("select saledetailid from ss_saledetail where saleid=" + keys[0]).isEmpty());
    // The log is read by the key kept from before, as the receipt's own row no longer exists.
    EXPECT_EQ(logOf(key).value(4), "【删除】单据");
    main->openDocument("单据汇总统计");
    // Refreshing keeps the filter on not voided, where the goods were just listed with 2/25. Their
    // absence now comes from the deletion and not from another choice of state.
    summary.menuAction("刷新")->trigger();
    settle();
    EXPECT_EQ(SummaryTotals(summary.rows()).count("BS-01"), 0u);
    // Catches a failure reported through the prompts in an earlier step that no other check
    // noticed.
    EXPECT_TRUE(messages.filter("失败").isEmpty()) << messages.join('|').toStdString();
}
