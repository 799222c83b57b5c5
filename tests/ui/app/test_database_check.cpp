#include "ui/app/database_check.h"

#include "ui/app/database_password_prompt.h"
#include "ui/app/login_dialog.h"

#include "core/admin/database_rekey.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"

#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// The start checks the data database beside the login window: a database that
// opens leaves the window to the operator; one that does not closes it, and
// the start gets the reason.
TEST(DatabaseCheck, ADatabaseThatDoesNotOpenClosesTheWindowWithItsReason)
{
    const struct {
        const char* what;
        bool damaged;
    } cases[] = {{"opens", false}, {"damaged", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabases dbs;
        if (c.damaged) {
            App().database.closeIdle();
            QFile f(DataDatabasePath(dbs.appDir()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("this is a text file, not a database\n");
        }
        QDialog window;
        bool closedByOperator = false;
        // The operator closes the window after a while, unless the check did first.
        QTimer::singleShot(3000, &window, [&] {
            closedByOperator = true;
            window.accept();
        });
        const DatabaseCheck check = CheckDatabaseBeside(window);
        const int result = window.exec();
        const Outcome opened = check.outcome();
        EXPECT_EQ(opened.isOk(), !c.damaged) << opened.message().toStdString();
        EXPECT_EQ(closedByOperator, !c.damaged);
        if (c.damaged) {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_TRUE(opened.message().startsWith(QStringLiteral("当前操作系统未安装数据库引擎！\n")));
        }
    }
}

// The outcome waits for a check still running when the window is done.
TEST(DatabaseCheck, TheOutcomeWaitsForACheckStillRunning)
{
    TestDatabases dbs;
    App().database.closeIdle(); // the check derives the key anew
    QDialog window;
    QTimer::singleShot(0, &window, &QDialog::accept);
    const DatabaseCheck check = CheckDatabaseBeside(window);
    window.exec();
    EXPECT_TRUE(check.outcome().isOk());
}

// The start-up login upgrades the database only once the check has passed: a
// database holding an object of unknown origin is closed before anything is
// written to it (older duplicate codes stay as they were), without the
// question whether to leave.
TEST(DatabaseCheck, TheLoginUpgradesNothingOfADatabaseThatFailedTheCheck)
{
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "with a foreign trigger" : "trusted");
        TestDatabases dbs;
        // An older file: no unique index yet, two goods with one code.
        dbs.execData("drop index ux_goods_tablecode;"
                     "insert into aa_goods(goodsid,tablecode,name,useflag) values (901,'DUP1','甲',0),(902,'DUP1','乙',0);");
        if (foreign)
            dbs.execData("create trigger tr_cut after insert on ss_saledetail begin select 1; end;");
        LoginDialog login(LoginDialog::StartUp);
        int questions = 0;
        login.setQuestionHook([&](const QString&) {
            ++questions;
            return true;
        });
        login.setInfoHook([](const QString&) {});
        QTimer::singleShot(5000, &login, [&] { login.done(QDialog::Accepted); });
        QObject::connect(&login, &LoginDialog::prepared, &login, [&] { login.done(QDialog::Accepted); });
        const DatabaseCheck check = CheckDatabaseBeside(login);
        login.setUpgradeGate(check.passedGate());
        const int result = login.exec();
        const Outcome opened = check.outcome();
        EXPECT_EQ(opened.isOk(), !foreign) << opened.message().toStdString();
        EXPECT_EQ(questions, 0);
        // Let the login's own task end before the databases go.
        if (!foreign) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return login.isPrepared(); }, 5000));
        }
        QTest::qWait(200);
        EXPECT_EQ(login.isPrepared(), !foreign);
        const QStringList codes = DataColumn("select tablecode from aa_goods where goodsid in (901,902) order by goodsid");
        if (foreign) {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_TRUE(opened.message().contains(QStringLiteral("tr_cut"))) << opened.message().toStdString();
            EXPECT_EQ(codes, (QStringList{"DUP1", "DUP1"}));
        } else {
            EXPECT_EQ(codes, (QStringList{"DUP1", QStringLiteral("DUP1-重复1")}));
        }
    }
}

// A start with a password the files no longer open with (changed in 系统设置,
// no keyring to say so) asks for it: the typed one is kept when it opens the
// data database, a wrong one is asked again, at most three times; Cancel ends
// the start and nothing of the chosen password changes.
TEST(DatabaseCheck, AStartWithAChangedPasswordAsksForItAndOpensWithTheTypedOne)
{
    const QString changed = QStringLiteral("改过的密码-7");
    const std::optional<QString> cancel;
    const struct {
        const char* what;
        std::vector<std::optional<QString>> answers;
        Outcome::Kind kind;
        int asked;
    } cases[] = {
        {"typed right at once", {changed}, Outcome::Kind::Ok, 1},
        {"a typing error first", {QStringLiteral("wrong"), changed}, Outcome::Kind::Ok, 2},
        {"wrong three times", {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), changed},
         Outcome::Kind::Failed, 3},
        {"cancelled", {cancel, changed}, Outcome::Kind::NothingToDo, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabases dbs;
        ASSERT_TRUE(ChangeDatabasePassword(App().database, changed, QStringLiteral("管理员")).outcome.isOk());
        // The next start takes the delivered password again.
        InitAppState(dbs.appDir());
        ASSERT_EQ(App().database.password(), DeliveredDatabasePassword());

        QDialog window;
        QTimer::singleShot(3000, &window, &QDialog::accept);
        const DatabaseCheck check = CheckDatabaseBeside(window);
        EXPECT_EQ(window.exec(), QDialog::Rejected);
        ASSERT_FALSE(check.outcome().isOk());
        ASSERT_TRUE(check.wrongPassword());

        QStringList questions;
        const Outcome opened = OpenWithAskedPassword(App().database, [&](const QString& question) {
            questions << question;
            return c.answers.at(std::size_t(questions.size() - 1));
        });
        EXPECT_EQ(opened.kind(), c.kind) << opened.message().toStdString();
        ASSERT_EQ(questions.size(), c.asked);
        EXPECT_EQ(questions[0], kDatabasePasswordQuestion);
        for (int i = 1; i < questions.size(); ++i)
            EXPECT_EQ(questions[i], kDatabasePasswordAgain);
        if (c.kind == Outcome::Kind::Ok) {
            EXPECT_EQ(App().database.password(), changed);
            EXPECT_NO_THROW(DataColumn("select count(*) from xt_accountset"));
        } else {
            EXPECT_EQ(App().database.password(), DeliveredDatabasePassword());
        }
        if (c.kind == Outcome::Kind::Failed) {
            EXPECT_EQ(opened.message(), kDatabasePasswordWrong);
        }
    }
}

// A file that is no database at all is not taken for one of another password: nothing is asked.
TEST(DatabaseCheck, ADamagedFileIsNotTakenForAnotherPassword)
{
    TestDatabases dbs;
    App().database.closeIdle();
    QFile f(DataDatabasePath(dbs.appDir()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("this is a text file, not a database\n");
    f.close();
    QDialog window;
    QTimer::singleShot(3000, &window, &QDialog::accept);
    const DatabaseCheck check = CheckDatabaseBeside(window);
    window.exec();
    EXPECT_FALSE(check.outcome().isOk());
    EXPECT_FALSE(check.wrongPassword());
}
