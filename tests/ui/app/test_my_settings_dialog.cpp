/*
 * Drives the settings dialog through its own widgets and checks that what it saves reaches both
 * the operator's row in aa_staff and the running session. The fixture puts the same starting
 * values into both places, then a test opens the dialog, edits fields and saves or leaves. Saving
 * ends asynchronously, so the helper waits for either a message or the dialog closing before
 * results are read. Checks that need keyboard focus depend on the window having become active.
 */
#include "core/db/connection_pool.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/app/my_settings_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The name goes into the SQL text as it stands, so the caller must double a single quote: the
// operator O'Neil is looked up as "O''Neil".
RowSet Staff(const QString& name)
{
    PooledConnection con = App().database.data();
    return con->query("select idlemin,printpreview,defaultprint from aa_staff where name='" + name + "'");
}

// Shows the dialog and collects its messages. The sink captures this, so an instance must stay
// where it was built.
struct OpenSettingsDialog {
    OpenSettingsDialog()
    {
        dialog.setInfoSink([this](const QString& text) { messages << text; });
        dialog.show();
        dialog.activateWindow();
        // Stays false where the platform never activates the window. Tests then skip or leave out
        // their focus checks instead of failing.
        active = QTest::qWaitForWindowActive(&dialog, 2000);
    }
    QLineEdit* minutes() { return dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    QCheckBox* check(const char* name) { return dialog.findChild<QCheckBox*>(QLatin1String(name)); }
    QPushButton* button(const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); }
    // Waits until a save started by the caller has ended one way or the other.
    void waitForSave(qsizetype messagesBefore)
    {
        // A successful save closes the dialog and a failed one sends a message, so either ends the
        // wait. The count must come from before the save began.
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() > messagesBefore || !dialog.isVisible(); }, 5000)) << "the save never ended";
        // A disabled widget cannot hold keyboard focus, so the dialog must be enabled again before
        // a caller checks where the focus is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isEnabled(); }, 5000));
    }
    void save()
    {
        // Taken before the click so that a message sent during the click itself already counts as
        // new.
        const qsizetype before = messages.size();
        button("BitBtn1")->click();
        waitForSave(before);
    }

    MySettingsDialog dialog;
    QStringList messages;
    bool active = false;
};

} // namespace

class MySettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The row gets the same values as the session below (7, 1, 0), so any later difference in
        // either place comes from the dialog.
        dbs.execData("update aa_staff set idlemin=7,printpreview=1,defaultprint=0 where name='管理员'");
        App().session.operatorName = QStringLiteral("管理员");
        App().session.idleMinutes = 7;
        App().session.printPreview = true;
        App().session.printAfterSave = false;
    }
    TestDatabases dbs;
};

TEST(MySettingsMinutes, AnythingButAWholeNumberNotBelowZeroBecomesZero)
{
    // Covers a sign, letters, nothing at all, a fraction, a trailing character and 99999999999,
    // which does not fit a 32-bit int. Zero itself is a valid entry and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"-5", "0"}, {"abc", "0"}, {"", "0"}, {"1.5", "0"}, {"5分", "0"}, {"99999999999", "0"},
        {"0", "0"}, {"10", "10"}, {"120", "120"}};
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(MySettingsDialog::CheckedMinutesText(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;
}

TEST_F(MySettings, ShowsTheOperatorsPreferences)
{
    OpenSettingsDialog d;
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("我的设置"));
    EXPECT_EQ(d.minutes()->text(), QStringLiteral("7"));
    EXPECT_TRUE(d.check("CheckBox1")->isChecked());
    EXPECT_FALSE(d.check("CheckBox2")->isChecked());
    EXPECT_EQ(d.button("BitBtn1")->text(), QStringLiteral("保存(&S)"));
    EXPECT_EQ(d.button("BitBtn2")->text(), QStringLiteral("退出(&C)"));
    if (d.active) {
        EXPECT_TRUE(d.minutes()->hasFocus());
        // The selection may still be there when focus arrives, so its removal is waited for.
        // Cursor position 1 is then just behind the single digit of "7".
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.minutes()->hasSelectedText(); }, 1000));
        EXPECT_EQ(d.minutes()->cursorPosition(), 1);
    }
}

TEST_F(MySettings, LeavingTheMinutesFieldReplacesBadInput)
{
    OpenSettingsDialog d;
    if (!d.active)
        GTEST_SKIP() << "the platform gives the dialog no keyboard focus";
    for (const auto& [typed, kept] : {std::pair{"-5", "0"}, {"abc", "0"}, {"12", "12"}}) {
        d.minutes()->setFocus();
        d.minutes()->setText(QString::fromUtf8(typed));
        // Taking the focus away is what triggers the correction, as setText alone does not finish
        // editing. The result is read at once, without a wait.
        d.check("CheckBox1")->setFocus();
        EXPECT_EQ(d.minutes()->text(), QString::fromUtf8(kept)) << typed;
    }
}

TEST_F(MySettings, SavingStoresThePreferencesAndAppliesThemAtOnce)
{
    struct Case {
        const char* typed;
        bool preview, printAfterSave;
        int minutes;
    };
    // The cases share one database and session without a reset, so each starts from what the
    // previous one saved. The first changes all three fixture values: 7 to 0, preview off,
    // printing on.
    const Case cases[] = {{"-5", false, true, 0}, {"abc", true, true, 0}, {"10", false, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenSettingsDialog d;
        d.minutes()->setText(QString::fromUtf8(c.typed));
        d.check("CheckBox1")->setChecked(c.preview);
        d.check("CheckBox2")->setChecked(c.printAfterSave);
        d.save();
        EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(u'|').toStdString();
        EXPECT_FALSE(d.dialog.isVisible());
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);

        const RowSet row = Staff(QStringLiteral("管理员"));
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.integer(0, "idlemin"), c.minutes);
        EXPECT_EQ(row.integer(0, "printpreview"), c.preview ? 1 : 0);
        EXPECT_EQ(row.integer(0, "defaultprint"), c.printAfterSave ? 1 : 0);
        EXPECT_EQ(App().session.idleMinutes, c.minutes);
        EXPECT_EQ(App().session.printPreview, c.preview);
        EXPECT_EQ(App().session.printAfterSave, c.printAfterSave);

        // A second dialog shows that the saved values are also the ones displayed next time, with
        // "-5" coming back as "0".
        OpenSettingsDialog reopened;
        EXPECT_EQ(reopened.minutes()->text(), QString::number(c.minutes));
        EXPECT_EQ(reopened.check("CheckBox1")->isChecked(), c.preview);
        EXPECT_EQ(reopened.check("CheckBox2")->isChecked(), c.printAfterSave);
    }
}

TEST_F(MySettings, EnterInTheMinutesFieldSaves)
{
    OpenSettingsDialog d;
    if (!d.active)
        GTEST_SKIP() << "the platform gives the dialog no keyboard focus";
    d.minutes()->setFocus();
    d.minutes()->setText(QStringLiteral("15"));
    const qsizetype before = d.messages.size();
    // Goes to the field and not to the save button, so save() cannot be used and the message count
    // is taken by hand.
    QTest::keyPress(d.minutes(), Qt::Key_Return);
    d.waitForSave(before);
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(Staff(QStringLiteral("管理员")).integer(0, "idlemin"), 15);
    EXPECT_EQ(App().session.idleMinutes, 15);
}

TEST_F(MySettings, OnlyTheLoggedInOperatorsRowChanges)
{
    // The doubled quote stores the name O'Neil, while the session below holds it with one quote.
    // Saving therefore has to cope with a quote in the name.
    dbs.execData("insert into aa_staff(staffid,name,idlemin,printpreview,defaultprint) values (2,'O''Neil',3,0,0)");
    App().session.operatorName = QStringLiteral("O'Neil");
    App().session.idleMinutes = 3;
    OpenSettingsDialog d;
    d.minutes()->setText(QStringLiteral("20"));
    d.check("CheckBox2")->setChecked(true);
    d.save();
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(u'|').toStdString();
    EXPECT_EQ(Staff(QStringLiteral("O''Neil")).integer(0, "idlemin"), 20);
    EXPECT_EQ(Staff(QStringLiteral("O''Neil")).integer(0, "defaultprint"), 1);
    EXPECT_EQ(Staff(QStringLiteral("管理员")).integer(0, "idlemin"), 7);
    EXPECT_EQ(Staff(QStringLiteral("管理员")).integer(0, "defaultprint"), 0);
}

TEST_F(MySettings, AMissingOperatorRowIsReportedAndNothingChanges)
{
    // No row has this name, so the update finds nothing to change. The dialog must then stay open
    // and leave the session at 7 minutes with preview on, despite the edits.
    App().session.operatorName = QStringLiteral("已删除的员工");
    OpenSettingsDialog d;
    d.minutes()->setText(QStringLiteral("30"));
    d.check("CheckBox1")->setChecked(false);
    d.save();
    EXPECT_EQ(d.messages, QStringList{QStringLiteral("保存失败！该资料不存在！")});
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_EQ(App().session.idleMinutes, 7);
    EXPECT_TRUE(App().session.printPreview);
    EXPECT_EQ(Staff(QStringLiteral("管理员")).integer(0, "idlemin"), 7);
    if (d.active) {
        EXPECT_TRUE(d.minutes()->hasFocus());
    }
}

TEST_F(MySettings, ExitAndEscapeCloseWithoutSaving)
{
    // Both ways out are tried with an unsaved 45 in the field. Closing is expected to be
    // immediate, so nothing is waited for before the checks.
    for (bool escape : {false, true}) {
        OpenSettingsDialog d;
        d.minutes()->setText(QStringLiteral("45"));
        if (escape)
            QTest::keyClick(&d.dialog, Qt::Key_Escape);
        else
            d.button("BitBtn2")->click();
        EXPECT_FALSE(d.dialog.isVisible()) << escape;
        EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
        EXPECT_EQ(Staff(QStringLiteral("管理员")).integer(0, "idlemin"), 7);
        EXPECT_EQ(App().session.idleMinutes, 7);
    }
}
