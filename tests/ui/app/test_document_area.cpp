#include "ui/app/document_area.h"

#include <QTabBar>
#include <gtest/gtest.h>

TEST(DocumentArea, EndingWithOpenWindowsLeavesTheTabStripAlone)
{
    // The area's end takes its windows with it; their ends must not reach back
    // into the area while it is being destroyed (its tabs may be gone by then).
    auto* area = new DocumentArea;
    for (const char* caption : {"单据查询", "产品目录", "客户目录"}) {
        auto* document = new QWidget;
        document->setWindowTitle(QString::fromUtf8(caption));
        area->addDocument(document);
    }
    ASSERT_EQ(area->tabBar()->count(), 3);
    int tabChanges = 0;
    QObject::connect(area->tabBar(), &QTabBar::currentChanged, [&tabChanges] { ++tabChanges; });
    delete area;
    EXPECT_EQ(tabChanges, 0);
}
