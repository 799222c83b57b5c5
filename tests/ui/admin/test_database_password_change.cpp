// "修改数据库密码" in 系统设置: administrators change the password of the
// three database files; the handle and the keyring take the new one.
#include "core/admin/database_rekey.h"
#include "core/auth/authority.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "ui/state/app.h"
#include "core/state/folder_access.h"
#include "core/state/password_keyring.h"
#include "support/modal_answer.h"
#include "support/postgres_cluster.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/admin/database_password_change.h"
#include "ui/admin/system_settings_dialog.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

// Mixes Chinese and ASCII characters, so the tests also cover non-ASCII text on its way through
// dialog, files and keyring.
const QString kNewPassword = QStringLiteral("店里的-Secret-2027");

// Keeps passwords in memory by folder. With answers false it stands for a system without a
// keyring: store reports failure and keeps nothing, so lookup finds nothing either.
class RecordingKeyring final : public PasswordKeyring {
public:
    explicit RecordingKeyring(bool answers) : answers_(answers) {}
    std::optional<QString> lookup(const QString& folder) override
    {
        const auto found = kept.find(folder);
        return found == kept.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    bool store(const QString& folder, const QString& password) override
    {
        if (answers_)
            kept[folder] = password;
        return answers_;
    }
    std::map<QString, QString> kept;

private:
    bool answers_;
};

// The query makes SQLite read the file, so a wrong password that opening alone might let through
// still ends in the catch. A database without any schema entry counts 0 and gives false too.
bool OpensWith(const QString& file, const QString& password)
{
    try {
        auto con = DbConnection::open(file, password);
        return con->scalar(QStringLiteral("select count(*) from sqlite_master")).toInt() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

QStringList DatabaseFiles(const QString& folder)
{
    return {DataDatabasePath(folder), GridDatabasePath(folder), UpdateDatabasePath(folder)};
}

// The operator name is the same for all callers, so rightsClass alone makes the difference between
// the tests.
void LogInAs(const QString& rightsClass)
{
    App().session.operatorName = QStringLiteral("管理员");
    App().session.rightsClass = rightsClass;
}

// 系统设置 opened by an administrator in the program, which holds the data
// folder shared; what it tells goes to told.
struct SettingsBesideProgram {
    explicit SettingsBesideProgram(const QString& folder, bool keyringAnswers = true)
        : keyring(std::make_shared<RecordingKeyring>(keyringAnswers))
    {
        // EXPECT instead of ASSERT, because ASSERT returns from the function and cannot be used in
        // a constructor. The wait of 0ms means the lock must be free at once.
        EXPECT_TRUE(FolderLock::acquire(folder, FolderAccess::Shared, "Veltrim 程序", 0ms, program).isOk());
        dialog.setFolderLock(&program);
        dialog.setKeyring(keyring);
        // The hook captures this, so the object must stay where it was constructed.
        dialog.setInfoHook([this](const QString& text) { told << text; });
    }
    // Logged in before the dialog is made: it shows the button to administrators only.
    bool loggedIn = (LogInAs(kAdministratorRights), true);
    // Members are built in the order declared and destroyed in reverse, so the dialog, which holds
    // a pointer to this lock, goes before it. The structured bindings in the tests follow the same
    // order; adding or moving a member means changing them too.
    FolderLock program;
    std::shared_ptr<RecordingKeyring> keyring;
    SystemSettingsDialog dialog;
    QStringList told;
};

// Types the two passwords into the dialog and presses OK.
ModalAnswer<NewDatabasePasswordDialog> TypeNewPassword(const QString& first, const QString& second)
{
    // The strings are captured by value because the callback runs when the dialog comes up, after
    // this function has returned. The caller must keep the returned object alive until then.
    return ModalAnswer<NewDatabasePasswordDialog>([first, second](NewDatabasePasswordDialog& dialog) {
        dialog.firstEdit()->setText(first);
        dialog.secondEdit()->setText(second);
        dialog.accept();
    });
}

// 系统设置 without the button "修改数据库密码": the change reached all the
// same is refused before a password is asked; what it told.
QString RefusalWithoutTheButton()
{
    SystemSettingsDialog dialog;
    QStringList told;
    dialog.setInfoHook([&](const QString& text) { told << text; });
    // A child of a window that is not shown is never visible, so the check of the button below
    // means something only after show().
    dialog.show();
    EXPECT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    EXPECT_FALSE(dialog.databasePasswordButton()->isVisible());
    // Armed although no dialog is expected: if one did come up, it would be answered and counted
    // instead of blocking the test.
    auto answer = TypeNewPassword(kNewPassword, kNewPassword);
    dialog.changeDatabasePassword();
    // Lets a prompt that was merely queued appear before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.answered(), 0);
    EXPECT_EQ(told.size(), 1);
    // value(0) gives an empty string if nothing was told, so the caller's comparison fails instead
    // of the access crashing.
    return told.value(0);
}

} // namespace

TEST(DatabasePasswordChange, TheButtonRekeysAllThreeFilesAndKeepsThePasswordWhereAKeyringTakesIt)
{
    // Each round gets new databases, since the first one leaves its files with the new password.
    for (const bool keyringAnswers : {true, false}) {
        SCOPED_TRACE(keyringAnswers ? "keyring answers" : "no keyring");
        TestDatabases dbs;
        SettingsBesideProgram settings(dbs.appDir(), keyringAnswers);
        auto& [loggedIn, program, keyring, dialog, told] = settings;
        dialog.show();
        ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
        ASSERT_TRUE(dialog.databasePasswordButton()->isVisible());

        const auto answer = TypeNewPassword(kNewPassword, kNewPassword);
        dialog.databasePasswordButton()->click();
        // The change goes on after click() returns; it is over once a message has been told and
        // the dialog is no longer busy.
        ASSERT_TRUE(WaitUntil([&] { return !told.isEmpty() && !dialog.busy(); }));
        EXPECT_EQ(answer.answered(), 1);
        // One message of two lines. The second depends on the keyring, and a keyring that does not
        // answer leaves the change itself in force, as the checks below show.
        EXPECT_EQ(told, QStringList{kDatabasePasswordChanged + "\n"
                                    + (keyringAnswers ? kPasswordKeptInKeyring : kNoKeyringForPassword)});
        EXPECT_EQ(App().database.password(), kNewPassword);
        // Releases the pooled connections before the files are opened separately.
        App().database.closeIdle();
        for (const QString& file : DatabaseFiles(dbs.appDir())) {
            EXPECT_TRUE(OpensWith(file, kNewPassword)) << file.toStdString();
            // Both directions are needed: the line above shows that the new password works, this
            // one that the old one has stopped working.
            EXPECT_FALSE(OpensWith(file, DeliveredDatabasePassword())) << file.toStdString();
        }
        if (keyringAnswers)
            EXPECT_EQ(keyring->lookup(dbs.appDir()), std::optional<QString>(kNewPassword));
        else
            EXPECT_TRUE(keyring->kept.empty());
        // The program works on with the new password and holds the folder shared again.
        EXPECT_NO_THROW(DataColumn("select count(*) from xt_accountset"));
        EXPECT_EQ(program.access(), FolderAccess::Shared);
    }
}

TEST(DatabasePasswordChange, RefusedWhileAnotherProcessWorksOnTheFolder)
{
    TestDatabases dbs;
    SettingsBesideProgram settings(dbs.appDir());
    auto& [loggedIn, program, keyring, dialog, told] = settings;
    // A second shared hold sits beside the program's without conflict. The change is refused all
    // the same, because it cannot go ahead while someone else holds the folder.
    FolderLock cli;
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "veltrim-cli import", 0ms, cli).isOk());
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    const auto answer = TypeNewPassword(kNewPassword, kNewPassword);
    dialog.changeDatabasePassword();
    ASSERT_TRUE(WaitUntil([&] { return !told.isEmpty() && !dialog.busy(); }));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(kFolderInUseText)) << told[0].toStdString();
    // The holder is named by the text it passed to acquire.
    EXPECT_TRUE(told[0].contains("veltrim-cli import")) << told[0].toStdString();
    // A refusal must leave everything as it was: the handle's password, the three files, the
    // keyring and the program's shared hold.
    EXPECT_EQ(App().database.password(), DeliveredDatabasePassword());
    App().database.closeIdle();
    for (const QString& file : DatabaseFiles(dbs.appDir()))
        EXPECT_TRUE(OpensWith(file, DeliveredDatabasePassword())) << file.toStdString();
    EXPECT_TRUE(keyring->kept.empty());
    EXPECT_EQ(program.access(), FolderAccess::Shared);
}

TEST(DatabasePasswordChange, AnOperatorWithoutAdministratorRightsNeitherSeesNorUsesIt)
{
    TestDatabases dbs;
    // The login comes before RefusalWithoutTheButton makes its dialog, which decides by these
    // rights whether to show the button.
    LogInAs(QStringLiteral("普通权限"));
    // Reached all the same (a shortcut, a script): refused before anything is asked.
    EXPECT_EQ(RefusalWithoutTheButton(), AdministratorRefusalText());
    EXPECT_EQ(App().database.password(), DeliveredDatabasePassword());
    App().database.closeIdle();
    EXPECT_TRUE(OpensWith(DataDatabasePath(dbs.appDir()), DeliveredDatabasePassword()));
}

TEST(DatabasePasswordChange, TheDialogRefusesTwoDifferentOrEmptyPasswords)
{
    // Inequality is reported ahead of emptiness: "abc123" with "" gives kPasswordsDiffer, while ""
    // with "" is equal and gives kDatabasePasswordEmpty. The row without a refusal text expects
    // the dialog to accept.
    const struct {
        const char* first;
        const char* second;
        QString refusal;
    } cases[] = {{"abc123", "abc124", kPasswordsDiffer},
                 {"abc123", "", kPasswordsDiffer},
                 {"", "", kDatabasePasswordEmpty},
                 {"abc123", "abc123", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        // A new dialog per case, so that neither result() nor the texts carry over from the one
        // before.
        NewDatabasePasswordDialog dialog;
        QStringList told;
        dialog.setInfoHook([&](const QString& text) { told << text; });
        dialog.firstEdit()->setText(QString::fromUtf8(c.first));
        dialog.secondEdit()->setText(QString::fromUtf8(c.second));
        dialog.accept();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.password(), QString::fromUtf8(c.first));
        } else {
            EXPECT_EQ(told, QStringList{c.refusal});
            // accept() was called, but the refused dialog must not close as accepted; result()
            // shows that.
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST(DatabasePasswordChange, OnAServerTheButtonIsLeftOutAndAChangeIsRefusedBeforeAnythingIsAsked)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    TestDatabases dbs;
    const QString uri = cluster->createDatabase(QStringLiteral("password_change"));
    ASSERT_TRUE(InitializeServer(*ServerConnection::open(uri)).isOk());
    // TestDatabases' own handle is kept and put back before dbs is destroyed, because its
    // destructor works on App().database.
    const Database files = App().database;
    App().database = Database(dbs.appDir(), ServerLogin{uri, {}});
    // Logged in with full rights, so the refusal can come from the server and not from missing
    // rights.
    LogInAs(kAdministratorRights);
    EXPECT_EQ(RefusalWithoutTheButton(), kDatabasePasswordOnServer);
    App().database = files;
    // A password change on files leaves a backup behind, so the missing folder shows that the
    // refusal came before that step.
    EXPECT_FALSE(QDir(BackupFolder(dbs.appDir())).exists());
    for (const QString& file : DatabaseFiles(dbs.appDir()))
        EXPECT_TRUE(OpensWith(file, DeliveredDatabasePassword())) << file.toStdString();
}
