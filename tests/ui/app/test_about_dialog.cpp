/*
 * Checks the about dialog's version label, its web link and its Escape key. Version and address
 * come from the global App() state, so the tests change that state before they create the dialog
 * and put it back afterwards. For the link, a catcher object registered with QDesktopServices
 * takes the address in place of the browser.
 */
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/app/about_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives the addresses the program hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, so it has to stay a slot taking a single QUrl.
    void open(const QUrl& url) { opened << url; }
};

// Version data changed for one test.
class VersionData {
public:
    // The old values are saved in the initialiser, before the body overwrites them.
    VersionData(const QString& release, int build, int db, int soft)
        : saved_{App().facts.releaseVersion, App().facts.buildNo, App().facts.dbRevision, App().facts.softRevision}
    {
        set({release, build, db, soft});
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~VersionData() { set(saved_); }

private:
    struct Values {
        QString release;
        int build, db, soft;
    };
    static void set(const Values& v)
    {
        App().facts.releaseVersion = v.release;
        App().facts.buildNo = v.build;
        App().facts.dbRevision = v.db;
        App().facts.softRevision = v.soft;
    }
    Values saved_;
};

} // namespace

TEST(AboutBox, ShowsTheVersionLabel)
{
    // Runs before any VersionData exists, so it checks the program's own version facts.
    EXPECT_EQ(AboutDialog::VersionLabel(), QStringLiteral("V8.1.0(Build2022031401)[A2-S1]"));
    struct Case {
        const char* release;
        int build, db, soft;
        const char* label;
    };
    const Case cases[] = {
        {"8.1.0", 2022031401, 2, 1, "V8.1.0(Build2022031401)[A2-S1]"},
        {"9.0.2", 7, 13, 4, "V9.0.2(Build7)[A13-S4]"},
    };
    for (const Case& c : cases) {
        // Has to come before the dialog, which shows the version it finds when it is created.
        VersionData data(QString::fromUtf8(c.release), c.build, c.db, c.soft);
        AboutDialog about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("关于我们..."));
        const auto* label = about.findChild<QLabel*>(QStringLiteral("LB_Version"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
    }
}

TEST(AboutBox, ClickingTheWebAddressCopiesAndOpensIt)
{
    const QString saved = App().settings.webSite;
    App().settings.webSite = QStringLiteral("https://www.veltrim.example/about?from=client");
    UrlCatcher catcher;
    // The handler is registered for a scheme, so the test address must begin with https to be
    // caught.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // A known other text proves that the address found later was put there by the click.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    {
        AboutDialog about;
        auto* web = about.findChild<QLabel*>(QStringLiteral("LB_WebSite"));
        ASSERT_NE(web, nullptr);
        // The label holds the address within markup, hence the escaped form and contains().
        EXPECT_TRUE(web->text().contains(App().settings.webSite.toHtmlEscaped()));
        emit web->linkActivated(App().settings.webSite);
    }
    // The registration is process-wide, so it is removed while the catcher still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), App().settings.webSite);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(App().settings.webSite)});
    App().settings.webSite = saved;
}

TEST(AboutBox, EscapeCloses)
{
    AboutDialog about;
    about.show();
    // Without this, a dialog that never appeared would pass the check after Escape.
    ASSERT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

#include "test_about_dialog.moc"
