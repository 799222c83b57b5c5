// The start on a chosen server before the login window: refusals shown and
// the program ended, the password asked in "数据库服务器密码" and remembered in
// the keyring when asked to, the login kept in the application state.

#include "ui/app/server_start.h"

#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"
#include "support/modal_answer.h"
#include "support/postgres_cluster.h"
#include "ui/app/server_password_prompt.h"
#include "ui/state/app.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecordingKeyring final : public PasswordKeyring {
public:
    std::optional<QString> kept;
    QStringList stored;
    std::optional<QString> lookup(const QString&) override { return kept; }
    bool store(const QString& place, const QString& password) override
    {
        stored << place;
        kept = password;
        return true;
    }
};

struct StartRecord {
    std::shared_ptr<RecordingKeyring> keyring = std::make_shared<RecordingKeyring>();
    QStringList told;      // information boxes
    QStringList questions; // whether to change the server
    bool changeAnswer = false;
    QStringList changedFor; // the folders the dialog "数据库服务器" opened for
    ServerStartHooks hooks(ServerPasswordAsker ask = {})
    {
        return {keyring, std::move(ask), [this](const QString& text) { told << text; },
                [this](const QString& text) {
                    questions << text;
                    return changeAnswer;
                },
                [this](const QString& folder) { changedFor << folder; }};
    }
};

} // namespace

TEST(ServerStart, ABadChoiceEndsTheStartWithItsReasonBeforeAnyConnection)
{
    QTemporaryDir folder;
    qunsetenv("VELTRIM_DATABASE");
    App().server = {};
    struct Case {
        const char* name;
        QString option;
        QByteArray folderFile;
        QFile::Permissions permissions;
        const char* words;
        bool change; // the answer to whether to change database.conf's server
    };
    const std::vector<Case> cases{
        {"password in the option", QStringLiteral("postgresql://shop:pw@10.0.0.5/shop"), {}, {}, "密码不能写在地址中",
         true},
        {"no address at all", QStringLiteral("shop"), {}, {}, "不正确", true},
        {"database.conf readable by others", {}, "postgresql://shop@10.0.0.5/shop\n",
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, "已拒绝使用", false},
        {"a bad address in database.conf", {}, "postgresql://shop:pw@10.0.0.5/shop\n",
         QFile::ReadOwner | QFile::WriteOwner, "密码不能写在地址中", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = ServerChoiceFile(folder.path());
        QFile::remove(file);
        if (!c.folderFile.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.folderFile);
            out.close();
            ASSERT_TRUE(out.setPermissions(c.permissions));
        }
        StartRecord record;
        record.changeAnswer = c.change;
        int asked = 0;
        const std::optional<int> ended = StartOnChosenServer(folder.path(), c.option, record.hooks([&](const QString&) {
            ++asked;
            return std::nullopt;
        }));
        EXPECT_EQ(ended, std::optional<int>(1));
        EXPECT_EQ(asked, 0);
        // A server of database.conf's: the reason, and whether to change it
        // (else the program could never be reached to change it).
        const bool fromFile = c.option.isEmpty();
        const QStringList& shown = fromFile ? record.questions : record.told;
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ((fromFile ? record.told : record.questions).size(), 0);
        EXPECT_NE(shown.value(0).indexOf(QString::fromUtf8(c.words)), -1) << shown.value(0).toStdString();
        EXPECT_EQ(shown.value(0).endsWith(kChangeServerQuestion), fromFile);
        EXPECT_EQ(record.changedFor, fromFile && c.change ? QStringList{folder.path()} : QStringList{});
        EXPECT_TRUE(App().server.uri.isEmpty());
    }
    // No server chosen: the start goes on with the data folder's files.
    QFile::remove(ServerChoiceFile(folder.path()));
    StartRecord record;
    EXPECT_EQ(StartOnChosenServer(folder.path(), {}, record.hooks()), std::nullopt);
    EXPECT_TRUE(record.told.isEmpty());
    EXPECT_TRUE(App().server.uri.isEmpty());
}

TEST(ServerStart, TheServersPasswordIsAskedInItsDialogAndRememberedWhenTheBoxIsTicked)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    LibpqPasswordFile noPasswordFile;
    const QString right = QStringLiteral("start-pass");
    cluster->setPasswordRole(right);
    ASSERT_TRUE(InitializeServer(*ServerConnection::open(cluster->createDatabase(QStringLiteral("start")))).isOk());
    const QString uri = cluster->passwordRoleUriOf(QStringLiteral("start"));
    QTemporaryDir folder;
    qunsetenv("VELTRIM_DATABASE");

    struct Case {
        const char* name;
        QString typed; // empty: the dialog is cancelled
        bool remember;
        std::optional<int> ended;
        const char* words;
    };
    const Case cases[] = {
        {"wrong password", QStringLiteral("wrong"), true, 1, "拒绝登录"},
        {"cancelled", {}, false, 0, ""},
        {"right, not remembered", right, false, std::nullopt, ""},
        {"right, remembered", right, true, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App().server = {};
        StartRecord record;
        QString title;
        ModalAnswer<ServerPasswordDialog> user([&](ServerPasswordDialog& dialog) {
            title = dialog.windowTitle();
            if (c.typed.isEmpty()) {
                dialog.reject();
                return;
            }
            dialog.passwordEdit()->setText(c.typed);
            dialog.rememberBox()->setChecked(c.remember);
            dialog.okButton()->click();
        });
        const std::optional<int> ended = StartOnChosenServer(folder.path(), uri, record.hooks());
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(user.answered(), 1);
        EXPECT_EQ(title, QStringLiteral("数据库服务器密码"));
        if (*c.words) {
            ASSERT_EQ(record.told.size(), 1);
            EXPECT_NE(record.told.value(0).indexOf(QString::fromUtf8(c.words)), -1) << record.told.value(0).toStdString();
        } else {
            EXPECT_TRUE(record.told.isEmpty()) << record.told.join(u'\n').toStdString();
        }
        EXPECT_EQ(record.keyring->stored, c.remember && !c.ended ? QStringList{uri} : QStringList{});
        if (c.ended) {
            EXPECT_TRUE(App().server.uri.isEmpty());
        } else {
            EXPECT_EQ(App().server.uri, uri);
            EXPECT_EQ(App().server.password, right);
            EXPECT_NO_THROW(ServerConnection::open(App().server));
        }
    }
    // Remembered: the next start asks nothing.
    StartRecord record;
    record.keyring->kept = right;
    int asked = 0;
    EXPECT_EQ(StartOnChosenServer(folder.path(), uri, record.hooks([&](const QString&) {
                  ++asked;
                  return std::nullopt;
              })),
              std::nullopt);
    EXPECT_EQ(asked, 0);
    App().server = {};
}
