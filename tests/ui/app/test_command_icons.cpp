#include "ui/app/command_icons.h"
#include "ui/app/command_table.h"
#include "ui/app/main_window.h"
#include "ui/app/ribbon.h"
#include "support/test_databases.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The share of the icon's pixels that are drawn (not transparent).
double DrawnShare(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                ++drawn;
    return double(drawn) / (image.width() * image.height());
}

QImage Drawing(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(CommandIcons, EveryCommandHasItsOwnIconDrawnAtEveryButtonSize)
{
    // Commands with the same caption are one command in two places and share their icon.
    QHash<QString, QString> captionOfImage;
    for (const Command& c : MainCommands()) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.caption.toStdString());
        ASSERT_FALSE(CommandIconPath(c.name).isEmpty());
        const QIcon icon = CommandIcon(c.name);
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 32}) {
            const QImage image = Drawing(icon, size);
            EXPECT_EQ(image.size(), QSize(size, size));
            // Not blank, and more than a speck: a picture at the size of menus and ribbon buttons
            // (the thinnest, line drawings such as 更换操作员, cover an eighth of their square).
            EXPECT_GT(DrawnShare(image), 0.1) << size;
        }
        const QImage large = Drawing(icon, 32);
        const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(large.constBits()),
                                                           int(large.sizeInBytes())).toBase64());
        const QString other = captionOfImage.value(key);
        EXPECT_TRUE(other.isEmpty() || other == c.caption) << "same picture as " << other.toStdString();
        captionOfImage.insert(key, c.caption);
    }
    EXPECT_TRUE(CommandIcon(QStringLiteral("B_X_NoSuchCommand")).isNull());
    EXPECT_FALSE(Drawing(ProgramIcon(), 32).isNull());
    EXPECT_GT(DrawnShare(Drawing(ProgramIcon(), 32)), 0.1);
}

TEST(CommandIcons, RibbonButtonsAndTheApplicationMenuShowTheCommandIcons)
{
    TestDatabases dbs;
    QElapsedTimer clock;
    clock.start();
    MainWindow window;
    // Drawing every icon is part of opening the main window: it stays quick.
    EXPECT_LT(clock.elapsed(), 1500);
    const auto sameDrawing = [](const QIcon& a, const QIcon& b, int size) {
        return Drawing(a, size) == Drawing(b, size);
    };
    int buttons = 0;
    for (QToolButton* button : window.ribbon()->tabs()->findChildren<QToolButton*>()) {
        const Command* command = FindCommandByName(button->objectName());
        if (!command)
            continue;
        ++buttons;
        SCOPED_TRACE(command->name.toStdString());
        EXPECT_EQ(button->iconSize(), QSize(32, 32));
        EXPECT_TRUE(sameDrawing(button->icon(), CommandIcon(command->name), 32));
    }
    int ribbonCommands = 0;
    for (const RibbonTab& tab : RibbonLayout())
        for (const QStringList& group : tab.groups)
            ribbonCommands += int(group.size());
    EXPECT_EQ(buttons, ribbonCommands);
    auto* menu = window.ribbon()->findChild<QMenu*>(QStringLiteral("ApplicationMenu"));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(sameDrawing(action->icon(), CommandIcon(action->objectName()), 16))
                << action->objectName().toStdString();
        }
    }
}
