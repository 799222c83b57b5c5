/*
 * Runs the summary and detail statistics windows against a small seeded database and compares what
 * they show with totals worked out by hand. The fixture fills the database and the shared session
 * first, then Open shows a window and waits for its opening result. From there a test sets
 * controls on the filter panel, starts a run and waits until the window is idle before it reads
 * anything. Results are read in three places: the rows behind the grid, the view's model, which
 * may add group and subtotal rows, and the footer or chart derived from them.
 */
#include "core/auth/authority.h"
#include "ui/state/app.h"
#include "support/test_databases.h"
#include "support/summary_totals.h"
#include "support/wait_until.h"
#include "ui/grids/grid_view.h"
#include "ui/master/grid_export.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/statistics/statistics_filter_panel.h"
#include "ui/statistics/statistics_windows.h"
#include "ui/statistics/summary_chart.h"

#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Today: S1 (甲公司: 2 x G001 for 10, 1 x G002 for 200), S2 (乙公司: 3 x G001
// for 15) and S3 (甲公司, voided: 5 x G003 for 50). S4 (乙公司: 100 x G001
// for 500) on the first day of last month, outside the opening range.
class StatisticsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = "管理员";
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        // Dates follow the current day so that S1 to S3 stay inside the opening range and S4
        // outside it. Going to day 1 before stepping back a month avoids days the earlier month
        // lacks: 31 March becomes 1 March, then 1 February.
        const QDate today = QDate::currentDate();
        const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
        // %1 is today and %2 the first of last month. S3 also gets a void time, today at 09:30.
        // One company is stored, which the lookup test relies on when it waits for exactly one
        // row.
        dbs.execData(
            QStringLiteral(
                "insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,zfdate,billtype) values"
                " (1,'S1','%1','甲公司',0,NULL,0),(2,'S2','%1','乙公司',0,NULL,0),"
                " (3,'S3','%1','甲公司',2,'%1 09:30:00',0),(4,'S4','%2','乙公司',0,NULL,0);"
                "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt) values"
                " (1,1,'G001','螺丝',2,5,10),(2,1,'G002','电钻',1,200,200),(3,2,'G001','螺丝',3,5,15),"
                " (4,3,'G003','锤子',5,10,50),(5,4,'G001','螺丝',100,5,500);"
                "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,useflag) values"
                " (1,'甲公司','JGS','K001','张三','010-1234','朝阳路',0);")
                .arg(today.toString("yyyy-MM-dd"), lastMonth.toString("yyyy-MM-dd")));
        // Messages are collected instead of shown, so that a test can go on unattended and check
        // their text.
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
    }
    // The info handler holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    // Returns a shown window whose opening run has succeeded. Being idle is not enough, since a
    // failed run also ends idle but leaves the rows closed. EXPECT is used because googletest's
    // ASSERT macros need a function returning void.
    template <class Window>
    std::unique_ptr<Window> Open()
    {
        auto w = std::make_unique<Window>();
        w->resize(1200, 760);
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return !w->busy() && w->rows().isOpen(); }));
        return w;
    }
    // A timeout here is a fatal failure but returns from this helper only; the calling test
    // carries on.
    static void Wait(StatisticsWindow& w) { ASSERT_TRUE(WaitUntil([&] { return !w.busy(); })); }
    // Applies the panel's present settings, which also regroups the grid, unlike the 刷新 action.
    static void Run(StatisticsWindow& w)
    {
        w.panel()->findChild<QPushButton*>("SpeedButton3")->click();
        Wait(w);
    }
    // Selects by visible caption and starts no run itself; callers follow it with Run or 刷新. A
    // caption that matches no button changes nothing and goes unreported here, so the tests check
    // the title label afterwards.
    static void ChooseKind(StatisticsWindow& w, const QString& caption)
    {
        for (QRadioButton* radio : w.panel()->findChildren<QRadioButton*>())
            if (radio->text() == caption)
                radio->setChecked(true);
    }
    // Null when the view shows its rows ungrouped, as the summary does without the month split.
    // Fetch it again after a run, which may have changed the grouping.
    static GroupedGridModel* Grouping(StatisticsWindow& w)
    {
        return qobject_cast<GroupedGridModel*>(w.grid()->view()->model());
    }
    // The row counts as the view does, group headers and subtotals included, so it is no index
    // into w.rows(). The column is looked up in the plain grid model and used unchanged in the
    // view's model.
    static QString Cell(StatisticsWindow& w, int row, const QString& column)
    {
        QAbstractItemModel* m = w.grid()->view()->model();
        return m->data(m->index(row, w.grid()->model()->columnOf(column)), Qt::DisplayRole).toString();
    }

    // Windows are locals of the test bodies, so they are destroyed before these databases.
    TestDatabases dbs;
    QStringList messages;
};

using Totals = std::map<QString, QString>;

} // namespace

TEST_F(StatisticsWindows, SummaryOpensOnThisMonthsTotalsWithTheChartBesideIt)
{
    auto w = Open<SummaryStatisticsWindow>();
    EXPECT_EQ(w->windowTitle(), "单据汇总统计");
    EXPECT_EQ(w->messageLabel()->text(), "产品编号统计");
    // Each value is quantity/amount. G001 adds S1 and S2: 2 + 3 = 5 and 10 + 15 = 25. The voided
    // S3 and last month's S4 are left out.
    EXPECT_EQ(SummaryTotals(w->rows()), (Totals{{"G001", "5/25"}, {"G002", "1/200"}}));
    // No month split: the month column is gone and the name column counts the rows.
    EXPECT_EQ(w->grid()->model()->columnOf("by_date"), -1);
    EXPECT_EQ(Grouping(*w), nullptr);
    EXPECT_EQ(w->grid()->footer()->textAt(w->grid()->model()->columnOf("by_name")), "合计");
    EXPECT_EQ(w->grid()->footer()->textAt(w->grid()->model()->columnOf("by_totalamt")), "225.00");

    // The chart shows the same groups, largest amount first, and switches to quantities.
    SummaryChart* chart = w->chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->data().categories, QStringList({"G002", "G001"}));
    EXPECT_EQ(chart->data().sets.at(0).values, QVector<double>({200, 25}));
    EXPECT_TRUE(chart->chartView()->isVisible());
    // The order follows the measure: by amount G002 leads with 200 against 25, by quantity G001
    // leads with 5 against 1.
    chart->setMeasure(ChartMeasure::Quantity);
    EXPECT_EQ(chart->data().categories, QStringList({"G001", "G002"}));
    EXPECT_EQ(chart->chart()->series().size(), 1);

    // The splitter can give the grid the whole width.
    QSplitter* splitter = w->splitter();
    // Pane 1 is the chart. It has to be collapsible, or a requested size of 0 would be raised to
    // its minimum.
    EXPECT_TRUE(splitter->isCollapsible(1));
    splitter->setSizes({1200, 0});
    EXPECT_EQ(splitter->sizes().at(1), 0);

    // Saved as a picture from its menu.
    QTemporaryDir dir;
    const QString path = dir.filePath("统计图.png");
    // Answers the question for a file name, so nothing waits for a user; the picture goes into a
    // directory removed at the end of the test.
    chart->askPicturePath = [&] { return path; };
    chart->savePictureAsked();
    // QImage is null when the file is missing or is no readable picture, so this checks the
    // content as well as the existence.
    EXPECT_FALSE(QImage(path).isNull());
    EXPECT_EQ(messages, QStringList({"图片已保存：" + path}));
}

TEST_F(StatisticsWindows, KindStateAndMonthSplitFollowThePanel)
{
    auto w = Open<SummaryStatisticsWindow>();
    // The voided product appears only when voided receipts count.
    w->panel()->stateChoice()->setCurrentIndex(2);
    Run(*w);
    EXPECT_EQ(SummaryTotals(w->rows()), (Totals{{"G003", "5/50"}}));
    w->panel()->stateBox()->setChecked(false);
    Run(*w);
    // With the state condition off, voided and valid receipts count together: G001, G002 and G003.
    EXPECT_EQ(SummaryTotals(w->rows()).size(), 3u);

    // F5 after choosing another kind: the new kind's totals for the last condition.
    ChooseKind(*w, "客户名称统计");
    w->menuAction("刷新")->trigger();
    Wait(*w);
    EXPECT_EQ(w->messageLabel()->text(), "客户名称统计");
    // 甲公司 has S1 with 3/210 and the voided S3 with 5/50, together 8/260. The state condition is
    // still off, and S4 is still outside the dates.
    EXPECT_EQ(SummaryTotals(w->rows()), (Totals{{"乙公司", "3/15"}, {"甲公司", "8/260"}}));

    // "年月统计" split by month over two months: one group per month with one row each.
    w->panel()->stateBox()->setChecked(true);
    w->panel()->stateChoice()->setCurrentIndex(1);
    // Moves the start back far enough to take in S4. On 15 March, a month back is 15 February, and
    // 1 - 15 = -14 days more gives 1 February.
    w->panel()->dateEdit(1)->setDate(QDate::currentDate().addMonths(-1).addDays(1 - QDate::currentDate().day()));
    ChooseKind(*w, "年月统计");
    w->panel()->monthSplitBox()->setChecked(true);
    Run(*w);
    EXPECT_EQ(w->messageLabel()->text(), "年月统计【按年月分组统计】");
    // The result itself has one row per month; headers and subtotals exist only in the grouped
    // model, so the first month fills view rows 0 to 2.
    ASSERT_EQ(w->rows().rowCount(), 2);
    GroupedGridModel* grouped = Grouping(*w);
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->groupCount(), 2);
    using K = GroupedGridModel::RowKind;
    EXPECT_EQ(grouped->rowKind(0), K::Group);
    EXPECT_EQ(grouped->rowKind(1), K::Data);
    EXPECT_EQ(grouped->rowKind(2), K::GroupFooter);
    EXPECT_EQ(Cell(*w, 2, "by_date"), "小计");
    EXPECT_EQ(w->grid()->footer()->textAt(w->grid()->model()->columnOf("by_date")), "合计");
    EXPECT_EQ(w->chart()->data().categories.size(), 2);

    // "全勾" and "全清" touch the criteria only.
    w->panel()->findChild<QPushButton*>("SpeedButton26")->click();
    EXPECT_TRUE(w->panel()->criterionBox(StatisticsText::LineRemark)->isChecked());
    EXPECT_TRUE(w->panel()->voidDateBox()->isChecked());
    w->panel()->findChild<QPushButton*>("SpeedButton27")->click();
    EXPECT_FALSE(w->panel()->billDateBox()->isChecked());
    EXPECT_FALSE(w->panel()->criterionBox(StatisticsText::Customer)->isChecked());
    // The box was checked before the run above, so finding it still checked shows that clearing
    // passed it by.
    EXPECT_TRUE(w->panel()->monthSplitBox()->isChecked());
}

TEST_F(StatisticsWindows, DetailGroupsLinesWithSubtotalsAndRegroupsOnRun)
{
    auto w = Open<DetailStatisticsWindow>();
    EXPECT_EQ(w->windowTitle(), "单据明细统计");
    EXPECT_EQ(w->messageLabel()->text(), "产品编号统计");
    // S1 has two lines in range and S2 one. By product that makes a G001 group of two lines and a
    // G002 group of one.
    ASSERT_EQ(w->rows().rowCount(), 3);
    GroupedGridModel* grouped = Grouping(*w);
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->groupCount(), 2);
    const int code = w->grid()->model()->columnOf("tablecode");
    EXPECT_EQ(w->grid()->footer()->textAt(code), "合计");
    int subtotals = 0;
    for (int r = 0; r < grouped->rowCount(); ++r)
        if (grouped->rowKind(r) == GroupedGridModel::RowKind::GroupFooter) {
            EXPECT_EQ(Cell(*w, r, "tablecode"), "小计");
            ++subtotals;
        }
    EXPECT_EQ(subtotals, 2);

    // F5 after changing the kind changes the label, not the grouping.
    ChooseKind(*w, "客户名称统计");
    w->menuAction("刷新")->trigger();
    Wait(*w);
    EXPECT_EQ(w->messageLabel()->text(), "客户名称统计");
    // View row 0 is the first group's header, and its text names the field grouped by.
    EXPECT_TRUE(Cell(*w, 0, "tablecode").contains("产品编号："));
    // "统计" regroups by customer.
    Run(*w);
    grouped = Grouping(*w);
    ASSERT_NE(grouped, nullptr);
    // Two customers give the same count as two products did, so it is the header text below that
    // proves the regrouping.
    EXPECT_EQ(grouped->groupCount(), 2);
    EXPECT_TRUE(Cell(*w, 0, "tablecode").contains("客户名称："));

    // "收拢" leaves the group rows, "展开" everything again.
    const int expanded = grouped->rowCount();
    w->menuAction("收拢")->trigger();
    // Collapsing hides the subtotals along with the lines, leaving one header for each of the two
    // groups.
    EXPECT_EQ(grouped->rowCount(), 2);
    w->menuAction("展开")->trigger();
    EXPECT_EQ(grouped->rowCount(), expanded);

    // A receipt voided today is found by its void date.
    w->panel()->voidDateBox()->setChecked(true);
    w->panel()->stateChoice()->setCurrentIndex(2);
    Run(*w);
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(w->rows().text(0, "billcode"), "S3");
}

TEST_F(StatisticsWindows, CustomerLookupFillsContactTelephoneAndAddress)
{
    auto w = Open<DetailStatisticsWindow>();
    auto* box = w->panel()->findChild<LookupBox*>("Box_Company");
    ASSERT_NE(box, nullptr);
    emit box->dropDownRequested();
    LookupFrame* frame = w->panel()->twoListLookup();
    // An idle frame alone could still be without its list, so the wait also asks for the one
    // stored company.
    ASSERT_TRUE(WaitUntil([&] { return !frame->busy() && frame->rows().rowCount() == 1; }));
    // pick() takes the current row, so that has to be set first.
    frame->list()->view()->setCurrentIndex(frame->list()->model()->index(0, 0));
    frame->pick();
    EXPECT_EQ(box->text(), "甲公司");
    EXPECT_EQ(w->panel()->textInput(StatisticsText::Linkman)->text(), "张三");
    EXPECT_EQ(w->panel()->textInput(StatisticsText::Phone)->text(), "010-1234");
    EXPECT_EQ(w->panel()->textInput(StatisticsText::Address)->text(), "朝阳路");
    w->panel()->criterionBox(StatisticsText::Customer)->setChecked(true);
    Run(*w);
    // These are S1's two lines; S3 belongs to the same customer but is voided.
    EXPECT_EQ(w->rows().rowCount(), 2);
    // Quotes and wildcards in the boxes are plain text: nothing found, no failure.
    for (StatisticsText t : {StatisticsText::BillCode, StatisticsText::Customer, StatisticsText::GoodsName}) {
        w->panel()->criterionBox(t)->setChecked(true);
        // The apostrophe would end an SQL string literal, and % and _ are wildcards in LIKE.
        w->panel()->textInput(t)->setText("'%_");
    }
    Run(*w);
    // A failed statement would show no rows either; open rows tell an empty result from a failure.
    EXPECT_TRUE(w->rows().isOpen());
    EXPECT_EQ(w->rows().rowCount(), 0);
    EXPECT_EQ(w->messageLabel()->text(), "产品编号统计");
}

TEST_F(StatisticsWindows, ExportNeedsItsAuthorityAndTakesTheChosenLinesOfAGroupedGrid)
{
    App().session.rightsClass = "普通用户";
    App().session.authorityCodes = "0101302";
    auto w = Open<DetailStatisticsWindow>();
    // With these rights the window opens and runs, but the export button answers with a message
    // naming the authority.
    w->findChild<QPushButton*>("SpeedButton2")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("【导出】")) << messages[0].toStdString();

    // Two lines chosen in the grouped grid export as those two lines.
    GroupedGridModel* grouped = Grouping(*w);
    ASSERT_NE(grouped, nullptr);
    QTableView* view = w->grid()->view();
    // View rows that hold lines. If the G001 group comes first they are 1, 2 and 5, with its
    // subtotal at 3 and the next header at 4, so the two chosen below lie in different groups.
    QVector<int> dataRows;
    for (int r = 0; r < grouped->rowCount(); ++r)
        if (grouped->rowKind(r) == GroupedGridModel::RowKind::Data)
            dataRows << r;
    ASSERT_EQ(dataRows.size(), 3);
    view->selectionModel()->select(grouped->index(dataRows[1], 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(grouped->index(dataRows[2], 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Called directly, past the button and its authority check. The view supplies the selection,
    // the plain model the columns.
    const SheetTable table = GridExportTable(view, w->grid()->model(), "单据明细统计");
    ASSERT_EQ(table.rows.size(), 2);
    QStringList codes;
    // sourceRow turns a view row into a row of the result, the only numbering w->rows()
    // understands.
    for (int r : {grouped->sourceRow(dataRows[1]), grouped->sourceRow(dataRows[2])})
        codes << w->rows().text(r, "billcode") + w->rows().text(r, "tablecode");
    const qsizetype billcode = table.captions.indexOf("单据编号");
    const qsizetype tablecode = table.captions.indexOf("产品编号");
    // indexOf gives -1 for a caption that is absent, which must not reach row.at() below.
    ASSERT_GE(billcode, 0);
    ASSERT_GE(tablecode, 0);
    QStringList exported;
    for (const auto& row : table.rows)
        exported << row.at(billcode).toString() + row.at(tablecode).toString();
    // In the order of the rows behind the grid.
    std::sort(codes.begin(), codes.end());
    // The expected strings were sorted as text, so this comparison relies on the result listing
    // S1's lines before S2's.
    EXPECT_EQ(exported, codes);
}

TEST_F(StatisticsWindows, EmptyDatabaseAndMissingLayoutColumnGiveAnEmptyGridAndAClearText)
{
    // Emptied before the window opens, so the opening run succeeds with no rows and the chart
    // gives way to its notice.
    dbs.execData("delete from ss_saledetail; delete from ss_sale;");
    auto w = Open<SummaryStatisticsWindow>();
    EXPECT_EQ(w->rows().rowCount(), 0);
    EXPECT_FALSE(w->chart()->chartView()->isVisible());
    EXPECT_TRUE(w->chart()->notice()->isVisible());
    EXPECT_TRUE(w->chart()->chart()->series().isEmpty());

    // An operator layout naming a column the statistic does not return.
    App().session.operatorId = 1;
    // The layout pairs by_name, which the summary returns, with by_cost, which it does not. It is
    // stored under staffid 1 to match the operatorId just set, and takes effect with the next run.
    dbs.execData("insert into aa_stafflvcfg(staffid,gridname,d_colcaption,s_truecolname,s_bycolname,m_colcaption,"
                 "m_colwidth,m_colno,m_showflag,d_colwidth,d_colno,d_showflag,d_colproperties,d_readonly,"
                 "d_decimalplaces,d_coldisplayformat,d_popupcontrolflag,d_footer,d_totalfooterkind,"
                 "d_totalfooterposition,d_groupfooter,d_groupfooterkind,d_groupfooterposition) values"
                 " (1,'单据统计汇总0','统计项目','by_name','','统计项目',200,1,1,200,1,1,0,1,0,'',0,0,4,0,0,4,0),"
                 " (1,'单据统计汇总0','成本','by_cost','','成本',100,2,1,100,2,1,4,1,2,'',0,0,4,0,0,4,0);");
    Run(*w);
    EXPECT_FALSE(w->busy());
    // One unknown column closes the whole result instead of showing the columns that do exist; the
    // label then names the culprit.
    EXPECT_FALSE(w->rows().isOpen());
    EXPECT_EQ(w->grid()->view()->model()->rowCount(), 0);
    EXPECT_TRUE(w->messageLabel()->text().contains("by_cost")) << w->messageLabel()->text().toStdString();
}

// Receipts another workstation stores reach the totals on show by themselves,
// and a run again that fails keeps them, saying why after the title.
TEST_F(StatisticsWindows, TheTotalsOnShowFollowReceiptsStoredElsewhere)
{
    auto w = Open<SummaryStatisticsWindow>();
    ASSERT_EQ(SummaryTotals(w->rows()), (Totals{{"G001", "5/25"}, {"G002", "1/200"}}));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Written straight to the database with no Run afterwards, so the window has to notice it by
    // itself. G001 grows by 4/20, from 5/25 to 9/45, and the footer from 225 to 245.
    dbs.execData(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,billtype) values"
                                " (5,'S5','%1','甲公司',0,0);"
                                "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt) values"
                                " (6,5,'G001','螺丝',4,5,20);")
                     .arg(today));
    ASSERT_TRUE(WaitUntil([&] { return SummaryTotals(w->rows()).at("G001") == "9/45"; }, 10000));
    EXPECT_EQ(w->grid()->footer()->textAt(w->grid()->model()->columnOf("by_totalamt")), "245.00");
    EXPECT_EQ(w->chart()->data().sets.at(0).values, QVector<double>({200, 45}));

    // With the table gone under its old name, the next run the window starts by itself must fail.
    dbs.execData("alter table ss_saledetail rename to ss_saledetail_away");
    ASSERT_TRUE(WaitUntil([&] { return w->messageLabel()->text() != "产品编号统计"; }, 10000));
    EXPECT_TRUE(w->messageLabel()->text().startsWith("产品编号统计　——　")) << w->messageLabel()->text().toStdString();
    EXPECT_EQ(SummaryTotals(w->rows()), (Totals{{"G001", "9/45"}, {"G002", "1/200"}}));
    // A failure nobody asked for stays in the label and raises no prompt.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    dbs.execData("alter table ss_saledetail_away rename to ss_saledetail");
}
