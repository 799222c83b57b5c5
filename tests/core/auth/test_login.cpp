/*
 * Drives the login functions against a test database and checks three things: the message
 * returned, the session filled and the rows left behind. The tests share App(), so a session
 * survives from one login to the next, and forgetOperator must run before a check that has to tell
 * a new result from an earlier one. Password tests put a value into loginpwd, through
 * ChangePassword or plain SQL, and then call CheckLogin. Remembered logins run from RememberLogin
 * through ReadRememberedLogin to LoginWithRememberedToken, with the token in a temporary
 * workstation folder and its hash in aa_staff.
 */
#include "core/auth/login.h"
#include "core/auth/passwords.h"
#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/db/record_writes.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// Not inserted here: the row comes with the test databases, and the tests count on staffid 1 and a
// NULL password.
const QString kAdmin = QStringLiteral("管理员");
// Must stay the same text as the name in SetUp's insert and in the updates of xt_userloginpwd,
// which spell it out as SQL.
const QString kClerk = QStringLiteral("李四");

class LoginTest : public ::testing::Test {
protected:
    // Provides the data database behind App() and its folder, appDir(). execData sends SQL
    // straight to it, which lets a test build rows that the login functions would not write
    // themselves.
    TestDatabases dbs;
    // The configuration folder of the user on this workstation.
    QTemporaryDir workstation;
    // Only the parent folder exists at the start. RememberLogin has to create this one, and a test
    // can put a file in its place to make that fail.
    QString ws() const { return workstation.path() + QStringLiteral("/Veltrim"); }

    // useflag 0 and loginflag 1 are the values that let an operator in. The NULL password means
    // none is set, so tests can give the clerk one with an empty old password. The other columns
    // return in the session: idlemin 15 as idleMinutes, printpreview 0 as false, defaultprint 1 as
    // printAfterSave true.
    void SetUp() override
    {
        // A clerk who may log in, with a department and preferences of his own.
        dbs.execData("insert into aa_staff(staffid,name,department_name,useflag,loginflag,gly_flag,idlemin,"
                     "printpreview,defaultprint,loginpwd) values "
                     "(2,'李四','财务部',0,1,0,15,0,1,NULL)");
    }

    // The connection is a local, so it is given up on return, before the test makes its next call.
    QVariant scalar(const QString& sql) const
    {
        PooledConnection con = App().database.data();
        return con->scalar(sql);
    }
    // Gives a QVariant rather than text because NULL and '' mean different things here: NULL
    // admits any password, '' only the empty one. Converted to QString, both would read as empty.
    QVariant storedPassword(const QString& name) const
    {
        return scalar("select loginpwd from aa_staff where name='" + SqlQuote(name) + "'");
    }
    // sqlValue enters the statement as it stands, so the caller passes a complete SQL literal with
    // its own quotes, such as "'old-plain'". Only the name is quoted here.
    void setStoredPassword(const QString& name, const QString& sqlValue) const
    {
        dbs.execData("update aa_staff set loginpwd=" + sqlValue + " where name='" + SqlQuote(name) + "'");
    }
    // Every text of the operator's row and of the remembered-login table, for leak checks.
    QStringList storedTexts(const QString& name) const
    {
        // Selecting * keeps the search valid when a column is added. The braced list lives as long
        // as the outer loop, so the references to its two row sets stay valid.
        PooledConnection con = App().database.data();
        QStringList texts;
        for (const RowSet& rows : {con->query("select * from aa_staff where name='" + SqlQuote(name) + "'"),
                                   con->query("select * from xt_userloginpwd")})
            for (int r = 0; r < rows.rowCount(); ++r)
                for (int c = 0; c < rows.columnCount(); ++c)
                    texts << rows.value(r, c).toString();
        return texts;
    }
    // Every text of every table of the data database.
    static QStringList everyStoredText()
    {
        // Takes the table names from the database itself, so a table added later is searched
        // without a change here.
        PooledConnection con = App().database.data();
        QStringList texts;
        for (const QString& table : UserTableNames(*con)) {
            const RowSet rows = con->query("select * from " + table);
            for (int r = 0; r < rows.rowCount(); ++r)
                for (int c = 0; c < rows.columnCount(); ++c)
                    texts << rows.value(r, c).toString();
        }
        return texts;
    }
    // Sets values that no login in these tests produces, so a refusal that wrote to the session
    // would show. The other session fields keep what the last login left in them.
    static void forgetOperator()
    {
        App().session.operatorName = QStringLiteral("nobody");
        App().session.operatorId = -1;
        App().session.authorityCodes = QStringLiteral("untouched");
    }
};

TEST_F(LoginTest, OperatorWithoutPasswordAcceptsAnyPassword)
{
    // With any stored value the loop below would test password comparison instead of the case
    // without a password.
    ASSERT_TRUE(storedPassword(kAdmin).isNull());
    // The last text would turn a condition true if it were pasted into SQL; here it must count as
    // just another password.
    for (const QString& password : {QString(), QStringLiteral("anything"), QStringLiteral("x' or '1'='1")}) {
        forgetOperator();
        EXPECT_TRUE(CheckLogin(App().database, kAdmin, password, App().session).isOk()) << password.toStdString();
        EXPECT_EQ(App().session.operatorName, kAdmin);
    }
    // A successful login may rewrite loginpwd when it holds plain text. NULL must be left out of
    // that, or the first password typed would become binding.
    EXPECT_TRUE(storedPassword(kAdmin).isNull()) << "a login must not set a password";
}

TEST_F(LoginTest, ResetPasswordAcceptsOnlyTheEmptyPassword)
{
    // Sets a password first, so that the reset has a hash to replace and "first" is a password
    // that once worked.
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QString(), QStringLiteral("first"), kClerk).isOk());
    ASSERT_TRUE(ChangePassword(App().database, kClearPassword, QString(), QString(), kClerk).isOk());

    // The two checks belong together: toString() is empty for NULL as well, and NULL would let any
    // password in.
    const QVariant stored = storedPassword(kClerk);
    EXPECT_FALSE(stored.isNull());
    EXPECT_EQ(stored.toString(), QString());
    EXPECT_TRUE(CheckLogin(App().database, kClerk, QString(), App().session).isOk());
    // The single space shows that the attempt is not trimmed before it is compared.
    for (const QString& password : {QStringLiteral("first"), QStringLiteral(" "), QStringLiteral("anything")})
        EXPECT_EQ(CheckLogin(App().database, kClerk, password, App().session).message(), kLoginFailedMessage) << password.toStdString();
}

TEST_F(LoginTest, ChangedPasswordIsStoredHashedAndVerified)
{
    // Mixes upper and lower case, non-ASCII characters and a quote, so a loss in encoding, case or
    // SQL quoting would break the login below.
    const QString password = QStringLiteral("Pa55-密码'x");
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QStringLiteral("ignored while none is set"), password, kClerk).isOk());

    const QString stored = storedPassword(kClerk).toString();
    // The standard text form of an Argon2id hash starts with this prefix and carries its
    // parameters and salt with it.
    EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(CheckLogin(App().database, kClerk, password, App().session).isOk());
    // Near misses: nothing, one letter in another case, a space added, the last character dropped.
    // The stored hash comes last; it would pass if the column were compared as text, the way a
    // plain password is.
    const QString wrong[] = {QString(), QStringLiteral("pa55-密码'x"), password + " ", password.chopped(1), stored};
    for (const QString& attempt : wrong)
        EXPECT_EQ(CheckLogin(App().database, kClerk, attempt, App().session).message(), kLoginFailedMessage) << attempt.toStdString();
}

TEST_F(LoginTest, PlainPasswordOfAnOlderReleaseIsAcceptedOnceAndRehashed)
{
    // Written by SQL because ChangePassword would store a hash.
    setStoredPassword(kClerk, "'old-plain'");

    // The wrong attempt comes first, while the column still holds plain text: rehashing may follow
    // only a match, otherwise "wrong" could replace the password.
    EXPECT_EQ(CheckLogin(App().database, kClerk, QStringLiteral("wrong"), App().session).message(), kLoginFailedMessage);
    EXPECT_EQ(storedPassword(kClerk).toString(), QStringLiteral("old-plain")) << "a failed login changes nothing";

    EXPECT_TRUE(CheckLogin(App().database, kClerk, QStringLiteral("old-plain"), App().session).isOk());
    const QString stored = storedPassword(kClerk).toString();
    // The successful login itself replaced the text; no ChangePassword was called.
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QLatin1String("old-plain")));

    // From now on the hash decides.
    EXPECT_TRUE(CheckLogin(App().database, kClerk, QStringLiteral("old-plain"), App().session).isOk());
    EXPECT_EQ(CheckLogin(App().database, kClerk, QStringLiteral("old-plain2"), App().session).message(), kLoginFailedMessage);
    // Hashing again with a new salt would give a different text for the same password, so equal
    // text shows that nothing was written.
    EXPECT_EQ(storedPassword(kClerk).toString(), stored) << "a current hash is not rewritten at every login";
}

TEST_F(LoginTest, NamesWithQuotesAreMatchedExactly)
{
    const QString name = QStringLiteral("O'Brien");
    // The doubled quote is one quote in SQL, so the stored name equals the C++ text. loginpwd is
    // left out, which is why the empty old password is enough below.
    dbs.execData("insert into aa_staff(staffid,name,useflag,loginflag,gly_flag) values (3,'O''Brien',0,1,0)");
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QString(), QStringLiteral("pw"), name).isOk());

    EXPECT_TRUE(CheckLogin(App().database, name, QStringLiteral("pw"), App().session).isOk());
    EXPECT_EQ(App().session.operatorName, name);
    EXPECT_EQ(App().session.operatorId, 3);
    // Pasted unquoted into the query, these names would select a row after all, and the first
    // would find O'Brien, whose password "pw" is the one given. Matched as plain text they name
    // nobody.
    for (const QString& attack : {QStringLiteral("O'Brien' or '1'='1"), QStringLiteral("' or 1=1 or name='")}) {
        forgetOperator();
        EXPECT_EQ(CheckLogin(App().database, attack, QStringLiteral("pw"), App().session).message(), kLoginFailedMessage) << attack.toStdString();
        EXPECT_EQ(App().session.operatorName, QStringLiteral("nobody"));
    }
}

TEST_F(LoginTest, EveryRefusalGivesTheOneMessageAndKeepsThePreviousOperator)
{
    // The clerk needs a real password here, since with NULL the wrong one would be accepted.
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QString(), QStringLiteral("right"), kClerk).isOk());
    // fixture is SQL run before the attempt; an empty string means there is nothing to prepare.
    struct Case {
        const char* what;
        const char* fixture;
        QString name;
        QString password;
    };
    const Case cases[] = {
        {"wrong password", "", kClerk, QStringLiteral("wrong")},
        {"unknown operator", "", QStringLiteral("王五"), QStringLiteral("right")},
        {"disabled operator", "update aa_staff set useflag=1 where staffid=2", kClerk, QStringLiteral("right")},
        {"operator without login flag", "update aa_staff set loginflag=0 where staffid=2", kClerk,
         QStringLiteral("right")},
        {"disabled operator without password", "update aa_staff set useflag=1,loginpwd=null where staffid=1", kAdmin,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.fixture)
            dbs.execData(QString::fromUtf8(c.fixture));
        forgetOperator();
        // The text is written out instead of using kLoginFailedMessage, so a change to the
        // constant's wording is noticed here.
        EXPECT_EQ(CheckLogin(App().database, c.name, c.password, App().session).message(), QStringLiteral("操作员或密码有误，请重新输入！"));
        // Holds for a wrong password too, where the operator's row exists: the session may be
        // filled only once the login has succeeded.
        EXPECT_EQ(App().session.operatorName, QStringLiteral("nobody"));
        EXPECT_EQ(App().session.authorityCodes, QStringLiteral("untouched"));
    }
}

TEST_F(LoginTest, LoginFillsTheOperatorAndLoadsCodesOfNonAdministratorsOnly)
{
    // Codes stored out of order, and codes of another operator that must not leak in.
    dbs.execData("insert into xt_authoritydetail(authoritydetailid,staffid,tablecode) values "
                 "(1,2,'0101002'),(2,2,'0100102'),(3,2,'0101202'),(4,1,'0100302'),(5,9,'0100502')");
    // One row gives the whole session expected after a login with an empty password, which both
    // operators accept because theirs is NULL.
    struct Case {
        QString name;
        QString rights;
        QString codes;
        int id;
        QString dept;
        int idle;
        bool preview;
        bool printAfterSave;
    };
    // The clerk's three codes are inserted as 0101002, 0100102, 0101202 and come back sorted and
    // joined with "-". The administrator has a row of his own, 0100302, yet his codes stay empty:
    // his rights class stands in for them.
    const Case cases[] = {
        {kClerk, QStringLiteral("其他权限"), QStringLiteral("0100102-0101002-0101202"), 2, QStringLiteral("财务部"), 15,
         false, true},
        {kAdmin, QStringLiteral("管理员权限"), QString(), 1, QString(), 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Resets the codes to "untouched", so the administrator's empty text must have been set by
        // the login.
        forgetOperator();
        ASSERT_TRUE(CheckLogin(App().database, c.name, QString(), App().session).isOk());
        const AppState& s = App();
        EXPECT_EQ(s.session.operatorName, c.name);
        EXPECT_EQ(s.session.rightsClass, c.rights);
        EXPECT_EQ(s.session.authorityCodes, c.codes);
        EXPECT_EQ(s.session.operatorId, c.id);
        EXPECT_EQ(s.session.operatorDept, c.dept);
        EXPECT_EQ(s.session.idleMinutes, c.idle);
        EXPECT_EQ(s.session.printPreview, c.preview);
        EXPECT_EQ(s.session.printAfterSave, c.printAfterSave);
    }

    // An operator without a single code still logs in and gets an empty text.
    dbs.execData("delete from xt_authoritydetail where staffid=2");
    ASSERT_TRUE(CheckLogin(App().database, kClerk, QString(), App().session).isOk());
    EXPECT_EQ(App().session.authorityCodes, QString());
}

TEST_F(LoginTest, ChangePasswordMessages)
{
    // Gives the old password something to be compared with; while it is NULL, any old password
    // passes.
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QString(), QStringLiteral("current"), kClerk).isOk());
    struct Case {
        const char* what;
        int mode;
        QString oldPwd;
        QString name;
        QString message;
    };
    // Changing the password of an unknown name gives the same message as a wrong old password.
    // Only the reset, which asks for no old password, says that the operator does not exist.
    const Case cases[] = {
        {"wrong old password", kSetPassword, QStringLiteral("not current"), kClerk, QStringLiteral("旧密码错误！")},
        {"empty old password", kSetPassword, QString(), kClerk, QStringLiteral("旧密码错误！")},
        {"change for a missing operator", kSetPassword, QStringLiteral("current"), QStringLiteral("王五"),
         QStringLiteral("旧密码错误！")},
        {"reset of a missing operator", kClearPassword, QString(), QStringLiteral("王五"),
         QStringLiteral("操作员不存在！")},
    };
    // Compares the hash as text, so even writing the same password again would be noticed if it
    // were salted anew.
    const QString before = storedPassword(kClerk).toString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChangePassword(App().database, c.mode, c.oldPwd, QStringLiteral("new"), c.name).message(), c.message);
    }
    EXPECT_EQ(storedPassword(kClerk).toString(), before);

    // The correct old password still works after the refusals, and from then on only the new one
    // logs in.
    EXPECT_TRUE(ChangePassword(App().database, kSetPassword, QStringLiteral("current"), QStringLiteral("new"), kClerk).isOk());
    EXPECT_TRUE(CheckLogin(App().database, kClerk, QStringLiteral("new"), App().session).isOk());
    EXPECT_EQ(CheckLogin(App().database, kClerk, QStringLiteral("current"), App().session).message(), kLoginFailedMessage);
}

TEST_F(LoginTest, ChangePasswordReportsADatabaseFailure)
{
    // Makes updates of aa_staff fail. The clerk has no password, so the old-password check passes
    // and both modes get as far as the write.
    dbs.failWrites("stop", "update", "aa_staff", "stopped");
    EXPECT_EQ(ChangePassword(App().database, kSetPassword, QString(), QStringLiteral("new"), kClerk).message(), QStringLiteral("保存失败！"));
    EXPECT_EQ(ChangePassword(App().database, kClearPassword, QString(), QString(), kClerk).message(), QStringLiteral("保存失败！"));
    // Neither failed call left a partial result behind.
    EXPECT_TRUE(storedPassword(kClerk).isNull());
}

TEST_F(LoginTest, RememberedLoginKeepsATokenNeverThePassword)
{
    const QString password = QStringLiteral("remember-me");
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QString(), password, kClerk).isOk());
    ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());

    const RememberedLogin remembered = ReadRememberedLogin(App().database, ws());
    EXPECT_EQ(remembered.name, kClerk);
    EXPECT_TRUE(IsLoginTokenFormat(remembered.token));
    // Read straight from the operator's row, because ReadRememberedLogin hands out the token and
    // not its hash.
    const QString storedToken = scalar("select logintoken from aa_staff where staffid=2").toString();
    EXPECT_FALSE(storedToken.isEmpty());
    EXPECT_NE(storedToken, remembered.token) << "only the token's hash stays with the operator";
    for (const QString& text : storedTexts(kClerk))
        EXPECT_FALSE(text.contains(password)) << text.toStdString();

    // Clears the name and id, so both must come from the token login.
    forgetOperator();
    EXPECT_TRUE(LoginWithRememberedToken(App().database, kClerk, remembered.token, App().session).isOk());
    EXPECT_EQ(App().session.operatorName, kClerk);
    EXPECT_EQ(App().session.operatorId, 2);

    // The token belongs to its operator and must be exact.
    QString altered = remembered.token;
    // Swaps the first character for one that is certain to differ: '0' becomes '1', anything else
    // becomes '0'. The length stays the same, so only the content is wrong.
    altered[0] = altered[0] == u'0' ? u'1' : u'0';
    // In turn: the right token under another name, a token with one character changed, the
    // password used as a token, and no token at all.
    for (const auto& [name, token] : {std::pair{kAdmin, remembered.token}, std::pair{kClerk, altered},
                                      std::pair{kClerk, password}, std::pair{kClerk, QString()}})
        EXPECT_EQ(LoginWithRememberedToken(App().database, name, token, App().session).message(), kLoginFailedMessage) << name.toStdString();
}

TEST_F(LoginTest, RememberedTokenStopsWorking)
{
    // action is whatever should end the token's validity. It is a std::function because the
    // lambdas differ in type, some capturing this to reach dbs and ws().
    struct Case {
        const char* what;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"password changed",
         [] { EXPECT_TRUE(ChangePassword(App().database, kSetPassword, QStringLiteral("pw"), QStringLiteral("pw2"), kClerk).isOk()); }},
        {"password reset", [] { EXPECT_TRUE(ChangePassword(App().database, kClearPassword, QString(), QString(), kClerk).isOk()); }},
        {"login remembered again", [this] { EXPECT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk()); }},
        {"another operator remembered", [this] { EXPECT_TRUE(RememberLogin(App().database, kAdmin, ws()).isOk()); }},
        {"login forgotten", [this] { EXPECT_TRUE(ForgetRememberedLogin(App().database, ws()).isOk()); }},
        {"operator disabled", [this] { dbs.execData("update aa_staff set useflag=1 where staffid=2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous round. Without loginpwd=null the second round would still hold the
        // hash of "pw2", and ChangePassword with an empty old password would be refused.
        dbs.execData("update aa_staff set useflag=0,loginpwd=null,logintoken=null where staffid=2");
        ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QString(), QStringLiteral("pw"), kClerk).isOk());
        ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());
        // Taken before the action, which may replace or delete the file, so that the old token
        // itself is tried afterwards.
        const QString token = ReadRememberedLogin(App().database, ws()).token;
        // Proves that the token works up to this point, so the refusal below is due to the action.
        ASSERT_TRUE(LoginWithRememberedToken(App().database, kClerk, token, App().session).isOk());
        c.action();
        EXPECT_EQ(LoginWithRememberedToken(App().database, kClerk, token, App().session).message(), kLoginFailedMessage);
    }
}

TEST_F(LoginTest, ForgettingEmptiesTheRememberedRow)
{
    ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());
    ASSERT_TRUE(ForgetRememberedLogin(App().database, ws()).isOk());
    EXPECT_TRUE(ReadRememberedLogin(App().database, ws()).isEmpty());
    // The row is emptied, not deleted. Other tests update xt_userloginpwd without inserting first
    // and depend on a row being there.
    EXPECT_EQ(scalar("select count(*) from xt_userloginpwd where name='' and pwd=''").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from xt_userloginpwd").toInt(), 1) << "the table keeps its one row";
    // Clearing the hash makes a token copied earlier useless, not just the one in the deleted
    // file.
    EXPECT_EQ(scalar("select count(*) from aa_staff where logintoken is not null").toInt(), 0);
    EXPECT_TRUE(QDir(ws()).entryList(QDir::Files).isEmpty()) << "the token file is removed";
}

TEST_F(LoginTest, TheDatabaseAloneLogsNobodyIn)
{
    ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());
    const RememberedLogin here = ReadRememberedLogin(App().database, ws());
    ASSERT_TRUE(IsLoginTokenFormat(here.token));

    // Whoever holds a copy of the database finds nothing that logs the clerk in.
    const QStringList texts = everyStoredText();
    // With no texts the loop would pass without checking anything.
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(here.token)) << text.toStdString();
        // Tries each stored value as a token, including the hash in logintoken, which must not be
        // accepted in place of the token it was made from.
        EXPECT_FALSE(LoginWithRememberedToken(App().database, kClerk, text, App().session).isOk()) << text.toStdString();
    }

    // The same database on another workstation shows the operator, not his token.
    QTemporaryDir elsewhere;
    // The name comes from the shared database, the token from the workstation's folder, which does
    // not exist here.
    const RememberedLogin there = ReadRememberedLogin(App().database, elsewhere.path() + QStringLiteral("/Veltrim"));
    EXPECT_EQ(there.name, kClerk);
    EXPECT_EQ(there.token, QString());
    EXPECT_EQ(ReadRememberedLogin(App().database, ws()).token, here.token) << "another workstation reading it changes nothing here";
}

TEST_F(LoginTest, TheRememberedTokenIsAPrivateFileOfTheWorkstation)
{
    // Under this mask new folders and files are normally readable by others, so the modes checked
    // below must be set on purpose. The mask belongs to the whole process and is restored before
    // the first ASSERT, which could leave the test early.
    const mode_t savedMask = ::umask(022);
    const Outcome remembered = RememberLogin(App().database, kClerk, ws());
    ::umask(savedMask);
    ASSERT_TRUE(remembered.isOk());
    // Hidden files are listed too, so a leftover work file with a leading dot would raise the
    // count.
    const QStringList files = QDir(ws()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    const QString path = ws() + u'/' + files.first();
    // lstat looks at the entry itself and does not follow a link. On failure the result is 07777,
    // which matches neither expected mode, so a missing file cannot pass.
    const auto modeOf = [](const QString& p) {
        struct stat info {};
        return ::lstat(QFile::encodeName(p).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
    };
    EXPECT_EQ(modeOf(ws()), mode_t(0700));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_TRUE(ReadFileBytes(path).contains(ReadRememberedLogin(App().database, ws()).token.toLatin1()));
}

TEST_F(LoginTest, ACopyOfTheDataFolderOnThisWorkstationIsNotRemembered)
{
    SKIP_ON_SERVER("a copy of the folder's data files");
    ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());
    // Gives up idle connections before the files are copied, so none of them keeps the files open.
    App().database.closeIdle();
    QTemporaryDir copy;
    for (const QString& name : QDir(dbs.appDir()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dbs.appDir() + u'/' + name, copy.path() + u'/' + name)) << name.toStdString();

    // Points App() at the copy while ws() stays the same, so only the data folder differs. The
    // result is kept in a local and App() is switched back before the checks, since the rest of
    // the test needs the first folder again.
    InitAppState(copy.path());
    const RememberedLogin copied = ReadRememberedLogin(App().database, ws());
    App().database.closeIdle();
    InitAppState(dbs.appDir());
    EXPECT_EQ(copied.name, kClerk);
    EXPECT_EQ(copied.token, QString()) << "the token belongs to the data folder it was remembered for";
    // Reading through the copy has not removed the token that belongs to the first folder.
    EXPECT_TRUE(IsLoginTokenFormat(ReadRememberedLogin(App().database, ws()).token));
}

TEST_F(LoginTest, ATokenTheDatabaseKeptInClearTextIsRemovedAndStopsWorking)
{
    // What an older release left: the token in the remembered row, its hash with the operator.
    const QString token = NewLoginToken();
    // The hash in aa_staff is what a token is checked against, so this update alone makes the
    // token valid.
    dbs.execData("update aa_staff set logintoken='" + LoginTokenHash(token) + "' where staffid=2");
    dbs.execData("update xt_userloginpwd set name='李四',pwd='" + token + "'");
    // Shows that the token is live before ReadRememberedLogin runs, which makes that call the step
    // that ends it.
    ASSERT_TRUE(LoginWithRememberedToken(App().database, kClerk, token, App().session).isOk());

    // Reading has side effects here: it empties pwd and clears the operator's hash but keeps the
    // name, so the login window can still offer it.
    const RememberedLogin remembered = ReadRememberedLogin(App().database, ws());
    EXPECT_EQ(remembered.name, kClerk);
    EXPECT_EQ(remembered.token, QString());
    EXPECT_EQ(scalar("select pwd from xt_userloginpwd").toString(), QString());
    EXPECT_EQ(scalar("select count(*) from aa_staff where logintoken is not null").toInt(), 0);
    EXPECT_EQ(LoginWithRememberedToken(App().database, kClerk, token, App().session).message(), kLoginFailedMessage)
        << "the token every older backup carries is no key any more";

    // The next remembered login keeps its token on the workstation only.
    ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());
    EXPECT_EQ(scalar("select pwd from xt_userloginpwd").toString(), QString());
    EXPECT_TRUE(LoginWithRememberedToken(App().database, kClerk, ReadRememberedLogin(App().database, ws()).token, App().session).isOk());
}

TEST_F(LoginTest, RememberingFailsWhenTheWorkstationCannotKeepTheToken)
{
    // The configuration folder's place is taken by a file.
    QFile blocker(ws());
    // Opening for writing creates the file, and a folder of the same name can then no longer be
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(RememberLogin(App().database, kClerk, ws()).message(), QStringLiteral("保存失败！"));
    // Reading must cope with the blocked folder as well and report no token.
    EXPECT_EQ(ReadRememberedLogin(App().database, ws()).token, QString());
}

TEST_F(LoginTest, PlainPasswordRememberedByAnOlderReleaseIsWiped)
{
    // This text does not have the form of a token, yet reading must clear it from the row just the
    // same.
    dbs.execData("update xt_userloginpwd set name='李四',pwd='secret-of-old'");
    const RememberedLogin remembered = ReadRememberedLogin(App().database, ws());
    EXPECT_EQ(remembered.name, kClerk);
    EXPECT_EQ(remembered.token, QString());
    EXPECT_EQ(scalar("select pwd from xt_userloginpwd").toString(), QString());
    EXPECT_EQ(LoginWithRememberedToken(App().database, kClerk, QStringLiteral("secret-of-old"), App().session).message(), kLoginFailedMessage);
}

TEST_F(LoginTest, NoPasswordTextRemainsAfterChangesAndLogins)
{
    // Puts the old password in both places where it could be stored, the operator's row and the
    // remembered row.
    setStoredPassword(kClerk, "'legacy-pw'");
    dbs.execData("update xt_userloginpwd set name='李四',pwd='legacy-pw'");
    ASSERT_TRUE(CheckLogin(App().database, kClerk, QStringLiteral("legacy-pw"), App().session).isOk());
    // Called for its side effect of emptying pwd; the result is not needed.
    ReadRememberedLogin(App().database, ws());
    // Runs after the login has turned the plain text into a hash, so the old password is verified
    // against that hash.
    ASSERT_TRUE(ChangePassword(App().database, kSetPassword, QStringLiteral("legacy-pw"), QStringLiteral("brand-new-pw"), kClerk).isOk());
    ASSERT_TRUE(RememberLogin(App().database, kClerk, ws()).isOk());
    ASSERT_TRUE(CheckLogin(App().database, kClerk, QStringLiteral("brand-new-pw"), App().session).isOk());

    // Collected after the last step, so a text written by any of the calls above would be found.
    const QStringList texts = storedTexts(kClerk);
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QLatin1String("legacy-pw"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("brand-new-pw"))) << text.toStdString();
    }
}

} // namespace
