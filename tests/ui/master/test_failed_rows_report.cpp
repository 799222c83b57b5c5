#include "ui/master/failed_rows_report.h"
#include "ui/master/master_prompts.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

TEST(FailedRowsReportWindow, OpensUnderItsFormNameWithTheLinesOfTheReport)
{
    // Tests and stored layouts find the report window by its form name, so the
    // shown window carries it as its object name.
    ASSERT_FALSE(MasterPromptHandlers().report);
    QString foundName;
    QString shownText;
    QTimer::singleShot(0, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        foundName = shown->objectName();
        if (auto* report = qobject_cast<FailedRowsReport*>(shown))
            shownText = report->reportText();
        shown->close();
    });
    MasterReport(QStringLiteral("序号1：删除失败！\r\n序号3：记录已被使用！\r\n"), nullptr);
    EXPECT_EQ(foundName, QStringLiteral("TFrm_Clt_ShowBillInfo"));
    EXPECT_EQ(shownText, QStringLiteral("序号1：删除失败！\n序号3：记录已被使用！\n"));
}
