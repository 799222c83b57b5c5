// Logging in to a server: the password as a keyword of its own, libpq's
// "needs a password", and each way a connection fails told by its cause.

#include "core/db/server_connection.h"
#include "core/db/server_login.h"
#include "support/postgres_cluster.h"

#include <gtest/gtest.h>

namespace {

// The space and the single quote both have a meaning in libpq's keyword=value connection strings,
// so this password gets through such a string only if it is passed on with care. SetUp gives it to
// the role, and the tests log in with the same constant.
const QString kRolePassword = QStringLiteral("s3cret pass'word");

// Opens a connection that is expected to fail and turns the thrown ServerLoginError into its
// cause, filling message only when the caller asks for it. Other exception types are not caught
// here. An unexpected success is recorded without stopping the test, so a value must still be
// returned, and message then keeps what an earlier call left in it.
ServerLoginCause CauseOf(const ServerLogin& login, QString* message = nullptr)
{
    try {
        ServerConnection::open(login);
    } catch (const ServerLoginError& error) {
        if (message)
            *message = error.message();
        return error.cause();
    }
    ADD_FAILURE() << "connected: " << login.uri.toStdString();
    return ServerLoginCause::Other;
}

class ServerLoginTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so the tests use
    // cluster_ without checking it for null.
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        cluster_->createDatabase(QStringLiteral("login"));
        cluster_->setPasswordRole(kRolePassword);
        // This address must not carry the password: the first test expects PasswordNeeded from it
        // alone.
        uri_ = cluster_->passwordRoleUriOf(QStringLiteral("login"));
    }

    PostgresCluster* cluster_ = nullptr;
    QString uri_;
};

} // namespace

TEST_F(ServerLoginTest, ARoleWithAPasswordNeedsItAndTakesItAsAKeywordOfItsOwn)
{
    // libpq looks in a password file when it is given no password. A matching entry there would
    // turn the first attempt below into something other than PasswordNeeded.
    LibpqPasswordFile noFile;
    QString message;
    EXPECT_EQ(CauseOf({uri_, {}}, &message), ServerLoginCause::PasswordNeeded);
    EXPECT_NE(message.indexOf(QStringLiteral("要求输入密码")), -1) << message.toStdString();
    // No password and a wrong password are different causes: the first calls for asking the user,
    // the second means the server turned the login down.
    EXPECT_EQ(CauseOf({uri_, QStringLiteral("wrong")}, &message), ServerLoginCause::LoginRefused);
    EXPECT_NE(message.indexOf(QStringLiteral("拒绝登录")), -1) << message.toStdString();
    EXPECT_EQ(message.indexOf(QStringLiteral("wrong")), -1) << "the password shown: " << message.toStdString();
    // A password with a space and a quote reaches the server as typed.
    const auto server = ServerConnection::open(ServerLogin{uri_, kRolePassword});
    EXPECT_EQ(server->scalar(QStringLiteral("select current_user")).toString(), PostgresCluster::kPasswordRole);
    // libpq's version number is major * 10000 + minor, so 130000 is 13.0, the lowest release
    // CheckServerVersion accepts in its own test.
    EXPECT_GE(server->serverVersion(), 130000);
}

TEST_F(ServerLoginTest, LibpqFindsThePasswordInThePasswordFileByItself)
{
    // In a password file a backslash escapes the character after it, so one in the password has to
    // be doubled. The present password has none and passes unchanged.
    const QString escaped = QString(kRolePassword).replace(u'\\', QStringLiteral("\\\\"));
    // The fields are host, port, database, user and password. The stars match whichever port the
    // cluster runs on, while the database and the role must fit the address in uri_.
    LibpqPasswordFile file(("*:*:login:" + PostgresCluster::kPasswordRole + ":" + escaped + "\n").toUtf8());
    // The password is left empty here, so this login can only succeed if libpq took it from the
    // file.
    const auto server = ServerConnection::open(ServerLogin{uri_, {}});
    EXPECT_EQ(server->scalar(QStringLiteral("select current_user")).toString(), PostgresCluster::kPasswordRole);
}

TEST_F(ServerLoginTest, EachFailureIsToldByItsCause)
{
    LibpqPasswordFile noFile;
    const QString base = cluster_->uriOf(QStringLiteral("login"));
    const QString port = base.section(u':', 2).section(u'/', 0, 0);
    struct Case {
        QString uri;
        ServerLoginCause cause;
        const char* words;
    };
    // Port 1 normally has no listener, and the .invalid domain is reserved so that it never
    // resolves; connect_timeout=2 keeps both attempts short. The cases that must reach the real
    // server are built from its own address or port.
    const std::vector<Case> cases{
        {QStringLiteral("postgresql://veltrim@127.0.0.1:notaport/login"), ServerLoginCause::MalformedAddress, "格式不正确"},
        {QStringLiteral("postgresql://veltrim@127.0.0.1/login?sslmode=sometimes"), ServerLoginCause::MalformedAddress,
         "格式不正确"},
        {QStringLiteral("postgresql://veltrim@127.0.0.1:1/login?connect_timeout=2"), ServerLoginCause::Unreachable,
         "无法连接"},
        {QStringLiteral("postgresql://veltrim@no-such-host.invalid/login?connect_timeout=2"),
         ServerLoginCause::Unreachable, "无法连接"},
        {cluster_->uriOf(QStringLiteral("nosuchdb")), ServerLoginCause::DatabaseMissing, "没有地址中指定的数据库"},
        {QStringLiteral("postgresql://nobody@127.0.0.1:%1/login").arg(port), ServerLoginCause::LoginRefused, "拒绝登录"},
        // verify-full with a CA file that vouches for 127.0.0.1 only, asked as localhost.
        {QStringLiteral("postgresql://veltrim@localhost:%1/login?sslmode=verify-full&sslrootcert=%2")
             .arg(port, cluster_->certificateFile()),
         ServerLoginCause::CertificateNotTrusted, "证书不受信任"},
        // verify-full without the CA file.
        {QStringLiteral("postgresql://veltrim@127.0.0.1:%1/login?sslmode=verify-full&sslrootcert=/nonexistent/ca.crt")
             .arg(port),
         ServerLoginCause::CertificateNotTrusted, "证书不受信任"},
    };
    // The checks are the same lines for each case, so the trace is what names the address that
    // failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        QString message;
        EXPECT_EQ(CauseOf({c.uri, {}}, &message), c.cause);
        EXPECT_NE(message.indexOf(QString::fromUtf8(c.words)), -1) << message.toStdString();
    }
    // The CA file that vouches for the address it is asked under: in.
    const auto trusted = ServerConnection::open(
        ServerLogin{QStringLiteral("postgresql://veltrim@127.0.0.1:%1/login?sslmode=verify-full&sslrootcert=%2")
                        .arg(port, cluster_->certificateFile()),
                    {}});
    // This address differs from the refused localhost case only in its host, which shows that the
    // refusal came from the host name check and not from the CA file.
    EXPECT_EQ(trusted->scalar(QStringLiteral("select 1")).toInt(), 1);
}

// Needs no server: the classifier gets only a text and a flag, so messages in a language the test
// cluster does not speak can be covered too.
TEST(ServerLoginCauses, TheServersAndLibpqsTextsInEnglishAndChineseAreTold)
{
    struct Case {
        const char* text;
        ServerLoginCause cause;
    };
    const Case cases[] = {
        {"invalid integer value \"x\" for connection option \"port\"", ServerLoginCause::MalformedAddress},
        {"连接选项\"port\"的整数值\"x\"无效", ServerLoginCause::MalformedAddress},
        {"connection to server at \"10.0.0.9\", port 5432 failed: Connection refused", ServerLoginCause::Unreachable},
        {"could not translate host name \"db\" to address: Name or service not known", ServerLoginCause::Unreachable},
        {"无法解释主机名 \"db\" 到地址: 未知的名称或服务", ServerLoginCause::Unreachable},
        {"connection to server at \"10.0.0.9\", port 5432 failed: 拒绝连接", ServerLoginCause::Unreachable},
        {"FATAL:  password authentication failed for user \"shop\"", ServerLoginCause::LoginRefused},
        {"FATAL:  no pg_hba.conf entry for host \"10.0.0.8\", user \"shop\"", ServerLoginCause::LoginRefused},
        {"致命错误:  用户 \"shop\" Password 认证失败", ServerLoginCause::LoginRefused},
        {"FATAL:  database \"shop\" does not exist", ServerLoginCause::DatabaseMissing},
        {"致命错误:  数据库 \"shop\" 不存在", ServerLoginCause::DatabaseMissing},
        {"SSL error: certificate verify failed", ServerLoginCause::CertificateNotTrusted},
        {"server certificate for \"db\" does not match host name \"10.0.0.9\"", ServerLoginCause::CertificateNotTrusted},
        {"something else entirely", ServerLoginCause::Other},
    };
    // The flag stands for libpq's own report that a password is needed. It is false for the table,
    // where the words alone must decide, and true for the last check, which expects
    // PasswordNeeded.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyServerLoginFailure(QString::fromUtf8(c.text), false), c.cause) << c.text;
    EXPECT_EQ(ClassifyServerLoginFailure(QStringLiteral("fe_sendauth: no password supplied"), true),
              ServerLoginCause::PasswordNeeded);
}
