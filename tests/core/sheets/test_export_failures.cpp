// An export that cannot be written says so and leaves nothing behind.

#include "core/sheets/sheet_export.h"

#include "sheet_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheet_test;

namespace {

// Each test below repeats its checks for these entries, so a new export format is covered only
// once it is listed here.
const ExportFormat kAllFormats[] = {ExportFormat::Xlsx, ExportFormat::Xls, ExportFormat::Txt, ExportFormat::Html,
                                    ExportFormat::Xml};

// The base name has no extension, so each format gets its own file name in the same folder.
QString NameFor(ExportFormat format)
{
    return ExportFileNameWithExtension(QStringLiteral("产品目录_20240305080910"), format);
}

} // namespace

TEST(ExportFailures, AFolderThatCannotBeWrittenIsReportedInEveryFormat)
{
    QTemporaryDir scratch;
    const QString folder = UnwritableFolder(scratch);
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder here refuses this user";
    // The listing is compared before and after because /sys is not empty to begin with. Hidden
    // entries are included so that a leftover temporary file would show up too.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (ExportFormat format : kAllFormats) {
        const QString path = QDir(folder).filePath(NameFor(format));
        const QString message = WriteSheetFile(path, format, SampleTable()).message();
        EXPECT_TRUE(message.startsWith(QStringLiteral("导出失败！无法写入文件："))) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

TEST(ExportFailures, AMissingFolderOrAFolderInPlaceOfTheFileIsReported)
{
    QTemporaryDir scratch;
    // A folder with a file-like name, used below as the target for all five formats, not just
    // Xlsx.
    QDir(scratch.path()).mkdir(QStringLiteral("目录.xlsx"));
    for (ExportFormat format : kAllFormats) {
        // The parent folder does not exist, and the writer must not create it: the listing at the
        // end would show it.
        const QString missing = scratch.filePath(QStringLiteral("不存在/") + NameFor(format));
        const QString message = WriteSheetFile(missing, format, SampleTable()).message();
        EXPECT_TRUE(message.startsWith(QStringLiteral("导出失败！"))) << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));

        const QString folder = scratch.filePath(QStringLiteral("目录.xlsx"));
        EXPECT_TRUE(WriteSheetFile(folder, format, SampleTable()).message().startsWith(QStringLiteral("导出失败！")));
        // The folder must survive the failed export and not be replaced by a file.
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("目录.xlsx")});
}

TEST(ExportFailures, ATableWithoutColumnsIsRefusedAndOneWithoutRowsIsWritten)
{
    QTemporaryDir scratch;
    SheetTable noColumns;
    // This table gets a caption but no entry in kinds, so the writers also have to manage without
    // a kind for the column.
    SheetTable noRows;
    noRows.captions = {QStringLiteral("编号")};
    for (ExportFormat format : kAllFormats) {
        const QString path = scratch.filePath(NameFor(format));
        const Outcome refused = WriteSheetFile(path, format, noColumns);
        EXPECT_EQ(refused.kind(), Outcome::Kind::Refused);
        EXPECT_TRUE(refused.message().startsWith(QStringLiteral("导出失败！")));
        // Has to be checked before the next export, which writes to this same path.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(WriteSheetFile(path, format, noRows).message(), QString());
        // Even without rows the file has content to show, such as the caption.
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
}
