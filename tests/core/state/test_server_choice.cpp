// Which server a program works on: option, environment, database.conf, in
// that order; addresses with a password and files others can read are refused.

#include "core/state/server_choice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct UriCase {
    const char* uri;
    bool accepted;
};

class ServerUris : public ::testing::TestWithParam<UriCase> {};

} // namespace

TEST_P(ServerUris, OnlyPostgresAddressesWithoutAPasswordAreTaken)
{
    EXPECT_EQ(CheckServerUri(QString::fromUtf8(GetParam().uri)).isOk(), GetParam().accepted) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerUris,
    ::testing::Values(UriCase{"postgresql://cashier@192.168.1.10:5432/shop?sslmode=verify-full", true},
                      UriCase{"postgres://db.example/shop", true},
                      UriCase{"postgresql://cashier:secret@host/shop", false},
                      UriCase{"postgresql://cashier@host/shop?password=secret", false},
                      UriCase{"mysql://host/shop", false}, UriCase{"/home/me/shop", false},
                      UriCase{"postgresql:///shop", false}));

TEST(ServerChoice, TheOptionGoesBeforeTheEnvironmentAndTheEnvironmentBeforeTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteServerChoice(folder.path(), QStringLiteral("postgresql://a@file/shop")).isOk());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(ServerChoiceFile(folder.path())) & others);
    ServerChoice chosen;
    ASSERT_TRUE(ChooseServer(folder.path(), {}, chosen).isOk());
    EXPECT_EQ(chosen.uri, QStringLiteral("postgresql://a@file/shop"));
    EXPECT_EQ(chosen.source, ServerSource::FolderFile);
    qputenv("VELTRIM_DATABASE", "postgresql://a@env/shop");
    ASSERT_TRUE(ChooseServer(folder.path(), {}, chosen).isOk());
    EXPECT_EQ(chosen.source, ServerSource::Environment);
    ASSERT_TRUE(ChooseServer(folder.path(), QStringLiteral("postgresql://a@option/shop"), chosen).isOk());
    EXPECT_EQ(chosen.uri, QStringLiteral("postgresql://a@option/shop"));
    qunsetenv("VELTRIM_DATABASE");
    ASSERT_TRUE(WriteServerChoice(folder.path(), {}).isOk());
    ASSERT_TRUE(ChooseServer(folder.path(), {}, chosen).isOk());
    EXPECT_EQ(chosen.source, ServerSource::None);
    EXPECT_TRUE(chosen.uri.isEmpty());
}

TEST(ServerChoice, AFileOthersCanReadOrAnAddressWithAPasswordIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteServerChoice(folder.path(), QStringLiteral("postgresql://a@host/shop")).isOk());
    QFile::setPermissions(ServerChoiceFile(folder.path()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ServerChoice chosen;
    const Outcome readable = ChooseServer(folder.path(), {}, chosen);
    EXPECT_EQ(readable.kind(), Outcome::Kind::Refused);
    EXPECT_NE(readable.message().indexOf(QStringLiteral("0600")), -1);
    EXPECT_TRUE(chosen.uri.isEmpty());
    const Outcome secret = WriteServerChoice(folder.path(), QStringLiteral("postgresql://a:pw@host/shop"));
    EXPECT_EQ(secret.kind(), Outcome::Kind::Refused);
    EXPECT_NE(secret.message().indexOf(QStringLiteral(".pgpass")), -1);
}
