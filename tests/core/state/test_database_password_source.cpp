#include "core/state/database_password_source.h"

#include "core/db/database_password.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FakeKeyring final : public PasswordKeyring {
public:
    std::optional<QString> kept;
    QString askedFor;
    std::optional<QString> lookup(const QString& dataFolder) override
    {
        askedFor = dataFolder;
        return kept;
    }
    bool store(const QString&, const QString& password) override
    {
        kept = password;
        return true;
    }
};

// Sets or clears an environment variable for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), was_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, was_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray was_;
    bool had_;
};

class PasswordSourceTest : public ::testing::Test {
protected:
    QString writeFile(const QByteArray& content, QFile::Permissions permissions)
    {
        const QString path = dir.filePath(QString("pw%1").arg(++count));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    }
    QTemporaryDir dir;
    int count = 0;
    ScopedVariable noEnvironment{"VELTRIM_DB_PASSWORD", QByteArray()};
};

const QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

TEST_F(PasswordSourceTest, APasswordFileIsReadOnlyWhenItIsTheUsersAlone)
{
    struct Case {
        QByteArray content;
        QFile::Permissions permissions;
        bool accepted;
        QString password;
    };
    const Case cases[] = {
        {"店铺密码\n", kOwner, true, "店铺密码"},
        {"with spaces  \r\nsecond line\n", kOwner, true, "with spaces  "},
        {"no-newline", QFile::ReadOwner, true, "no-newline"},
        {"secret\n", kOwner | QFile::ReadGroup, false, {}},
        {"secret\n", kOwner | QFile::ReadOther, false, {}},
        {"secret\n", kOwner | QFile::WriteOther, false, {}},
        {"\n", kOwner, false, {}},
        {"", kOwner, false, {}},
    };
    for (const Case& c : cases) {
        const QString file = writeFile(c.content, c.permissions);
        SCOPED_TRACE(c.content.toStdString());
        QString password;
        const Outcome read = ReadPasswordFile(file, password);
        EXPECT_EQ(read.isOk(), c.accepted) << read.message().toStdString();
        EXPECT_EQ(password, c.password);
        if (!c.accepted) {
            EXPECT_TRUE(read.message().contains(file));
            EXPECT_FALSE(read.message().contains("secret"));
        }
    }
    const QString readable = writeFile("secret\n", kOwner | QFile::ReadOther);
    QString password;
    EXPECT_EQ(ReadPasswordFile(readable, password).message(), PasswordFileNotPrivateText(readable));
    const QString missing = dir.filePath("missing");
    EXPECT_EQ(ReadPasswordFile(missing, password).message(), PasswordFileUnreadableText(missing));
}

TEST_F(PasswordSourceTest, TheFileComesFirstThenTheEnvironmentThenTheKeyringThenTheDeliveredPassword)
{
    const QString file = writeFile("from-file\n", kOwner);
    FakeKeyring keyring;
    keyring.kept = QStringLiteral("from-keyring");
    ChosenPassword chosen;

    {
        ScopedVariable environment("VELTRIM_DB_PASSWORD", "from-environment");
        ASSERT_TRUE(ChooseDatabasePassword("/data", file, &keyring, chosen).isOk());
        EXPECT_EQ(chosen.password, "from-file");
        EXPECT_EQ(chosen.source, PasswordSource::File);
        ASSERT_TRUE(ChooseDatabasePassword("/data", {}, &keyring, chosen).isOk());
        EXPECT_EQ(chosen.password, "from-environment");
        EXPECT_EQ(chosen.source, PasswordSource::Environment);
    }
    ASSERT_TRUE(ChooseDatabasePassword("/data", {}, &keyring, chosen).isOk());
    EXPECT_EQ(chosen.password, "from-keyring");
    EXPECT_EQ(chosen.source, PasswordSource::Keyring);
    EXPECT_EQ(keyring.askedFor, "/data");

    keyring.kept.reset();
    ASSERT_TRUE(ChooseDatabasePassword("/data", {}, &keyring, chosen).isOk());
    EXPECT_EQ(chosen.password, DeliveredDatabasePassword());
    EXPECT_EQ(chosen.source, PasswordSource::Delivered);
    ASSERT_TRUE(ChooseDatabasePassword("/data", {}, nullptr, chosen).isOk());
    EXPECT_EQ(chosen.source, PasswordSource::Delivered);
}

TEST_F(PasswordSourceTest, ARefusedFileStopsTheChoiceInsteadOfFallingBack)
{
    const QString file = writeFile("from-file\n", kOwner | QFile::ReadGroup);
    FakeKeyring keyring;
    keyring.kept = QStringLiteral("from-keyring");
    ChosenPassword chosen;
    const Outcome outcome = ChooseDatabasePassword("/data", file, &keyring, chosen);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(outcome.message(), PasswordFileNotPrivateText(file));
}

TEST(DesktopKeyringTest, WithoutASessionBusItFindsAndKeepsNothingAtOnce)
{
    ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    const std::unique_ptr<PasswordKeyring> keyring = DesktopKeyring();
    EXPECT_FALSE(keyring->lookup("/data").has_value());
    EXPECT_FALSE(keyring->store("/data", "secret"));
}
