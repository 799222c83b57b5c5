/*
 * Checks the texts around an export: the proposed file name, the filter entries of the file
 * dialog, the extension added to a chosen name and the success message. The functions have to
 * agree with each other, so the tests also go back from a filter entry or a finished name to the
 * format it stands for.
 */
#include "core/sheets/sheet_export.h"

#include "sheet_test_support.h"

#include <gtest/gtest.h>

TEST(ExportNames, ProposeCaptionAndFourteenDigitsOfTheMoment)
{
    // Single digits are padded: 5 March 2024, 08:09:10 becomes 20240305080910.
    const QDateTime moment(QDate(2024, 3, 5), QTime(8, 9, 10));
    EXPECT_EQ(ExportFileName(QStringLiteral("产品目录"), moment), QStringLiteral("产品目录_20240305080910"));
    // A caption never leads the name out of the chosen folder.
    EXPECT_EQ(ExportFileName(QStringLiteral("../单据:查询"), moment), QStringLiteral(".._单据_查询_20240305080910"));
}

TEST(ExportNames, FilterOffersTheFiveFormatsInOrder)
{
    EXPECT_EQ(ExportFileFilter(),
              QStringLiteral("Excel2007 文件(*.xlsx *.XLSX);;Excel2003 文件(*.xls *.XLS);;文本文件(*.txt *.TXT);;"
                             "HTML文件(*.html *.HTML);;XML文件(*.xml *.XML)"));
    EXPECT_EQ(ExportDefaultSuffix(), QStringLiteral("xlsx"));
    const ExportFormat order[] = {ExportFormat::Xlsx, ExportFormat::Xls, ExportFormat::Txt, ExportFormat::Html,
                                  ExportFormat::Xml};
    const QStringList entries = ExportFilterEntries();
    // The loop below indexes five entries, so a shorter list has to stop the test here.
    ASSERT_EQ(entries.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ExportFormatForFilter(entries[i]), order[i]) << entries[i].toStdString();
    EXPECT_EQ(ExportFormatForFilter(QStringLiteral("所有文件(*)")), std::nullopt);
}

TEST(ExportNames, TheChosenEntryDecidesTheExtension)
{
    struct Case {
        const char* name;
        ExportFormat format;
        const char* expected;
    };
    // An extension counts only if it belongs to the chosen format, in upper or lower case. So
    // a.xlsx saved as Xls becomes a.xlsx.xls, d.XLSX is left alone, and the bare dot of "a." is
    // reused instead of doubled.
    const Case cases[] = {
        {"/导出/产品目录_20240305080910", ExportFormat::Xlsx, "/导出/产品目录_20240305080910.xlsx"},
        {"/导出/a.xlsx", ExportFormat::Xlsx, "/导出/a.xlsx"},
        {"/导出/a.xlsx", ExportFormat::Xls, "/导出/a.xlsx.xls"},
        {"/导出/a.", ExportFormat::Txt, "/导出/a.txt"},
        {"/导出/d.XLSX", ExportFormat::Xlsx, "/导出/d.XLSX"}, // a name the operator typed stays his
        {"/导出/b.HTML", ExportFormat::Html, "/导出/b.HTML"},
        {"/导出/c", ExportFormat::Xml, "/导出/c.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportFileNameWithExtension(QString::fromUtf8(c.name), c.format), QString::fromUtf8(c.expected))
            << c.name;
        // The finished name must lead back to the same format; for a.xlsx.xls this means that the
        // last extension decides.
        EXPECT_EQ(ExportFormatForFileName(QString::fromUtf8(c.expected)), c.format) << c.expected;
    }
    EXPECT_EQ(ExportFormatForFileName(QStringLiteral("a.csv")), std::nullopt);
}

TEST(ExportNames, SuccessMessageNamesTheFile)
{
    EXPECT_EQ(ExportSucceededText(QStringLiteral("D:/导出/a.XLSX")),
              QStringLiteral("导出成功！已保存到本机电脑上：D:/导出/a.XLSX"));
}
