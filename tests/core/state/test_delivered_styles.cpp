// The templates of the delivered print styles follow a newer package unless
// the user changed them.
#include "core/state/delivered_styles.h"
#include "support/print_qstring.h"
#include "support/small_filesystem.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

class DeliveredStylesTest : public ::testing::Test {
protected:
    QTemporaryDir installed, user;
    QString shipped(const QString& name) const { return installed.path() + "/" + name; }
    QString own(const QString& name) const { return user.path() + "/" + name; }
    // A package: every template it ships, with its content.
    void install(const std::map<QString, QByteArray>& files)
    {
        QDir(installed.path()).removeRecursively();
        QDir().mkpath(installed.path());
        for (const auto& [name, content] : files)
            WriteFile(shipped(name), content);
    }
};

} // namespace

TEST_F(DeliveredStylesTest, UneditedStylesFollowThePackageEditedAndDeletedOnesStayTheUsers)
{
    install({{"ss_receipt_y1.fr3", "A y1"}, {"ss_receipt_n1.fr3", "A n1"}, {"ss_receipt_y2.fr3", "A y2"}});
    FollowedStyles first;
    ASSERT_TRUE(FollowDeliveredStyles(user.path(), installed.path(), &first).isOk());
    EXPECT_EQ(first.added, (QStringList{"ss_receipt_n1.fr3", "ss_receipt_y1.fr3", "ss_receipt_y2.fr3"}));

    // The user edits n1 in the designer and deletes the style of y2.
    WriteFile(own("ss_receipt_n1.fr3"), "my n1");
    QFile::remove(own("ss_receipt_y2.fr3"));

    // Package B changes every template and adds one.
    install({{"ss_receipt_y1.fr3", "B y1"}, {"ss_receipt_n1.fr3", "B n1"}, {"ss_receipt_y2.fr3", "B y2"},
             {"ss_receipt_y3.fr3", "B y3"}});
    FollowedStyles second;
    ASSERT_TRUE(FollowDeliveredStyles(user.path(), installed.path(), &second).isOk());
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_y1.fr3")), "B y1");
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_n1.fr3")), "my n1");
    EXPECT_FALSE(QFile::exists(own("ss_receipt_y2.fr3")));
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_y3.fr3")), "B y3");
    EXPECT_EQ(second.replaced, QStringList{"ss_receipt_y1.fr3"});
    EXPECT_EQ(second.kept, QStringList{"ss_receipt_n1.fr3"});
    EXPECT_EQ(second.added, QStringList{"ss_receipt_y3.fr3"});

    // Package C: the style replaced by B is still unedited and follows again;
    // the edited one stays edited even when C's equals an older delivery.
    install({{"ss_receipt_y1.fr3", "C y1"}, {"ss_receipt_n1.fr3", "A n1"}});
    ASSERT_TRUE(FollowDeliveredStyles(user.path(), installed.path()).isOk());
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_y1.fr3")), "C y1");
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_n1.fr3")), "my n1");
    // Nothing changed: nothing to do.
    EXPECT_EQ(FollowDeliveredStyles(user.path(), installed.path()).kind(), Outcome::Kind::NothingToDo);
}

TEST_F(DeliveredStylesTest, AFolderWithoutARecordKeepsWhatDiffersAndFollowsWhatEqualsThePackage)
{
    // A folder of an earlier release: full copies, no record.
    install({{"ss_receipt_y1.fr3", "A y1"}, {"ss_receipt_n1.fr3", "A n1"}});
    WriteFile(own("ss_receipt_y1.fr3"), "A y1");
    WriteFile(own("ss_receipt_n1.fr3"), "changed long ago");
    EXPECT_NE(FollowDeliveredStyles(user.path(), installed.path()).kind(), Outcome::Kind::Failed);

    install({{"ss_receipt_y1.fr3", "B y1"}, {"ss_receipt_n1.fr3", "B n1"}});
    ASSERT_TRUE(FollowDeliveredStyles(user.path(), installed.path()).isOk());
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_y1.fr3")), "B y1");
    EXPECT_EQ(ReadFileBytes(own("ss_receipt_n1.fr3")), "changed long ago");
}

TEST(DeliveredStyles, AStyleThatCannotBeWrittenOnAFullDiskIsLeftWholeAndFollowsLater)
{
    SmallFilesystem small(256 * 1024);
    if (!small.available())
        GTEST_SKIP() << small.problem().toStdString();
    QTemporaryDir installed;
    const QString user = small.path() + "/Print";
    const QByteArray a(150 * 1024, 'a'), b(150 * 1024, 'b');
    WriteFile(installed.path() + "/ss_receipt_y1.fr3", a);
    ASSERT_TRUE(FollowDeliveredStyles(user, installed.path()).isOk());
    // B's template needs room beside A's until it takes its name: there is none.
    WriteFile(installed.path() + "/ss_receipt_y1.fr3", b);
    const Outcome failed = FollowDeliveredStyles(user, installed.path());
    EXPECT_EQ(failed.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(failed.message().contains("ss_receipt_y1.fr3")) << failed.message();
    EXPECT_EQ(ReadFileBytes(user + "/ss_receipt_y1.fr3"), a);
    ASSERT_TRUE(small.resize(4 << 20));
    ASSERT_TRUE(FollowDeliveredStyles(user, installed.path()).isOk());
    EXPECT_EQ(ReadFileBytes(user + "/ss_receipt_y1.fr3"), b);
}
