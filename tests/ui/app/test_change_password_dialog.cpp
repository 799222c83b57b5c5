/*
 * Tests the change password dialog against a real staff table. SetUp creates a clerk, sets a known
 * password and logs in, because the dialog works on the operator in App().session. Questions and
 * messages go through hooks into lists on the fixture, so no modal box blocks a test. A change
 * that reaches the database ends with changeFinished, whether it succeeded or not, and the tests
 * wait for that signal before they look at the stored password or try a new login.
 */
#include "ui/app/change_password_dialog.h"

#include "core/auth/login.h"
#include "core/db/connection_pool.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kClerk = QStringLiteral("李四");

class ChangePasswordDialogTest : public ::testing::Test {
protected:
    TestDatabases dbs;
    QStringList questions;
    QStringList infos;
    // Read when the question is asked, so a test may change it after attach().
    bool answer = false;

    void SetUp() override
    {
        dbs.execData("insert into aa_staff(staffid,name,useflag,loginflag,gly_flag) values (2,'李四',0,1,0)");
        // Setting a password this way needs no old one, which is passed as an empty string.
        ASSERT_TRUE(ChangePassword(kSetPassword, QString(), QStringLiteral("old-pw"), kClerk).isOk());
        // The login fills App().session; without it the dialog would have no operator to show.
        ASSERT_TRUE(CheckLogin(kClerk, QStringLiteral("old-pw"), App().session).isOk());
    }

    void attach(ChangePasswordDialog& dialog)
    {
        dialog.setQuestionHook([this](const QString& text) {
            questions << text;
            return answer;
        });
        dialog.setInfoHook([this](const QString& text) { infos << text; });
    }
    // Gives null when no field has that name, so fill() relies on the names being right.
    static QLineEdit* field(const ChangePasswordDialog& dialog, const char* name)
    {
        return dialog.findChild<QLineEdit*>(QLatin1String(name));
    }
    static void fill(const ChangePasswordDialog& dialog, const QString& oldPwd, const QString& newPwd,
                     const QString& repeat)
    {
        field(dialog, "MaskEdit1")->setText(oldPwd);
        field(dialog, "MaskEdit2")->setText(newPwd);
        field(dialog, "MaskEdit3")->setText(repeat);
    }
    // Returned as a QVariant so that a caller can tell NULL from an empty string.
    QVariant storedPassword() const
    {
        PooledConnection con = App().database.data();
        return con->scalar("select loginpwd from aa_staff where staffid=2");
    }
};

TEST_F(ChangePasswordDialogTest, ShowsTheOperatorAndLimitsThePasswords)
{
    ChangePasswordDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("更改登陆密码"));
    QComboBox* box = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), kClerk);
    EXPECT_FALSE(box->isEditable());
    for (const char* name : {"MaskEdit1", "MaskEdit2", "MaskEdit3"}) {
        ASSERT_NE(field(dialog, name), nullptr) << name;
        EXPECT_EQ(field(dialog, name)->echoMode(), QLineEdit::Password) << name;
        EXPECT_EQ(field(dialog, name)->maxLength(), 50) << name;
    }
    // The dialog is never shown here; focusWidget() still names the child that would get the keys,
    // where hasFocus() would be false.
    EXPECT_EQ(dialog.focusWidget(), field(dialog, "MaskEdit1"));
}

TEST_F(ChangePasswordDialogTest, SaveChecksTheFieldsThenChangesThePassword)
{
    ChangePasswordDialog dialog;
    attach(dialog);
    dialog.show();
    // Created before the first click so that no signal is missed; its count runs on across the
    // saves below.
    QSignalSpy finished(&dialog, &ChangePasswordDialog::changeFinished);
    QPushButton* save = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    const QString before = storedPassword().toString();

    // The two new passwords differ in the case of one letter, so the comparison has to be
    // case-sensitive.
    fill(dialog, QStringLiteral("old-pw"), QStringLiteral("new-pw"), QStringLiteral("new-pW"));
    save->click();
    EXPECT_EQ(infos, QStringList{QStringLiteral("两次新密码不一致，请重新输入！")});
    EXPECT_EQ(dialog.focusWidget(), field(dialog, "MaskEdit2"));
    // The mismatch is found within the click itself, so there is nothing to wait for.
    EXPECT_EQ(finished.count(), 0) << "nothing is saved";

    infos.clear();
    // The new passwords match, so this attempt passes the field checks and fails on the old
    // password during the change.
    fill(dialog, QStringLiteral("not-old"), QStringLiteral("new-pw"), QStringLiteral("new-pw"));
    save->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(infos, QStringList{QStringLiteral("旧密码错误！")});
    EXPECT_TRUE(dialog.isVisible());
    // The dialog must be usable again after a failure, as the next attempt runs in the same
    // window.
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(storedPassword().toString(), before);

    infos.clear();
    fill(dialog, QStringLiteral("old-pw"), QStringLiteral("new-pw"), QStringLiteral("new-pw"));
    save->click();
    // Two, because the failed attempt was counted as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
    EXPECT_EQ(infos, QStringList());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(CheckLogin(kClerk, QStringLiteral("new-pw"), App().session).isOk());
    EXPECT_EQ(CheckLogin(kClerk, QStringLiteral("old-pw"), App().session).message(), kLoginFailedMessage);
}

TEST_F(ChangePasswordDialogTest, ResetAsksFirstAndNeedsNoOldPassword)
{
    // No comes first: both rounds share one database, and yes wipes the password that the no round
    // logs in with.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        questions.clear();
        answer = yes;
        ChangePasswordDialog dialog;
        attach(dialog);
        dialog.show();
        QSignalSpy finished(&dialog, &ChangePasswordDialog::changeFinished);
        dialog.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        EXPECT_EQ(questions, QStringList{QStringLiteral("是否确定重置登陆密码为空？")});
        // After a no there is no change and hence no signal to wait for.
        if (yes) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
        }
        EXPECT_EQ(dialog.isVisible(), !yes);
        const QVariant stored = storedPassword();
        if (yes) {
            EXPECT_EQ(stored.toString(), QString());
            // toString() is empty for NULL too, so this separate check shows that an empty string
            // was stored.
            EXPECT_FALSE(stored.isNull());
            EXPECT_TRUE(CheckLogin(kClerk, QString(), App().session).isOk());
        } else {
            EXPECT_TRUE(CheckLogin(kClerk, QStringLiteral("old-pw"), App().session).isOk());
        }
    }
}

TEST_F(ChangePasswordDialogTest, EnterWalksTheFieldsToSave)
{
    ChangePasswordDialog dialog;
    attach(dialog);
    dialog.show();
    const char* order[] = {"MaskEdit1", "MaskEdit2", "MaskEdit3"};
    // Runs parallel to order: entry i is where the focus goes when Return is pressed in field i.
    QWidget* expectedNext[] = {field(dialog, "MaskEdit2"), field(dialog, "MaskEdit3"),
                               dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))};
    for (int i = 0; i < 3; ++i) {
        // In a plain QDialog, Return can press the default button, so the dialog has to turn it
        // into a focus move.
        QTest::keyClick(field(dialog, order[i]), Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), expectedNext[i]) << order[i];
    }
    EXPECT_TRUE(dialog.isVisible()) << "Enter in the fields never saves";
    EXPECT_EQ(infos, QStringList());
}

} // namespace
