// The dialog "数据库服务器": a bad address is refused and nothing written, a
// good one is kept 0600 (an empty one goes back to the data folder's files),
// and "测试连接" reports what the server answered.

#include "ui/app/server_settings_dialog.h"

#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"
#include "support/modal_answer.h"
#include "support/postgres_cluster.h"
#include "support/test_databases.h"
#include "ui/app/login_dialog.h"
#include "support/wait_until.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecordingKeyring final : public PasswordKeyring {
public:
    std::optional<QString> kept;
    std::optional<QString> lookup(const QString&) override { return kept; }
    bool store(const QString&, const QString& password) override
    {
        kept = password;
        return true;
    }
};

QByteArray FileText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dialog on a data folder of the test's own, its boxes recorded.
struct SettingsOnFolder {
    QTemporaryDir folder;
    std::shared_ptr<RecordingKeyring> keyring = std::make_shared<RecordingKeyring>();
    QStringList told;
    std::optional<AskedServerPassword> typed;
    QStringList questions;
    std::unique_ptr<ServerSettingsDialog> dialog;

    void open()
    {
        dialog = std::make_unique<ServerSettingsDialog>(folder.path(), 2);
        dialog->setKeyring(keyring);
        dialog->setInfoHook([this](const QString& text) { told << text; });
        dialog->setPasswordAsker([this](const QString& question) {
            questions << question;
            return typed;
        });
    }
    QString file() const { return ServerChoiceFile(folder.path()); }
};

} // namespace

TEST(ServerSettingsDialog, ABadAddressIsRefusedWithItsReasonAndNothingIsWritten)
{
    const QByteArray kept = "postgresql://shop@10.0.0.5/shop\n";
    struct Case {
        const char* address;
        const char* words;
    };
    const Case cases[] = {
        {"postgresql://shop:secret@10.0.0.5/shop", "密码不能写在地址中"},
        {"postgresql://shop@10.0.0.5/shop?password=secret", "密码不能写在地址中"},
        {"mysql://shop@10.0.0.5/shop", "不正确"},
        {"10.0.0.5", "不正确"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SettingsOnFolder settings;
        ASSERT_TRUE(WriteServerChoice(settings.folder.path(), QString::fromUtf8(kept).trimmed()).isOk());
        settings.open();
        EXPECT_EQ(settings.dialog->addressEdit()->text(), QString::fromUtf8(kept).trimmed());
        settings.dialog->addressEdit()->setText(QString::fromUtf8(c.address));
        settings.dialog->saveButton()->click();
        ASSERT_EQ(settings.told.size(), 1);
        EXPECT_NE(settings.told.value(0).indexOf(QString::fromUtf8(c.words)), -1) << settings.told.value(0).toStdString();
        EXPECT_FALSE(settings.dialog->saved());
        EXPECT_EQ(FileText(settings.file()), kept);
        // The same address tested: the same reason, and no connection tried.
        settings.dialog->testButton()->click();
        EXPECT_FALSE(settings.dialog->busy());
        EXPECT_NE(settings.dialog->resultLabel()->text().indexOf(QString::fromUtf8(c.words)), -1)
            << settings.dialog->resultLabel()->text().toStdString();
    }
}

TEST(ServerSettingsDialog, AGoodAddressIsKeptForTheUserAloneAndAnEmptyOneGoesBackToTheFolder)
{
    SettingsOnFolder settings;
    settings.open();
    EXPECT_TRUE(settings.dialog->addressEdit()->text().isEmpty());
    const QString address = QStringLiteral("postgresql://shop@10.0.0.5:5433/shop?sslmode=verify-full");
    settings.dialog->addressEdit()->setText(QStringLiteral("  ") + address + QStringLiteral(" "));
    settings.dialog->saveButton()->click();
    EXPECT_TRUE(settings.dialog->saved());
    EXPECT_EQ(FileText(settings.file()), (address + u'\n').toUtf8());
    EXPECT_EQ(QFileInfo(settings.file()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_NE(settings.told.value(0).indexOf(QStringLiteral("重新启动程序后生效")), -1);

    settings.told.clear();
    settings.open();
    EXPECT_EQ(settings.dialog->addressEdit()->text(), address);
    settings.dialog->addressEdit()->clear();
    settings.dialog->saveButton()->click();
    EXPECT_TRUE(settings.dialog->saved());
    EXPECT_FALSE(QFile::exists(settings.file()));
    EXPECT_NE(settings.told.value(0).indexOf(QStringLiteral("本机数据文件夹")), -1);
}

TEST(ServerSettingsDialog, TestingTheConnectionReportsWhatTheServerAnswered)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    LibpqPasswordFile noPasswordFile;
    const QString right = QStringLiteral("open-sesame");
    cluster->setPasswordRole(right);
    ASSERT_TRUE(InitializeServer(*ServerConnection::open(cluster->createDatabase(QStringLiteral("dialog")))).isOk());
    cluster->createDatabase(QStringLiteral("dialog_empty"));
    struct Case {
        const char* name;
        QString address;
        std::optional<AskedServerPassword> typed;
        int questions;
        const char* words;
        bool remembered;
    };
    const std::vector<Case> cases{
        {"refused login", cluster->passwordRoleUriOf(QStringLiteral("dialog")),
         AskedServerPassword{QStringLiteral("wrong"), true}, 1, "拒绝登录", false},
        {"question cancelled", cluster->passwordRoleUriOf(QStringLiteral("dialog")), std::nullopt, 1, "要求输入密码",
         false},
        {"right password", cluster->passwordRoleUriOf(QStringLiteral("dialog")), AskedServerPassword{right, true}, 1,
         "已连接到数据库服务器（PostgreSQL", true},
        {"empty database", cluster->uriOf(QStringLiteral("dialog_empty")), std::nullopt, 0, "服务器数据库尚未建立",
         false},
        {"nobody there", QStringLiteral("postgresql://veltrim@127.0.0.1:1/dialog?connect_timeout=2"), std::nullopt, 0,
         "无法连接到数据库服务器", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsOnFolder settings;
        settings.typed = c.typed;
        settings.open();
        settings.dialog->addressEdit()->setText(c.address);
        settings.dialog->testButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return !settings.dialog->busy(); }));
        EXPECT_EQ(settings.questions.size(), c.questions);
        EXPECT_NE(settings.dialog->resultLabel()->text().indexOf(QString::fromUtf8(c.words)), -1)
            << settings.dialog->resultLabel()->text().toStdString();
        EXPECT_EQ(settings.keyring->kept, c.remembered ? std::optional<QString>(right) : std::nullopt);
        // Testing writes nothing.
        EXPECT_FALSE(QFile::exists(settings.file()));
    }
}

TEST(ServerSettingsDialog, TheStartsLoginWindowOpensIt)
{
    TestDatabases dbs;
    LoginDialog login(LoginDialog::StartUp);
    auto* link = login.findChild<QLabel*>(QStringLiteral("LB_Server"));
    ASSERT_NE(link, nullptr);
    QString title;
    ModalAnswer<ServerSettingsDialog> opened([&](ServerSettingsDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
    });
    emit link->linkActivated(QStringLiteral("server"));
    EXPECT_EQ(opened.answered(), 1);
    EXPECT_EQ(title, QStringLiteral("数据库服务器"));
    // Changing the operator or unlocking works on the server the start chose.
    for (const int mode : {int(LoginDialog::ChangeOperator), int(LoginDialog::Unlock)})
        EXPECT_EQ(LoginDialog(mode).findChild<QLabel*>(QStringLiteral("LB_Server")), nullptr) << mode;
}
