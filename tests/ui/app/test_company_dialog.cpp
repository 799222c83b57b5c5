/*
 * Tests the company dialog, which loads the xt_userinfo row with the lowest key and saves it back,
 * or inserts one when the table is empty. OpenCompanyDialog shows the dialog, waits for the load
 * and collects its messages; Type() fills the form, save() clicks and waits, and Query() with
 * ExpectStored() reads the table independently of the dialog. The two modes differ in captions,
 * the close button and whether a successful save is announced. The last test covers the conversion
 * of the profile text between plain and rich form without any database.
 */
#include "core/db/connection_pool.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/app/company_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Borrows a connection for this one query, so a test holds none while the dialog works.
RowSet Query(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->query(sql);
}

// A company dialog on screen with its row loaded and its messages collected.
struct OpenCompanyDialog {
    // Loading may time out, so tests must assert loaded before they touch the fields.
    explicit OpenCompanyDialog(int mode)
        : dialog(mode)
    {
        // Set before show(), so that messages given while loading are collected too.
        dialog.setInfoSink([this](const QString& text) { messages << text; });
        dialog.show();
        loaded = QTest::qWaitFor([&] { return dialog.isLoaded() && dialog.isEnabled(); }, 5000);
        dialog.activateWindow();
        // Some platforms never activate the window; tests that look at keyboard focus check this
        // flag first.
        active = QTest::qWaitForWindowActive(&dialog, 2000);
    }
    QLineEdit* edit(const char* name) { return dialog.findChild<QLineEdit*>(QLatin1String(name)); }
    QTextEdit* memo() { return dialog.findChild<QTextEdit*>(QStringLiteral("Memo1")); }
    QPushButton* button(const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); }
    // Clicks "保存(&S)" and waits until the save has ended one way or the other.
    void save()
    {
        // Earlier messages stay in the list, so the end of this save is seen by growth and not by
        // content.
        const qsizetype before = messages.size();
        button("BitBtn2")->click();
        // A refusal or failure adds a message, while a silent success at start-up merely hides the
        // dialog, so either one ends the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() > before || !dialog.isVisible(); }, 5000)) << "the save never ended";
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isEnabled(); }, 5000));
    }

    CompanyDialog dialog;
    QStringList messages;
    bool loaded = false;
    bool active = false;
};

// kSample is initialised by position, so the order of these members matters.
struct Company {
    QString name, linkman, phone, fax, zip, adr, remark;
};

// The numbers of the edits do not follow the fields: the name is Edit3 and the contact Edit1.
void Type(OpenCompanyDialog& d, const Company& c)
{
    d.edit("Edit3")->setText(c.name);
    d.edit("Edit1")->setText(c.linkman);
    d.edit("Edit2")->setText(c.phone);
    d.edit("Edit4")->setText(c.fax);
    d.edit("Edit5")->setText(c.zip);
    d.edit("Edit6")->setText(c.adr);
    d.memo()->setPlainText(c.remark);
}

// Mirrors Type(): a field added to one has to be added to the other, or a lost value goes
// unnoticed.
void ExpectStored(const RowSet& rows, int row, const Company& c)
{
    EXPECT_EQ(rows.text(row, "username"), c.name);
    EXPECT_EQ(rows.text(row, "linkman"), c.linkman);
    EXPECT_EQ(rows.text(row, "phone"), c.phone);
    EXPECT_EQ(rows.text(row, "fax"), c.fax);
    EXPECT_EQ(rows.text(row, "zip"), c.zip);
    EXPECT_EQ(rows.text(row, "adr"), c.adr);
    EXPECT_EQ(rows.text(row, "remark"), c.remark);
}

// The apostrophes would break SQL that was put together without escaping, and the line break
// checks that the remark keeps its lines.
const Company kSample{QStringLiteral("临江市O'Neil商贸有限公司"), QStringLiteral("王晓'明"), QStringLiteral("0577-5550 1234"),
                      QStringLiteral("0577-5550 1235"), QStringLiteral("325000"), QStringLiteral("滨河区望川路 1 号"),
                      QStringLiteral("主营办公用品。\n第二行简介")};

} // namespace

class CompanyDialogTest : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(CompanyDialogTest, ShowsTheRowWithTheLowestKey)
{
    // The added row has key 9, so the row with key 1 must still be the one shown.
    dbs.execData("insert into xt_userinfo(userinfoid,username,linkman,phone,fax,zip,adr,remark) values "
                 "(9,'后来的公司','赵六','1','2','3','4','5')");
    dbs.execData("update xt_userinfo set linkman='张三',phone='123',remark='简介' where userinfoid=1");
    OpenCompanyDialog d(CompanyDialog::Edit);
    ASSERT_TRUE(d.loaded);
    EXPECT_EQ(d.edit("Edit3")->text(), QStringLiteral("Veltrim通用收据打印软件试用单位"));
    EXPECT_EQ(d.edit("Edit1")->text(), QStringLiteral("张三"));
    EXPECT_EQ(d.edit("Edit2")->text(), QStringLiteral("123"));
    EXPECT_EQ(d.memo()->toPlainText(), QStringLiteral("简介"));
    EXPECT_TRUE(d.messages.isEmpty());
}

TEST_F(CompanyDialogTest, RefusesAnEmptyNameAndANameNotYetFilledIn)
{
    // The fourth name is not the preset one but shares the word Veltrim with it, so the refusal
    // covers more than an exact match.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("公司名称不能为空，请重新输入！")},
        {QStringLiteral("   "), QStringLiteral("公司名称不能为空，请重新输入！")},
        {QStringLiteral("Veltrim通用收据打印软件试用单位"), QStringLiteral("请正确填写您的公司或个人信息！")},
        {QStringLiteral("临江Veltrim贸易行"), QStringLiteral("请正确填写您的公司或个人信息！")},
    };
    for (const auto& [name, message] : cases) {
        const Outcome checked = CompanyDialog::CheckCompanyName(name);
        EXPECT_EQ(checked.kind(), Outcome::Kind::Refused) << name.toStdString();
        EXPECT_EQ(checked.message(), message) << name.toStdString();
    }
    // Both modes must refuse alike; a fresh dialog for each pair keeps messages and focus from
    // mixing.
    for (int mode : {int(CompanyDialog::StartUpPrompt), int(CompanyDialog::Edit)}) {
        for (const auto& [name, message] : cases) {
            SCOPED_TRACE(name.toStdString() + " mode " + std::to_string(mode));
            OpenCompanyDialog d(mode);
            ASSERT_TRUE(d.loaded);
            d.edit("Edit1")->setText(QStringLiteral("李四"));
            d.edit("Edit3")->setText(name);
            // Moves the focus away from the name, so that finding it there later shows the refusal
            // put it back.
            d.edit("Edit1")->setFocus();
            d.save();
            EXPECT_EQ(d.messages, QStringList{message});
            EXPECT_TRUE(d.dialog.isVisible());
            EXPECT_FALSE(d.dialog.saved());
            if (d.active) {
                EXPECT_TRUE(d.edit("Edit3")->hasFocus());
            }
            const RowSet rows = Query("select username,linkman from xt_userinfo");
            ASSERT_EQ(rows.rowCount(), 1);
            EXPECT_EQ(rows.text(0, "username"), QStringLiteral("Veltrim通用收据打印软件试用单位"));
            // The contact typed above was valid, so an empty value here shows that a refused save
            // writes no part of the form.
            EXPECT_EQ(rows.text(0, "linkman"), QString());
        }
    }
}

TEST_F(CompanyDialogTest, UpdatesTheLoadedRowAndSaysSoInEditMode)
{
    // A second row shows that the update touches the loaded row alone.
    dbs.execData("insert into xt_userinfo(userinfoid,username) values (9,'后来的公司')");
    OpenCompanyDialog d(CompanyDialog::Edit);
    ASSERT_TRUE(d.loaded);
    Type(d, kSample);
    d.save();
    EXPECT_EQ(d.messages, QStringList{QStringLiteral("保存成功！")});
    EXPECT_TRUE(d.dialog.saved());
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);

    const RowSet rows = Query("select * from xt_userinfo order by userinfoid");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.integer(0, "userinfoid"), 1);
    ExpectStored(rows, 0, kSample);
    EXPECT_EQ(rows.text(1, "username"), QStringLiteral("后来的公司"));
}

TEST_F(CompanyDialogTest, FirstSaveIntoAnEmptyTableInsertsTheRowSilentlyAtStartUp)
{
    dbs.execData("delete from xt_userinfo");
    // xt_tablekey holds the last key given out. Deleting the row does not lower it, so with a
    // maxkey of 1 the new row gets 2.
    const int lastKey = Query("select maxkey from xt_tablekey where tablename='xt_userinfo'").integer(0, "maxkey");
    OpenCompanyDialog d(CompanyDialog::StartUpPrompt);
    // An empty table still counts as loaded; it gives blank fields, not an error.
    ASSERT_TRUE(d.loaded);
    for (const char* name : {"Edit3", "Edit1", "Edit2", "Edit4", "Edit5", "Edit6"})
        EXPECT_EQ(d.edit(name)->text(), QString()) << name;
    Type(d, kSample);
    d.save();
    // Here the closed dialog is the sole sign of success, unlike Edit mode, which reports it.
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(u'|').toStdString();
    EXPECT_TRUE(d.dialog.saved());
    EXPECT_FALSE(d.dialog.isVisible());

    const RowSet rows = Query("select * from xt_userinfo");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.integer(0, "userinfoid"), lastKey + 1);
    ExpectStored(rows, 0, kSample);
}

TEST_F(CompanyDialogTest, ARowDeletedMeanwhileIsReportedAndTheDialogStays)
{
    OpenCompanyDialog d(CompanyDialog::Edit);
    ASSERT_TRUE(d.loaded);
    // Deleted after loading, so the dialog still holds the key of a row that is gone.
    dbs.execData("delete from xt_userinfo");
    Type(d, kSample);
    d.save();
    EXPECT_EQ(d.messages, QStringList{QStringLiteral("保存失败！该资料不存在！")});
    EXPECT_FALSE(d.dialog.saved());
    EXPECT_TRUE(d.dialog.isVisible());
    // The save must not turn into an insert when its row is missing.
    EXPECT_EQ(Query("select count(*) as n from xt_userinfo").integer(0, "n"), 0);
}

TEST_F(CompanyDialogTest, ModesDifferInCaptionAndCloseButton)
{
    struct Case {
        int mode;
        QString caption, closeText;
        bool closeBox;
    };
    const Case cases[] = {
        {CompanyDialog::StartUpPrompt, QStringLiteral("请填写您的公司或个人信息"), QStringLiteral("下次再说(&C)"), false},
        {CompanyDialog::Edit, QStringLiteral("公司信息"), QStringLiteral("退出(&C)"), true},
    };
    for (const Case& c : cases) {
        OpenCompanyDialog d(c.mode);
        ASSERT_TRUE(d.loaded);
        EXPECT_EQ(d.dialog.windowTitle(), c.caption);
        EXPECT_EQ(d.button("BitBtn2")->text(), QStringLiteral("保存(&S)"));
        EXPECT_EQ(d.button("BitBtn1")->text(), c.closeText);
        // The start-up prompt has no close box in its title bar, so the flag has to be absent
        // there.
        EXPECT_EQ(bool(d.dialog.windowFlags() & Qt::WindowCloseButtonHint), c.closeBox);

        // This name would pass the name check, so it stays out of the table because of the close
        // button and not a refusal.
        d.edit("Edit3")->setText(QStringLiteral("改过但不保存"));
        d.button("BitBtn1")->click();
        EXPECT_FALSE(d.dialog.isVisible());
        EXPECT_FALSE(d.dialog.saved());
        EXPECT_TRUE(d.messages.isEmpty());
        EXPECT_EQ(Query("select username from xt_userinfo").text(0, "username"),
                  QStringLiteral("Veltrim通用收据打印软件试用单位"));
    }
}

TEST_F(CompanyDialogTest, EnterMovesThroughTheFieldsWithoutSaving)
{
    OpenCompanyDialog d(CompanyDialog::Edit);
    ASSERT_TRUE(d.loaded);
    // hasFocus() needs an active window, so without one the test is skipped instead of failing.
    if (!d.active)
        GTEST_SKIP() << "the platform gives the dialog no keyboard focus";
    // A valid name, so that an accidental save would succeed and show up in the table below.
    d.edit("Edit3")->setText(QStringLiteral("临江商行"));
    const QList<QWidget*> order = {d.edit("Edit3"), d.edit("Edit1"), d.edit("Edit2"), d.edit("Edit4"),
                                   d.edit("Edit5"), d.edit("Edit6"), d.memo()};
    order.first()->setFocus();
    // Stops before the last widget: with seven in the list, Return is pressed in the six edits and
    // not in the memo.
    for (int i = 0; i + 1 < order.size(); ++i) {
        ASSERT_TRUE(order[i]->hasFocus()) << i;
        QTest::keyClick(order[i], Qt::Key_Return);
        EXPECT_TRUE(order[i + 1]->hasFocus()) << i;
    }
    EXPECT_TRUE(d.messages.isEmpty());
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_EQ(Query("select username from xt_userinfo").text(0, "username"),
              QStringLiteral("Veltrim通用收据打印软件试用单位"));

    // Escape closes the dialog and drops the changed name without asking.
    QTest::keyClick(&d.dialog, Qt::Key_Escape);
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_FALSE(d.dialog.saved());
}

TEST(CompanyProfile, PlainTextStaysPlainAndFormattingSurvivesTheRoundTrip)
{
    QTextEdit plain;
    plain.setPlainText(QStringLiteral("主营办公用品\n欢迎来电"));
    // Unformatted text must come back as typed, with no markup around it.
    EXPECT_EQ(CompanyDialog::ProfileText(&plain), QStringLiteral("主营办公用品\n欢迎来电"));

    QTextEdit formatted;
    formatted.setHtml(QStringLiteral("<p>主营<b>办公用品</b></p>"));
    const QString stored = CompanyDialog::ProfileText(&formatted);
    // Formatting is kept by storing markup, which SetProfileText() has to recognise when it loads
    // the text again.
    EXPECT_TRUE(Qt::mightBeRichText(stored));

    QTextEdit reloaded;
    CompanyDialog::SetProfileText(&reloaded, stored);
    EXPECT_EQ(reloaded.toPlainText(), QStringLiteral("主营办公用品"));
    QTextCursor cursor(reloaded.document());
    // charFormat() describes the character before the cursor: position 4 is "公", the fourth
    // character, and position 1 is "主", outside the bold part.
    cursor.setPosition(4); // inside "办公用品"
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(1);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}
