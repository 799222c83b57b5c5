// The program's windows carry the desktop entry's name and the icon the
// system's icon theme installed for it.
#include "ui/app/program_identity.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// An icon theme folder holding a plain red icon under the desktop entry's name.
class InstalledIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPaths_ = QIcon::themeSearchPaths();
        savedTheme_ = QIcon::themeName();
        const QString theme = icons_.filePath("hicolor");
        QDir().mkpath(theme + "/scalable/apps");
        write(theme + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                                      "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        write(theme + "/scalable/apps/" + kDesktopId + ".svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
              "<rect width='48' height='48' fill='#ff0000'/></svg>");
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(savedPaths_);
        QIcon::setThemeName(savedTheme_);
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QRgb centre(const QIcon& icon) { return icon.pixmap(32, 32).toImage().pixel(16, 16); }

    QTemporaryDir icons_;
    QTemporaryDir empty_;
    QStringList savedPaths_;
    QString savedTheme_;
};

} // namespace

TEST_F(InstalledIconTest, TheWindowIconIsTheInstalledThemeIconElseTheProgramsOwn)
{
    QIcon::setThemeSearchPaths({icons_.path()});
    QIcon::setThemeName("hicolor");
    const QIcon installed = ProgramWindowIcon();
    EXPECT_EQ(installed.name(), QString::fromLatin1(kDesktopId));
    EXPECT_EQ(centre(installed), qRgb(255, 0, 0));

    QIcon::setThemeSearchPaths({empty_.path()});
    const QIcon own = ProgramWindowIcon();
    ASSERT_FALSE(own.isNull());
    EXPECT_NE(centre(own), qRgb(255, 0, 0));
}

TEST(ProgramIdentity, TheApplicationIsNamedAfterTheDesktopEntry)
{
    const QString name = QApplication::applicationName();
    const QString displayName = QApplication::applicationDisplayName();
    const QString desktop = QGuiApplication::desktopFileName();
    ApplyProgramIdentity("Veltrim通用收据打印软件8.1");
    // Qt names the windows' class after the application (WM_CLASS, Wayland's app id).
    EXPECT_EQ(QApplication::applicationName(), QString::fromLatin1(kDesktopId));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kDesktopId));
    EXPECT_EQ(QApplication::applicationDisplayName(), "Veltrim通用收据打印软件8.1");
    // The icon follows once the first window has painted (its theme search
    // does not hold up the login window), not before.
    QApplication::setWindowIcon(QIcon());
    QCoreApplication::processEvents();
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    {
        QWidget window;
        window.resize(120, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }, 5000));
    }
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(displayName);
    QGuiApplication::setDesktopFileName(desktop);
    QApplication::setWindowIcon(QIcon());
}
