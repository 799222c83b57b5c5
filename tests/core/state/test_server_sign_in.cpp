// The start on a server: the password from libpq's own file, else the
// keyring, else asked once; a remembered one kept in the keyring; and the
// chosen server refused with its reason.

#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"
#include "core/state/server_sign_in.h"
#include "support/postgres_cluster.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kRight = QStringLiteral("right-one");
constexpr int kRevision = 2;

class FakeKeyring final : public PasswordKeyring {
public:
    std::optional<QString> kept;
    QStringList lookedUp, stored;
    std::optional<QString> lookup(const QString& place) override
    {
        lookedUp << place;
        return kept;
    }
    bool store(const QString& place, const QString& password) override
    {
        stored << place;
        kept = password;
        return true;
    }
};

// The user at the question: answers, or cancels with nothing; counts the questions.
struct FakeUser {
    std::optional<AskedServerPassword> answer;
    QStringList questions;
    ServerPasswordAsker asker()
    {
        return [this](const QString& question) {
            questions << question;
            return answer;
        };
    }
};

class ServerSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        auto server = ServerConnection::open(cluster_->createDatabase(QStringLiteral("signin")));
        ASSERT_TRUE(InitializeServer(*server).isOk());
        cluster_->setPasswordRole(kRight);
        uri_ = cluster_->passwordRoleUriOf(QStringLiteral("signin"));
    }

    PostgresCluster* cluster_ = nullptr;
    QString uri_;
    LibpqPasswordFile passwordFile_;
};

} // namespace

TEST_F(ServerSignIn, WithoutAPasswordAnywhereTheUserIsAskedOnceAndARememberedOneGoesToTheKeyring)
{
    struct Case {
        const char* name;
        std::optional<QString> inKeyring;
        std::optional<AskedServerPassword> typed;
        Outcome::Kind kind;
        int questions;
        bool stored;
    };
    const Case cases[] = {
        {"typed and remembered", std::nullopt, AskedServerPassword{kRight, true}, Outcome::Kind::Ok, 1, true},
        {"typed, not remembered", std::nullopt, AskedServerPassword{kRight, false}, Outcome::Kind::Ok, 1, false},
        {"typed wrong", std::nullopt, AskedServerPassword{QStringLiteral("nope"), true}, Outcome::Kind::Refused, 1,
         false},
        {"cancelled", std::nullopt, std::nullopt, Outcome::Kind::NothingToDo, 1, false},
        {"kept in the keyring", kRight, std::nullopt, Outcome::Kind::Ok, 0, false},
        {"the keyring's is stale", QStringLiteral("old"), AskedServerPassword{kRight, true}, Outcome::Kind::Ok, 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyring keyring;
        keyring.kept = c.inKeyring;
        FakeUser user{c.typed, {}};
        ServerLogin login;
        const Outcome signedIn = SignInToServer(uri_, kRevision, &keyring, user.asker(), login);
        EXPECT_EQ(signedIn.kind(), c.kind) << signedIn.message().toStdString();
        EXPECT_EQ(user.questions.size(), c.questions);
        EXPECT_EQ(keyring.lookedUp, QStringList{uri_});
        EXPECT_EQ(keyring.stored, c.stored ? QStringList{uri_} : QStringList{});
        if (c.kind == Outcome::Kind::Ok) {
            EXPECT_EQ(login.uri, uri_);
            EXPECT_EQ(login.password, kRight);
            EXPECT_NO_THROW(ServerConnection::open(login));
        } else {
            EXPECT_TRUE(login.uri.isEmpty());
        }
        if (c.kind == Outcome::Kind::Refused) {
            EXPECT_NE(signedIn.message().indexOf(QStringLiteral("拒绝登录")), -1) << signedIn.message().toStdString();
        }
        if (c.questions) {
            EXPECT_NE(user.questions.value(0).indexOf(QStringLiteral("veltrim_login@127.0.0.1:")), -1)
                << user.questions.value(0).toStdString();
        }
    }
}

TEST_F(ServerSignIn, APasswordInLibpqsOwnFileAsksNeitherKeyringNorUser)
{
    passwordFile_.write(("*:*:*:" + PostgresCluster::kPasswordRole + ":" + kRight + "\n").toUtf8());
    FakeKeyring keyring;
    FakeUser user;
    ServerLogin login;
    ASSERT_TRUE(SignInToServer(uri_, kRevision, &keyring, user.asker(), login).isOk());
    EXPECT_TRUE(keyring.lookedUp.isEmpty());
    EXPECT_TRUE(user.questions.isEmpty());
    EXPECT_TRUE(login.password.isEmpty());
}

TEST_F(ServerSignIn, TheChosenServerIsRefusedWithItsReasonAndNoServerMeansTheFolder)
{
    QTemporaryDir folder;
    FakeKeyring keyring;
    FakeUser user{AskedServerPassword{kRight, false}, {}};
    ServerLogin login;
    qunsetenv("VELTRIM_DATABASE");
    ASSERT_TRUE(SignInToChosenServer(folder.path(), {}, kRevision, &keyring, user.asker(), login).isOk());
    EXPECT_TRUE(login.uri.isEmpty());

    struct Case {
        QString option;
        const char* words;
    };
    const std::vector<Case> cases{
        {QStringLiteral("postgresql://shop:secret@127.0.0.1/shop"), "密码不能写在地址中"},
        {QStringLiteral("mysql://127.0.0.1/shop"), "不正确"},
        {cluster_->uriOf(QStringLiteral("signin_none")), "没有地址中指定的数据库"},
        {cluster_->createDatabase(QStringLiteral("signin_empty")), "服务器数据库尚未建立"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        const Outcome refused = SignInToChosenServer(folder.path(), c.option, kRevision, &keyring, user.asker(), login);
        EXPECT_EQ(refused.kind(), Outcome::Kind::Refused);
        EXPECT_NE(refused.message().indexOf(QString::fromUtf8(c.words)), -1) << refused.message().toStdString();
        EXPECT_TRUE(login.uri.isEmpty());
    }
    EXPECT_TRUE(user.questions.isEmpty());

    ASSERT_TRUE(WriteServerChoice(folder.path(), uri_).isOk());
    ASSERT_TRUE(SignInToChosenServer(folder.path(), {}, kRevision, &keyring, user.asker(), login).isOk());
    EXPECT_EQ(login.uri, uri_);
    EXPECT_EQ(user.questions.size(), 1);
}

// The desktop keyring itself, where a Secret Service answers on the session
// bus (the test run starts one: dbus-run-session and gnome-keyring-daemon).
TEST(ServerKeyring, APasswordStoredForAServerIsFoundForItAndForNoOther)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsEmpty("VELTRIM_TEST_KEYRING"))
        GTEST_SKIP() << "no Secret Service for this run (the keyring_tests test starts one)";
    const auto keyring = ServerPasswordKeyring();
    const QString uri = QStringLiteral("postgresql://shop@10.1.2.3/shop?sslmode=verify-full");
    ASSERT_TRUE(keyring->store(uri, QStringLiteral("kept-one")));
    EXPECT_EQ(keyring->lookup(uri), std::optional<QString>(QStringLiteral("kept-one")));
    // The same server and user under other settings, the port written out: the same item.
    EXPECT_EQ(keyring->lookup(QStringLiteral("postgres://shop@10.1.2.3:5432/shop")),
              std::optional<QString>(QStringLiteral("kept-one")));
    EXPECT_EQ(keyring->lookup(QStringLiteral("postgresql://other@10.1.2.3/shop")), std::nullopt);
    EXPECT_EQ(keyring->lookup(QStringLiteral("postgresql://shop@10.1.2.3/other")), std::nullopt);
    // The data folders' passwords are items of their own.
    EXPECT_EQ(DesktopKeyring()->lookup(uri), std::nullopt);
}
