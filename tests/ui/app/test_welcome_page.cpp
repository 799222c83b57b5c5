#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/app/welcome_page.h"
#include "ui/common/main_client_size.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>
#include <map>

namespace {

// Link targets of the navigation page and the commands they run.
const std::pair<const char*, const char*> kLinks[] = {
    {"ShowForm_KHML", "客户目录"},       {"ShowForm_CPML", "产品目录"},       {"ShowForm_PLDRKSJ", "批量导入收据"},
    {"ShowForm_DJCX", "单据查询"},       {"ShowForm_YMXKD", "有明细收据开单"}, {"ShowForm_WMXKD", "无明细收据开单"},
    {"ShowForm_HZTJ", "单据汇总统计"},   {"ShowForm_MXTJ", "单据明细统计"},   {"ShowForm_XTSZ", "系统设置"},
    {"ShowForm_WDSZ", "我的设置"},       {"ShowForm_DYPZ", "打印配置"},
};

QString ShippedNavigator()
{
    // The macro has to be a string literal, since it is joined to the rest at compile time.
    // absolutePath() also resolves the ".." step.
    return QDir(QStringLiteral(VELTRIM_SQL_DIR "/../Navigator")).absolutePath();
}

// Copies all files with their subfolders, so from/a/b.png becomes to/a/b.png, and stops at the
// first failure. QFile::copy does not overwrite, so the target must not hold these files yet. A
// source without files counts as success.
bool CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        // QFile::copy does not create folders, so the target's folder must exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// Points the program folder somewhere else for one test.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& dir)
        : saved_(App().facts.appDir)
    {
        App().facts.appDir = dir;
    }
    // App() is shared by all tests in the process, so the old folder is put back even when a test
    // leaves early through ASSERT.
    ~ProgramFolder() { App().facts.appDir = saved_; }

private:
    QString saved_;
};

struct ShownPage {
    ShownPage()
    {
        page.resize(1200, 800);
        page.show();
        loaded = QTest::qWaitFor([&] { return page.isLoaded(); }, 5000);
    }
    QTextBrowser* browser() { return page.browser(); }

    // The viewport point of the first character of each link, by target.
    std::map<QString, QPoint> linkPositions()
    {
        std::map<QString, QPoint> out;
        QTextDocument* doc = browser()->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const QString href = f.charFormat().anchorHref();
                // A link can consist of several fragments, such as a picture and its text; only
                // the first one counts.
                if (href.isEmpty() || out.count(href))
                    continue;
                QTextCursor c(doc);
                c.setPosition(f.position());
                // cursorRect() answers in viewport coordinates, the ones a mouse click on the
                // viewport needs. Its left edge lies on the border of the first character, so the
                // point is moved 8 pixels inside.
                const QRect r = browser()->cursorRect(c);
                out[href] = QPoint(r.left() + 8, r.center().y());
            }
        return out;
    }

    WelcomePage page;
    bool loaded = false;
};

} // namespace

TEST(WelcomePage, CommandLinksAskForTheirCommand)
{
    WelcomePage page;
    QSignalSpy spy(&page, &WelcomePage::commandRequested);
    for (const auto& [target, caption] : kLinks) {
        const QString t = QLatin1String(target);
        for (const QString& address : {t, "file:///opt/veltrim/Navigator/" + t, "http://www.example.com/a/" + t + "?x=1"}) {
            spy.clear();
            page.openLink(QUrl(address));
            ASSERT_EQ(spy.count(), 1) << address.toStdString();
            EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8(caption)) << address.toStdString();
        }
    }
    EXPECT_EQ(WelcomePage::LinkCommands().size(), qsizetype(std::size(kLinks)));
}

TEST(WelcomePage, OtherLinksDoNothing)
{
    WelcomePage page;
    QSignalSpy spy(&page, &WelcomePage::commandRequested);
    for (const char* address : {"index.html", "ShowForm_DJCX.html", "showform_djcx", "ShowForm_", "ShowForm_DJCX/",
                                "https://www.example.com/", "mailto:someone@example.com", "#top", "",
                                "file:///opt/veltrim/Navigator/index.html", "javascript:ShowForm_DJCX()"})
        page.openLink(QUrl(QString::fromUtf8(address)));
    EXPECT_EQ(spy.count(), 0);
}

TEST(WelcomePage, TakesTheMainWindowsClientSizeButNeverLessThanItsMinimum)
{
    const std::pair<QSize, QSize> cases[] = {
        {QSize(1200, 760), QSize(1200, 760)}, {QSize(600, 400), QSize(835, 500)}, {QSize(0, 0), QSize(835, 500)}};
    for (const auto& [client, expected] : cases) {
        SetMainClientSize(client);
        WelcomePage page;
        EXPECT_EQ(page.size(), expected);
        EXPECT_EQ(page.minimumSize(), QSize(835, 500));
        EXPECT_EQ(page.windowTitle(), QStringLiteral("导航窗口"));
        EXPECT_EQ(page.objectName(), QStringLiteral("TFrm_XT_Welcome"));
    }
    SetMainClientSize({0, 0});
}

TEST(WelcomePage, AMissingPageShowsAnEmptyPage)
{
    // The folder has no Navigator/index.html. Loading must still end, with a visible page that has
    // neither text nor source.
    QTemporaryDir empty;
    ProgramFolder folder(empty.path());
    ShownPage shown;
    ASSERT_TRUE(shown.loaded);
    EXPECT_TRUE(shown.browser()->toPlainText().isEmpty());
    EXPECT_TRUE(shown.browser()->source().isEmpty());
    EXPECT_TRUE(shown.page.isVisible());
}

TEST(WelcomePage, ShippedPageLinksEveryCommandWithItsPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CopyFolder(ShippedNavigator(), dir.path() + "/Navigator"));
    ProgramFolder folder(dir.path());
    ShownPage shown;
    ASSERT_TRUE(shown.loaded);
    EXPECT_EQ(shown.browser()->source(), QUrl::fromLocalFile(dir.path() + "/Navigator/index.html"));

    const std::map<QString, QPoint> links = shown.linkPositions();
    QStringList found;
    for (const auto& [href, point] : links)
        found << href;
    QStringList expected;
    for (const auto& [target, caption] : kLinks)
        expected << QLatin1String(target);
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);

    // Every picture the page shows is there and readable.
    int pictures = 0;
    QTextDocument* doc = shown.browser()->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                EXPECT_FALSE(QImage(dir.path() + "/Navigator/" + name).isNull()) << name.toStdString();
                ++pictures;
            }
    EXPECT_GE(pictures, int(std::size(kLinks)));

    // A click on a link's picture asks for its command.
    QSignalSpy spy(&shown.page, &WelcomePage::commandRequested);
    for (const auto& [target, caption] : kLinks) {
        const auto it = links.find(QLatin1String(target));
        if (it == links.end())
            continue;
        spy.clear();
        QTest::mouseClick(shown.browser()->viewport(), Qt::LeftButton, {}, it->second);
        ASSERT_EQ(spy.count(), 1) << target;
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(shown.browser()->source(), QUrl::fromLocalFile(dir.path() + "/Navigator/index.html"));
}

TEST(WelcomePage, ShippedPageIsAFlowChartInThreeRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CopyFolder(ShippedNavigator(), dir.path() + "/Navigator"));
    ProgramFolder folder(dir.path());
    ShownPage shown;
    ASSERT_TRUE(shown.loaded);
    const std::map<QString, QPoint> at = shown.linkPositions();
    // The lookups below use at(), which throws for a missing target, so an incomplete page is
    // stopped here.
    ASSERT_EQ(at.size(), std::size(kLinks));

    // Left to right within each row, rows from top to bottom.
    const QStringList rows[] = {
        {"ShowForm_KHML", "ShowForm_YMXKD", "ShowForm_XTSZ"},
        {"ShowForm_PLDRKSJ", "ShowForm_DJCX", "ShowForm_MXTJ", "ShowForm_WDSZ"},
        {"ShowForm_CPML", "ShowForm_WMXKD", "ShowForm_HZTJ", "ShowForm_DYPZ"},
    };
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < rows[r].size(); ++i) {
            // Up to 4 pixels of difference still count as the same row, measured against the row's
            // first link.
            EXPECT_NEAR(at.at(rows[r][i]).y(), at.at(rows[r][0]).y(), 4) << rows[r][i].toStdString();
            if (i > 0) {
                EXPECT_GT(at.at(rows[r][i]).x(), at.at(rows[r][i - 1]).x()) << rows[r][i].toStdString();
            }
        }
        if (r > 0) {
            // Each row must start more than 40 pixels below the one before, so a wrapped or
            // collapsed table fails.
            EXPECT_GT(at.at(rows[r][0]).y(), at.at(rows[r - 1][0]).y() + 40);
        }
    }
    // The receipt entries stand above and below the bill query, the two totals one above the other.
    EXPECT_NEAR(at.at("ShowForm_YMXKD").x(), at.at("ShowForm_DJCX").x(), 40);
    // Columns need only match within 40 pixels, as the positions mark the start of each link and
    // not its middle.
    EXPECT_NEAR(at.at("ShowForm_WMXKD").x(), at.at("ShowForm_DJCX").x(), 40);
    EXPECT_NEAR(at.at("ShowForm_MXTJ").x(), at.at("ShowForm_HZTJ").x(), 40);
}
