/*
 * Runs the login dialog against test databases and checks what it leaves in the session, in the
 * database and in the remembered login. A test builds a dialog, attaches Prompts in place of the
 * message boxes, waits in showPrepared until the dialog is ready, fills the widgets it finds by
 * object name and presses the button through pressLogin. The dialog's work ends through the event
 * loop, so both helpers run that loop until their condition holds or ten seconds pass. The session
 * in App() is global and shared by the dialogs of a test, so tests set it before they build one.
 */
#include "ui/app/login_dialog.h"

#include "core/auth/login.h"
#include "core/auth/workstation_token.h"
#include "core/db/connection_pool.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/common/desktop_compositing.h"
#include "ui/common/wait_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/common/ui_texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// SetUp does not add this operator: the test databases must bring him along, since the picker has
// to offer him.
const QString kAdmin = QStringLiteral("管理员");
const QString kClerk = QStringLiteral("李四");
const QString kClerkPassword = QStringLiteral("clerk-pw");

// Records the question and information boxes instead of showing them.
struct Prompts {
    // Kept in the order of the calls. Tests compare the whole list, so a box too many fails just
    // like a missing one.
    QStringList questions;
    QStringList infos;
    // Read at the moment of the question, so it may still be changed after attach(). Unless a test
    // sets it, a question is declined.
    bool answer = false;

    // The hooks hold a pointer to this object, so it must stay in place while the dialog may still
    // ask or tell something.
    void attach(LoginDialog& dialog)
    {
        dialog.setQuestionHook([this](const QString& text) {
            questions << text;
            return answer;
        });
        dialog.setInfoHook([this](const QString& text) { infos << text; });
    }
};

// Points the user's configuration home at a folder of the test: a workstation of its own.
class Workstation {
public:
    // The old value is read in the initialiser list, before use() overwrites it. The folder exists
    // by then too, as members are built before the body runs.
    Workstation()
        : saved_(qgetenv("XDG_CONFIG_HOME"))
    {
        use();
    }
    // A null value means the variable was not set at all; it is then removed again, not left
    // behind as an empty one. Nested objects unwind in turn: the inner one puts back the folder of
    // the outer one.
    ~Workstation()
    {
        if (saved_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_);
    }
    // A copy would restore the variable a second time, at a moment nobody expects.
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;
    // Makes this the workstation the program runs on.
    void use() const { qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path())); }

private:
    QByteArray saved_;
    QTemporaryDir home_;
};

// The databases and the workstation are members, so both are in place before SetUp runs, and each
// test starts with fresh ones.
class LoginDialogTest : public ::testing::Test {
protected:
    TestDatabases dbs;
    Workstation workstation;

    void SetUp() override
    {
        // Staff 2 may log in: useflag 0 and loginflag 1. Staff 3 has useflag 1 and staff 4 has
        // loginflag 0, so each of them fails on just one of the two flags and both must be
        // refused.
        dbs.execData("insert into aa_staff(staffid,name,useflag,loginflag,gly_flag) values (2,'李四',0,1,0),"
                     "(3,'停用者',1,1,0),(4,'非操作员',0,0,0)");
        // The row inserted above has no password yet, hence the empty old one.
        ASSERT_TRUE(ChangePassword(kSetPassword, QString(), kClerkPassword, kClerk).isOk());
        // The session outlives a test. The refused logins expect the name to be still empty
        // afterwards, so it has to start empty.
        App().session.operatorName.clear();
    }

    // Finds a widget by type and object name; the right name on another type does not match.
    // ASSERT macros cannot stand in a function that returns a value, so a missing widget is
    // reported by EXPECT and null is returned.
    template <typename T>
    static T* child(const LoginDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Looks at direct children only, so a wait window deeper in the dialog does not count. Null
    // means there is none, which is how a test sees that the window is gone.
    static WaitWindow* ownWait(const LoginDialog& dialog)
    {
        return dialog.findChild<WaitWindow*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Shows the dialog and waits until it is ready for the operator.
    static void showPrepared(LoginDialog& dialog)
    {
        dialog.show();
        // A timeout leaves only this helper; the failure is recorded, but the calling test goes
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isPrepared(); }, 10000));
    }
    // Presses "登陆(&O)" and waits until the dialog closed or said something.
    static void pressLogin(LoginDialog& dialog, const Prompts& prompts)
    {
        // Counted before the click, because a refusal may already be told while click() runs;
        // counted later, the wait would be for a second message. Older messages may stay in the
        // list, as only growth counts.
        const qsizetype before = prompts.infos.size();
        child<QPushButton>(dialog, "BitBtn1")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible() || prompts.infos.size() > before; }, 10000));
    }
    // Reads the stored value itself, so it shows what was really written and not what the dialog
    // believes.
    QString revision() const
    {
        PooledConnection con = App().database.data();
        return con->scalar("select cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'").toString();
    }
};

TEST_F(LoginDialogTest, OnlyStartUpUpgradesTheDatabaseBehindItsOwnWaitWindow)
{
    struct Case {
        LoginDialog::Mode mode;
        QString firstWaitText;
        QString revisionAfter;
    };
    const Case cases[] = {
        {LoginDialog::StartUp, QStringLiteral("正在升级数据，请稍候......"), QStringLiteral("2")},
        {LoginDialog::ChangeOperator, kLoadingText, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Put back for each case: the start-up case leaves '2' behind, and the change of operator,
        // which must not upgrade, would then find '2' where '1' is expected.
        dbs.execData("update xt_accountset set cfgvalues='1' where typeflag=1 and cfgkey='dbver'");
        LoginDialog dialog(c.mode);
        dialog.show();
        // Looked up right after show(), before the test runs the event loop again; later the text
        // may have moved on or the window be gone.
        WaitWindow* wait = ownWait(dialog);
        ASSERT_NE(wait, nullptr) << "the dialog works behind a wait window of its own";
        EXPECT_EQ(wait->contentText(), c.firstWaitText);
        // While the work runs the operator can neither type nor press anything in the dialog.
        EXPECT_FALSE(dialog.isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isPrepared(); }, 10000));
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_EQ(ownWait(dialog), nullptr) << "the own wait window is freed when hidden";
        EXPECT_EQ(revision(), c.revisionAfter);
        // The operator picker (Down in the box) offers everyone who may log in, and no "新增".
        LookupBox* box = child<LookupBox>(dialog, "Box_LoginUser");
        QTest::keyClick(box, Qt::Key_Down);
        auto* lookup = dialog.findChild<RecordLookupFrame*>();
        ASSERT_NE(lookup, nullptr);
        EXPECT_TRUE(lookup->panel()->isVisible());
        // The rows arrive after the panel is shown; read earlier, the list could still be empty.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lookup->busy(); }, 10000));
        QStringList names;
        for (int r = 0; r < lookup->rows().rowCount(); ++r)
            names << lookup->rows().text(r, "name");
        EXPECT_TRUE(names.contains(kAdmin) && names.contains(kClerk)) << names.join(',').toStdString();
        EXPECT_FALSE(names.contains(QStringLiteral("非操作员")));
        // isVisibleTo() asks whether the button itself is hidden, whatever the state of the
        // windows around it.
        EXPECT_FALSE(lookup->button("SpBtAdd")->isVisibleTo(lookup));
        // The names were collected row by row, so the position of a name in the list is also its
        // row in the model.
        lookup->list()->view()->setCurrentIndex(lookup->list()->model()->index(int(names.indexOf(kClerk)), 0));
        // Takes the current row: its name goes into the box and the panel closes.
        lookup->pick();
        EXPECT_EQ(box->text(), kClerk);
        EXPECT_FALSE(lookup->panel()->isVisible());
    }
}

TEST_F(LoginDialogTest, LoginInEveryModeFillsTheOperatorAndCloses)
{
    for (const auto mode : {LoginDialog::StartUp, LoginDialog::ChangeOperator,
                            LoginDialog::Unlock}) {
        SCOPED_TRACE(mode);
        App().session.operatorName = kClerk; // the locked operator in unlock mode
        // Set on purpose: the constructor has to clear it, or the check after the login would pass
        // on the old value.
        App().session.loggedIn = true;
        LoginDialog dialog(mode);
        EXPECT_FALSE(App().session.loggedIn) << "a new dialog starts without a login";
        Prompts prompts;
        prompts.attach(dialog);
        showPrepared(dialog);
        // In unlock mode the box is disabled and already holds this name. Setting it from code
        // works all the same, so one sequence serves the three modes.
        child<LookupBox>(dialog, "Box_LoginUser")->setText(kClerk);
        QTest::keyClicks(child<QLineEdit>(dialog, "MaskEdit1"), kClerkPassword);
        pressLogin(dialog, prompts);
        EXPECT_EQ(prompts.infos, QStringList());
        EXPECT_TRUE(App().session.loggedIn);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(App().session.operatorName, kClerk);
        // The staffid that SetUp gave this operator.
        EXPECT_EQ(App().session.operatorId, 2);
        EXPECT_FALSE(dialog.exitRequested());
    }
}

TEST_F(LoginDialogTest, RefusedLoginsKeepTheDialogOpenWithTheirMessage)
{
    struct Case {
        QString name;
        QString password;
        QString message;
    };
    // An empty or blank name has a message of its own. The other cases share one text that does
    // not tell whether name, password or flag was the reason. The last name, pasted into a quoted
    // SQL condition, would make it true for every row ('1'='1'); it has to be taken as a plain
    // name that nobody has.
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("操作员不能为空，请重新选择！")},
        {QStringLiteral("   "), QString(), QStringLiteral("操作员不能为空，请重新选择！")},
        {kClerk, QStringLiteral("wrong"), QStringLiteral("操作员或密码有误，请重新输入！")},
        {QStringLiteral("停用者"), QString(), QStringLiteral("操作员或密码有误，请重新输入！")},
        {QStringLiteral("非操作员"), QString(), QStringLiteral("操作员或密码有误，请重新输入！")},
        {QStringLiteral("x' or '1'='1"), QString(), QStringLiteral("操作员或密码有误，请重新输入！")},
    };
    // One dialog serves all the cases, so each refusal also proves that the dialog can still be
    // used for the next try.
    LoginDialog dialog(LoginDialog::ChangeOperator);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Emptied for each case, because the check below compares the complete list with a single
        // message.
        prompts.infos.clear();
        child<LookupBox>(dialog, "Box_LoginUser")->setText(c.name);
        child<QLineEdit>(dialog, "MaskEdit1")->setText(c.password);
        pressLogin(dialog, prompts);
        EXPECT_EQ(prompts.infos, QStringList{c.message});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_FALSE(App().session.loggedIn);
        EXPECT_EQ(App().session.operatorName, QString());
    }
}

TEST_F(LoginDialogTest, CancelAsksTheQuestionOfItsMode)
{
    struct Case {
        LoginDialog::Mode mode;
        bool answer;
        QString question;
        bool closes;
        bool exits;
    };
    const QString quit = QStringLiteral("是否确定退出系统？");
    // Yes closes the dialog in each mode, but asks for the program's end only at start-up and in
    // unlock mode; after a change of operator the program goes on. No leaves the dialog open.
    const Case cases[] = {
        {LoginDialog::StartUp, true, quit, true, true},
        {LoginDialog::StartUp, false, quit, false, false},
        {LoginDialog::ChangeOperator, true, QStringLiteral("是否确定取消更换操作员？"), true, false},
        {LoginDialog::ChangeOperator, false, QStringLiteral("是否确定取消更换操作员？"), false, false},
        {LoginDialog::Unlock, true, quit, true, true},
        {LoginDialog::Unlock, false, quit, false, false},
    };
    for (const Case& c : cases) {
        // A plain QDialog closes on Escape without asking, so the key is tried as well as the
        // button: both have to lead to the same question.
        for (const bool byEscape : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " answer " << c.answer << " escape " << byEscape);
            // Built anew for each run, since a yes closes it: six cases, two ways each, make
            // twelve dialogs.
            LoginDialog dialog(c.mode);
            Prompts prompts;
            prompts.answer = c.answer;
            prompts.attach(dialog);
            showPrepared(dialog);
            if (byEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                child<QPushButton>(dialog, "BitBtn2")->click();
            EXPECT_EQ(prompts.questions, QStringList{c.question});
            EXPECT_EQ(!dialog.isVisible(), c.closes);
            EXPECT_EQ(dialog.exitRequested(), c.exits);
            EXPECT_FALSE(App().session.loggedIn);
        }
    }
}

TEST_F(LoginDialogTest, UnlockKeepsTheLockedOperator)
{
    // Has to be set before the dialog is built and shown, as the box takes the locked operator
    // from the session.
    App().session.operatorName = kClerk;
    LoginDialog dialog(LoginDialog::Unlock);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    LookupBox* box = child<LookupBox>(dialog, "Box_LoginUser");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("离开锁定"));
    EXPECT_EQ(box->text(), kClerk);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox1")->isEnabled());
    // focusWidget() names the child that has the focus within the dialog, even if the window is
    // not the active one.
    EXPECT_EQ(dialog.focusWidget(), child<QLineEdit>(dialog, "MaskEdit1"));

    child<QLineEdit>(dialog, "MaskEdit1")->setText(QStringLiteral("wrong"));
    pressLogin(dialog, prompts);
    EXPECT_EQ(prompts.infos, QStringList{kLoginFailedMessage});
    child<QLineEdit>(dialog, "MaskEdit1")->setText(kClerkPassword);
    // The first refusal is still in the list; pressLogin waits for a change from that count, so
    // the old message does not end the wait.
    pressLogin(dialog, prompts);
    EXPECT_TRUE(App().session.loggedIn);
}

TEST_F(LoginDialogTest, RememberedLoginFillsTheBoxWithoutThePassword)
{
    ASSERT_TRUE(RememberLogin(kClerk, UserConfigFolder()).isOk());
    // Kept now, because the login below replaces it.
    const QString token = ReadRememberedLogin(UserConfigFolder()).token;

    LoginDialog dialog(LoginDialog::StartUp);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    QLineEdit* password = child<QLineEdit>(dialog, "MaskEdit1");
    EXPECT_EQ(child<LookupBox>(dialog, "Box_LoginUser")->text(), kClerk);
    EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBox1")->isChecked());
    // The box must hold some text, but neither the token nor the password, so nothing usable can
    // be read from it.
    EXPECT_FALSE(password->text().isEmpty());
    EXPECT_FALSE(password->text().contains(token));
    EXPECT_NE(password->text(), kClerkPassword);

    // Pressed without typing anything: the token has to carry this login.
    pressLogin(dialog, prompts);
    EXPECT_TRUE(App().session.loggedIn);
    EXPECT_EQ(App().session.operatorName, kClerk);
    const RememberedLogin after = ReadRememberedLogin(UserConfigFolder());
    EXPECT_EQ(after.name, kClerk);
    EXPECT_NE(after.token, token) << "every remembered login gets a new token";
}

TEST_F(LoginDialogTest, WhatTheNextLoginDoesWithTheRememberedLogin)
{
    struct Case {
        const char* what;
        LoginDialog::Mode mode;
        bool ticked;
        QString rememberedAfter;
    };
    // Each case starts with the administrator remembered and logs in as the clerk, so the outcomes
    // can be told apart: the clerk means replaced, an empty name means forgotten, the
    // administrator means left alone.
    const Case cases[] = {
        {"start-up, ticked", LoginDialog::StartUp, true, kClerk},
        {"start-up, unticked", LoginDialog::StartUp, false, QString()},
        {"change of operator, unticked", LoginDialog::ChangeOperator, false, QString()},
        {"unlock leaves it alone", LoginDialog::Unlock, false, kAdmin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RememberLogin(kAdmin, UserConfigFolder()).isOk());
        // Only the unlock case needs this, since its box is filled from the session and not by the
        // test.
        App().session.operatorName = kClerk;
        LoginDialog dialog(c.mode);
        Prompts prompts;
        prompts.attach(dialog);
        showPrepared(dialog);
        if (c.mode != LoginDialog::Unlock)
            child<LookupBox>(dialog, "Box_LoginUser")->setText(kClerk);
        // Set from code, which also works in unlock mode, where the box is disabled. The untick
        // there must have no effect on the remembered login.
        child<QCheckBox>(dialog, "CheckBox1")->setChecked(c.ticked);
        QLineEdit* password = child<QLineEdit>(dialog, "MaskEdit1");
        EXPECT_TRUE(password->text().isEmpty()) << "changing the name drops the remembered stand-in";
        QTest::keyClicks(password, kClerkPassword);
        pressLogin(dialog, prompts);
        ASSERT_TRUE(App().session.loggedIn);
        EXPECT_EQ(ReadRememberedLogin(UserConfigFolder()).name, c.rememberedAfter);
    }
}

TEST_F(LoginDialogTest, TypingOverARememberedLoginUsesTheTypedPassword)
{
    ASSERT_TRUE(RememberLogin(kClerk, UserConfigFolder()).isOk());
    LoginDialog dialog(LoginDialog::StartUp);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    QLineEdit* password = child<QLineEdit>(dialog, "MaskEdit1");
    // Typed key by key, as the operator would. The first key has to replace the text already in
    // the box; added to it, the comparison below would fail.
    QTest::keyClicks(password, QStringLiteral("wrong"));
    EXPECT_EQ(password->text(), QStringLiteral("wrong"));
    // The token would still be good for this name, so the refusal proves that the typed password
    // was the one tried.
    pressLogin(dialog, prompts);
    EXPECT_EQ(prompts.infos, QStringList{kLoginFailedMessage});
    EXPECT_FALSE(App().session.loggedIn);
}

TEST_F(LoginDialogTest, RememberedLoginThatNoLongerWorksAsksForThePassword)
{
    ASSERT_TRUE(RememberLogin(kClerk, UserConfigFolder()).isOk());
    // The order counts: the login is remembered first and the password changed afterwards, which
    // must make the token worthless.
    ASSERT_TRUE(ChangePassword(kSetPassword, kClerkPassword, QStringLiteral("changed"), kClerk).isOk());
    LoginDialog dialog(LoginDialog::StartUp);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    pressLogin(dialog, prompts);
    EXPECT_EQ(prompts.infos, QStringList{kLoginFailedMessage});
    QLineEdit* password = child<QLineEdit>(dialog, "MaskEdit1");
    // Emptied after the refusal, so the password typed next stands alone in the box.
    EXPECT_TRUE(password->text().isEmpty());
    QTest::keyClicks(password, QStringLiteral("changed"));
    pressLogin(dialog, prompts);
    EXPECT_TRUE(App().session.loggedIn);
}

TEST_F(LoginDialogTest, OnAnotherWorkstationTheSameDatabaseAsksForThePassword)
{
    ASSERT_TRUE(RememberLogin(kClerk, UserConfigFolder()).isOk());
    {
        // The data folder carried to another computer: its user has no token of it.
        Workstation elsewhere;
        LoginDialog dialog(LoginDialog::StartUp);
        Prompts prompts;
        prompts.attach(dialog);
        showPrepared(dialog);
        // The name comes from the database, which travelled along; the token lies in the user's
        // folder, which did not. So the name is filled in and the password is not.
        EXPECT_EQ(child<LookupBox>(dialog, "Box_LoginUser")->text(), kClerk);
        QLineEdit* password = child<QLineEdit>(dialog, "MaskEdit1");
        EXPECT_TRUE(password->text().isEmpty());
        pressLogin(dialog, prompts);
        EXPECT_EQ(prompts.infos, QStringList{kLoginFailedMessage});
        EXPECT_FALSE(App().session.loggedIn);
        // Unticked, so this login forgets the remembered one; the last part of the test depends on
        // it.
        child<QCheckBox>(dialog, "CheckBox1")->setChecked(false);
        QTest::keyClicks(password, kClerkPassword);
        pressLogin(dialog, prompts);
        ASSERT_TRUE(App().session.loggedIn);
    }
    // Its login there forgot the remembered login in the database, so this
    // workstation's token stopped working too and the password is asked for.
    workstation.use();
    LoginDialog dialog(LoginDialog::StartUp);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    // Nothing was changed in this workstation's own folder, but the database no longer knows a
    // remembered login, so even the name stays empty.
    EXPECT_TRUE(child<LookupBox>(dialog, "Box_LoginUser")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(dialog, "MaskEdit1")->text().isEmpty());
}

TEST_F(LoginDialogTest, VersionLabelShowsTheBuildAndRevisions)
{
    LoginDialog dialog(LoginDialog::Unlock);
    Prompts prompts;
    prompts.attach(dialog);
    showPrepared(dialog);
    QLabel* label = child<QLabel>(dialog, "LB_Ver");
    EXPECT_EQ(label->text(), QStringLiteral("V8.1.0(Build2022031401)[A2-S1]"));
    QTest::mouseClick(label, Qt::LeftButton);
    // The click shows the label's own text, so the two cannot drift apart.
    EXPECT_EQ(prompts.infos, QStringList{label->text()});
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

} // namespace

TEST_F(LoginDialogTest, EveryModeLooksLikeTheStartUpLoginWithoutAFrameOnAPlainDesktop)
{
    // The test platform blends nothing: no pixel of the window may stay
    // transparent, or a desktop without compositing shows it black.
    ASSERT_FALSE(DesktopShowsTranslucentWindows());
    // Serves as parent for the later dialogs; a parent must change neither flags nor size compared
    // with the start-up login, which has none.
    QWidget owner;
    owner.resize(900, 700);
    owner.show();
    LoginDialog first(LoginDialog::StartUp);
    showPrepared(first);
    const QImage firstLook = first.grab().toImage();
    for (LoginDialog::Mode mode : {LoginDialog::ChangeOperator, LoginDialog::Unlock}) {
        SCOPED_TRACE(mode);
        LoginDialog dialog(mode, &owner);
        showPrepared(dialog);
        EXPECT_EQ(dialog.parentWidget(), &owner);
        EXPECT_EQ(dialog.windowFlags(), first.windowFlags());
        EXPECT_EQ(dialog.size(), first.size());
        // Without blending there is nothing to draw a shadow on, so the dialog must not reserve
        // room for one.
        EXPECT_EQ(dialog.shadowWidth(), 0);
        EXPECT_FALSE(dialog.testAttribute(Qt::WA_TranslucentBackground));
        const QImage look = dialog.grab().toImage();
        // The edges: the panel's outline on all four sides, never black or see-through.
        const int w = look.width(), h = look.height();
        // The middle of each side, and two points six pixels in from the lower left and the upper
        // right corner. The same points serve in both pictures, as the sizes were compared before.
        for (const QPoint at : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1),
                                QPoint(6, h - 6), QPoint(w - 6, 6)}) {
            const QColor c = look.pixelColor(at);
            EXPECT_EQ(c.alpha(), 255) << at.x() << "," << at.y();
            // Lightness runs from 0 for black to 255 for white, so an edge left black fails
            // clearly.
            EXPECT_GT(c.lightness(), 80) << at.x() << "," << at.y();
            EXPECT_EQ(c, firstLook.pixelColor(at)) << at.x() << "," << at.y();
        }
    }
}
