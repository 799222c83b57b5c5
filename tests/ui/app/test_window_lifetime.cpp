// Windows and their background work: while a task runs nobody can close or
// start anything, a task's result reaches its window or nobody, and work that
// must finish (a save) finishes even when its window went meanwhile.
#include "core/auth/authority.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/admin/operation_log.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/common/guarded_application.h"
#include "ui/common/wait_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/goods_list.h"
#include "ui/master/master_list.h"
#include "ui/master/master_prompts.h"
#include "ui/master/master_windows.h"
#include "ui/query/bill_query_window.h"
#include "ui/query/query_windows.h"
#include "ui/receipts/receipt_frame.h"
#include "ui/receipts/receipt_with_lines_frame.h"
#include "ui/receipts/receipt_windows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSemaphore>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace {

class ProgramWindow : public MainWindow {
public:
    QStringList infos, questions;
    int shutDowns = 0;

protected:
    void showInfo(const QString& text) override { infos << text; }
    bool askQuestion(const QString& text) override
    {
        questions << text;
        return true;
    }
    bool runLogin(int, bool*) override { return true; }
    void shutDown() override { ++shutDowns; }
};

// Holds every task started while installed at its gate until released.
class HeldTasks {
public:
    // The gate is called by each task as it starts and blocks it on the semaphore. The counter is
    // atomic because tasks raise it while the test's thread reads it.
    HeldTasks()
    {
        SetTaskGate([this] {
            ++held_;
            release_.acquire();
        });
    }
    // Leaving the scope, also through a failed ASSERT, lets the held tasks run on; otherwise they
    // would block for ever.
    ~HeldTasks() { release(); }
    // Proves that a task has really started and is standing at the gate. Without this a test could
    // act before there was anything to interrupt.
    bool waitForOne() { return WaitUntil([this] { return held_.load() > 0; }, 10000); }
    void release()
    {
        // The gate goes first, so that tasks started from now on are not held; then far more
        // permits than needed wake the waiting ones. A second call does no harm.
        SetTaskGate({});
        release_.release(1000);
    }

private:
    QSemaphore release_;
    std::atomic<int> held_{0};
};

class WindowLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = "管理员";
        App().session.operatorDept = "销售部";
        // Administrator rights, so that no command is refused for lack of permission.
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.amtPoint = 2;
        App().settings.amtMinus = false;
        App().session.printAfterSave = false;
        App().settings.pageSize = 30;
        // One stored receipt with one line, 2 × 10.5 = 21, dated today and entered by the current
        // operator. The key table says that 1 is the highest key in use, so a newly saved receipt
        // gets another one.
        dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,printqty,billtype,totalamt,op_name)"
                     " values (1,'SK1','" + QDate::currentDate().toString("yyyy-MM-dd")
                     + "','北京五金',0,0,0,21,'管理员');"
                       "insert into ss_saledetail(saledetailid,saleid,name,qty,price,amt) values (1,1,'螺丝',2,10.5,21);"
                       "insert or replace into xt_tablekey(tablename,maxkey) values ('ss_sale',1),('ss_saledetail',1);");
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        // Records the question and agrees. The exit test replaces this handler to refuse.
        prompts.ask = [this](const QString& t) {
            asked << t;
            return true;
        };
        prompts.report = [this](const QString& t) { messages << t; };
        main = std::make_unique<ProgramWindow>();
        RegisterReceiptWindows(*main);
        RegisterQueryWindows(*main);
        RegisterMasterDataWindows(*main);
        RegisterOperationLog(*main);
        main->resize(1200, 800);
        main->show();
        ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    }
    void TearDown() override
    {
        // Tasks must be over before the window, the handlers and the databases go, since they may
        // use all three.
        WaitUntil([] { return !InputBlockedByTask(); });
        main.reset();
        MasterPromptHandlers() = MasterPrompts{};
    }

    // Runs the command and returns the document found under the caption, or null after a reported
    // failure. It waits twice with 50 ms of event handling in between, because loading may start a
    // further task.
    QWidget* open(const char* command, const QString& caption)
    {
        main->runCommand(command);
        QWidget* doc = main->documents()->document(caption);
        EXPECT_NE(doc, nullptr) << caption.toStdString();
        WaitUntil([] { return !InputBlockedByTask(); });
        QTest::qWait(50);
        WaitUntil([] { return !InputBlockedByTask(); });
        return doc;
    }

    // Everything a person could do to end the window, its tab or the program,
    // or to start something else.
    void tryToClose(QWidget* doc, const QString& caption)
    {
        // Nothing is checked in here; the caller looks at what is left afterwards. Escape goes to
        // the window and also to the field with the focus, since either may handle it.
        QTest::keyClick(doc, Qt::Key_Escape);
        if (QWidget* focus = doc->focusWidget())
            QTest::keyClick(focus, Qt::Key_Escape);
        // The quit button has one of two names depending on the window, so both are tried and a
        // missing one is skipped.
        if (auto* quit = doc->findChild<QAbstractButton*>("SpBtClose"))
            QTest::mouseClick(quit, Qt::LeftButton);
        if (auto* quit = doc->findChild<QAbstractButton*>("BitBtn3"))
            QTest::mouseClick(quit, Qt::LeftButton);
        QTabBar* tabs = main->documents()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                if (QWidget* closeButton = tabs->tabButton(i, QTabBar::RightSide))
                    QTest::mouseClick(closeButton, Qt::LeftButton);
        // Toolbar buttons are found by their command name. The last command would open the goods
        // list, so a start that slips through shows up in the document count.
        for (const char* command : {"B_C_Qbgb", "B_S_Close2", "B_B_GoodsList"})
            if (auto* button = main->findChild<QToolButton*>(command))
                QTest::mouseClick(button, Qt::LeftButton);
        main->close();
        // Closing may be carried out later from the event loop, so it gets time to show before the
        // caller checks.
        QTest::qWait(50);
    }

    // Reads the table itself and not a window's rows, so it can serve as the measure for what the
    // windows show.
    int receiptCount() const
    {
        RowSet rows;
        LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "ss_sale", "saleid", "saleid asc");
        return rows.rowCount();
    }

    // Declared first and so destroyed last: the databases outlast the main window, even where
    // TearDown did not get to it.
    TestDatabases dbs;
    std::unique_ptr<ProgramWindow> main;
    QStringList messages, asked;
};

// A receipt typed into the entry window, ready to save.
void TypeReceipt(NewReceiptWindow& window)
{
    auto& frame = dynamic_cast<ReceiptWithLinesFrame&>(*window.frame());
    frame.field("Box_Company")->setText("天津五金");
    frame.addLine();
    GridTableModel* model = frame.grid()->model();
    model->setData(model->index(0, model->columnOf("qty")), 3, Qt::EditRole);
    model->setData(model->index(0, model->columnOf("price")), 4, Qt::EditRole);
}

} // namespace

TEST_F(WindowLifetime, NothingClosesOrStartsWhileAWindowsTaskRuns)
{
    struct Case {
        const char* command;
        const char* caption;
        std::function<void(QWidget*)> start;   // starts the window's background work
        std::function<void(QWidget*)> outcome; // what must hold once it finished
    };
    const Case cases[] = {
        {"B_Y_NewYmx", "有明细收据开单",
         [](QWidget* doc) {
             auto& w = dynamic_cast<NewReceiptWindow&>(*doc);
             TypeReceipt(w);
             w.frame()->saveReceipt();
         },
         [this](QWidget* doc) {
             auto& w = dynamic_cast<NewReceiptWindow&>(*doc);
             EXPECT_EQ(receiptCount(), 2);
             EXPECT_TRUE(w.frame()->stateLabel()->text().contains("已保存"));
             EXPECT_EQ(w.frame()->lines().rowCount(), 0); // ready for the next receipt
         }},
        {"B_Y_BillCx", "单据查询", [](QWidget* doc) { dynamic_cast<BillQueryWindow&>(*doc).refresh(); },
         [this](QWidget* doc) {
             EXPECT_EQ(dynamic_cast<BillQueryWindow&>(*doc).receipts().rowCount(), receiptCount());
         }},
        {"B_B_CustomerList", "客户目录", [](QWidget* doc) { dynamic_cast<MasterListWindow&>(*doc).refresh(); },
         [](QWidget* doc) { EXPECT_TRUE(dynamic_cast<MasterListWindow&>(*doc).rows().isOpen()); }},
        {"B_B_GoodsList", "产品目录", [](QWidget* doc) { dynamic_cast<MasterListWindow&>(*doc).refresh(); },
         [](QWidget* doc) { EXPECT_TRUE(dynamic_cast<MasterListWindow&>(*doc).rows().isOpen()); }},
        {"B_B_StaffList", "员工目录", [](QWidget* doc) { dynamic_cast<MasterListWindow&>(*doc).refresh(); },
         [](QWidget* doc) { EXPECT_TRUE(dynamic_cast<MasterListWindow&>(*doc).rows().isOpen()); }},
        {"B_S_SysLog", "系统日志", [](QWidget* doc) { dynamic_cast<SystemLogWindow&>(*doc).refresh(); },
         [](QWidget* doc) { EXPECT_TRUE(dynamic_cast<SystemLogWindow&>(*doc).rows().isOpen()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString caption = QString::fromUtf8(c.caption);
        QPointer<QWidget> doc = open(c.command, caption);
        ASSERT_TRUE(doc);
        const int documents = main->documents()->documentCount();
        {
            HeldTasks held;
            c.start(doc);
            ASSERT_TRUE(held.waitForOne());
            EXPECT_TRUE(InputBlockedByTask());
            EXPECT_FALSE(main->isEnabled());
            tryToClose(doc, caption);
            EXPECT_TRUE(doc);
            EXPECT_EQ(main->documents()->documentCount(), documents);
            EXPECT_EQ(main->shutDowns, 0);
            EXPECT_TRUE(main->questions.isEmpty()) << main->questions.join('|').toStdString();
        }
        ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
        ASSERT_TRUE(doc);
        EXPECT_TRUE(main->isEnabled());
        EXPECT_FALSE(SharedWaitWindow()->isVisible());
        c.outcome(doc);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // Afterwards Escape closes the document with its tab.
        QTest::keyClick(doc, Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !doc; }, 3000));
        EXPECT_FALSE(main->documents()->captions().contains(caption));
        EXPECT_EQ(main->documents()->tabBar()->count(), documents - 1);
    }
}

TEST_F(WindowLifetime, EscapeAndQuitCloseTheDocumentAndTheCommandOpensAFreshOne)
{
    const struct {
        const char* command;
        const char* caption;
        const char* quitButton;
    } cases[] = {
        {"B_Y_BillCx", "单据查询", "SpBtClose"},
        {"B_S_SysLog", "系统日志", "SpBtClose"},
        {"B_B_CustomerList", "客户目录", nullptr},
        {"B_Y_NewYmx", "有明细收据开单", "BitBtn3"},
    };
    for (const auto& c : cases) {
        for (const bool byButton : {false, true}) {
            // A null name marks a window that is tested with Escape only.
            if (byButton && !c.quitButton)
                continue;
            SCOPED_TRACE(std::string(c.caption) + (byButton ? " 退出" : " Esc"));
            const QString caption = QString::fromUtf8(c.caption);
            QPointer<QWidget> doc = open(c.command, caption);
            ASSERT_TRUE(doc);
            if (byButton)
                QTest::mouseClick(doc->findChild<QAbstractButton*>(c.quitButton), Qt::LeftButton);
            else
                QTest::keyClick(doc, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !doc; }, 3000));
            EXPECT_FALSE(main->documents()->captions().contains(caption));
            // The command brings a whole new window, not an empty pane.
            QPointer<QWidget> again = open(c.command, caption);
            // A caption still registered for the deleted window would show here as a null or
            // invisible document.
            ASSERT_TRUE(again);
            EXPECT_TRUE(again->isVisible());
            // Closed again so that the next round starts without this document.
            QTest::keyClick(again, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !again; }, 3000));
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(WindowLifetime, AReceiptSaveFinishesWhenItsWindowIsDestroyedMeanwhile)
{
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        messages.clear();
        const int before = receiptCount();
        auto window = std::make_unique<NewReceiptWindow>();
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return !window->frame()->busy(); }));
        TypeReceipt(*window);
        if (failing) // the save will be refused by the database
            dbs.execData("create trigger refuse before insert on ss_sale begin select raise(abort,'refused'); end;");
        {
            HeldTasks held;
            window->frame()->saveReceipt();
            ASSERT_TRUE(held.waitForOne());
            window.reset(); // the program took the window away (not the operator: his input is held)
        }
        ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
        if (failing) {
            EXPECT_EQ(receiptCount(), before);
            EXPECT_EQ(messages, QStringList{"保存失败！"}); // still told, without the window
            dbs.execData("drop trigger refuse;");
        } else {
            EXPECT_EQ(receiptCount(), before + 1);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        }
    }
}

TEST_F(WindowLifetime, AChangedStoredReceiptIsSavedAndReportedEvenIfEscapeIsPressedMeanwhile)
{
    StoredReceiptDialog dialog(1, 0, false);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.frame()->busy(); }));
    dialog.frame()->remarkBox()->setEditText("改过");
    {
        HeldTasks held;
        dialog.frame()->saveReceipt();
        ASSERT_TRUE(held.waitForOne());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
    }
    ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    EXPECT_TRUE(dialog.saved());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
}

TEST_F(WindowLifetime, ExitAsksForUnsavedReceiptsAndStaysWhenOneIsKept)
{
    auto* doc = dynamic_cast<NewReceiptWindow*>(open("B_Y_NewYmx", "有明细收据开单"));
    ASSERT_NE(doc, nullptr);
    TypeReceipt(*doc);
    MasterPromptHandlers().ask = [this](const QString& t) {
        asked << t;
        return false; // keep the typed receipt
    };
    main->close();
    QTest::qWait(50);
    EXPECT_EQ(main->questions, QStringList{"是否确定退出系统？"});
    EXPECT_EQ(asked, QStringList{kDiscardReceiptQuestion});
    EXPECT_EQ(main->shutDowns, 0);
    EXPECT_TRUE(main->documents()->captions().contains("有明细收据开单"));
}

TEST(LastResortHandler, AnExceptionInAnEventHandlerIsLoggedAndToldAndTheProgramGoesOn)
{
    // Not part of the fixture, so it brings its own databases; the error log read below belongs to
    // App().database.
    TestDatabases dbs;
    QStringList told;
    // TellUser() gives access to the one handler shared by the whole process, so the old one is
    // kept here and put back at the end.
    const auto tellBefore = GuardedApplication::TellUser();
    GuardedApplication::TellUser() = [&](const QString& text) { told << text; };
    // Throws for the posted event only and handles every other event as usual. Nothing in the test
    // catches the exception, so the application object has to.
    class Throwing : public QObject {
    protected:
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw std::out_of_range("RowSet::setValue: no such cell");
            return QObject::event(e);
        }
    } target;
    // The event queue takes ownership of the event and deletes it, so it must be created with new.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(told, QStringList{kUnexpectedErrorText});
    const QByteArray log = ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate()));
    // The log is stored as UTF-16: two bytes for each unit, so the byte count is halved. Read as
    // UTF-8 the searches below would not match.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(log.constData()), log.size() / 2);
    // Both the error code and the exception's own text must be in the log, while the user is told
    // only the general message.
    EXPECT_TRUE(text.contains("S_10000")) << text.toStdString();
    EXPECT_TRUE(text.contains("no such cell"));
    GuardedApplication::TellUser() = tellBefore;
}

TEST_F(WindowLifetime, AMasterRecordSaveFinishesWhenItsDialogIsDestroyedMeanwhile)
{
    auto dialog = std::make_unique<GoodsDialog>(0, nullptr, 0, QString());
    dialog->start();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->busy(); }));
    dialog->field("Edit1")->setText("中途关闭的产品");
    dialog->field("Edit3")->setText("GX01");
    {
        HeldTasks held;
        dialog->saveAndClose();
        ASSERT_TRUE(held.waitForOne());
        dialog.reset(); // the row the save reads back must not belong to the dialog
    }
    ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    RowSet stored;
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_goods", "name", "goodsid asc", false, {}, 1, "tablecode='GX01'");
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.text(0, "name"), "中途关闭的产品");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
