// The release the package shows and the short version in the database file
// names belong together: a release 8.2.0 with files named 8.1 would open
// another version's databases.
#include "core/common/program_version.h"
#include "ui/state/app.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(ProgramVersion, TheReleaseIsThreePartsBeginningWithTheFileNameVersion)
{
    const QStringList parts = ReleaseVersionText().split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3) << ReleaseVersionText().toStdString();
    for (const QString& part : parts) {
        bool number = false;
        part.toUInt(&number);
        EXPECT_TRUE(number) << ReleaseVersionText().toStdString();
    }
    EXPECT_EQ(parts.mid(0, 2).join(QLatin1Char('.')), ProgramVersionText());
    EXPECT_EQ(ReleaseVersionText(), QStringLiteral("8.1.0"));
}

TEST(ProgramVersion, TheDeliveredWebSiteIsTheHomePage)
{
    InitAppState(QStringLiteral("/nonexistent/veltrim"));
    EXPECT_EQ(App().settings.webSite, DeliveredWebSite());
    EXPECT_EQ(DeliveredWebSite(), QStringLiteral("https://www.veltrim.example"));
    EXPECT_TRUE(App().settings.versionInfoUrl.startsWith(DeliveredWebSite() + "/down/upload/soft/x86/8.1/"));
}
