// Excel 97-2003 export, proven by reading the files back with libfreexl and
// with the workbook reader of the imports.

#include "core/sheets/sheet_export.h"
#include "core/sheets/workbook_reader.h"

#include "sheet_test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheet_test;

// The expected values come from SampleTable, whose records follow the caption row, so record n is
// row n here. Types are checked along with values where the choice matters: a date must carry a
// date format, not just the right number.
TEST(XlsExport, FreexlReadsCaptionsTextNumbersDatesAndFlags)
{
    QTemporaryDir dir;
    // The ending is in capitals on purpose; the name has to work as given.
    const QString path = dir.filePath(QStringLiteral("产品目录.XLS"));
    ASSERT_EQ(WriteXls(path, SampleTable()).message(), QString());

    unsigned int codepage = 0;
    unsigned int biff = 0;
    const QVector<FreexlSheet> sheets = ReadWithFreexl(path, &codepage, &biff);
    EXPECT_EQ(biff, unsigned(FREEXL_BIFF_VER_8));
    EXPECT_EQ(codepage, unsigned(FREEXL_BIFF_UTF16LE));
    // ASSERT, because sheets[0] below needs an element. The row and column counts that follow
    // guard the cell indexes in the same way.
    ASSERT_EQ(sheets.size(), 1);
    const FreexlSheet& s = sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("产品目录"));
    ASSERT_EQ(s.rows, 5u);
    ASSERT_EQ(s.columns, 7u);

    // SST_TEXT means that the captions are kept in the shared string table and not in the cells
    // themselves.
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(s.cells[0][c].type, FREEXL_CELL_SST_TEXT);
        EXPECT_EQ(s.cells[0][c].text, SampleTable().captions[c]);
    }
    const auto& r1 = s.cells[1];
    EXPECT_EQ(r1[0].text, QStringLiteral("0012"));
    EXPECT_EQ(r1[1].text, QStringLiteral("钢笔 <红> & \"蓝\""));
    EXPECT_EQ(r1[2].type, FREEXL_CELL_DOUBLE);
    EXPECT_DOUBLE_EQ(r1[2].number, 12.5);
    // A whole number is reported as INT although its column also holds fractions such as 2.75 in
    // the next record.
    EXPECT_EQ(r1[3].type, FREEXL_CELL_INT);
    EXPECT_EQ(r1[3].number, 3);
    EXPECT_EQ(r1[4].type, FREEXL_CELL_DATE);
    EXPECT_EQ(r1[4].text, QStringLiteral("2024-02-29"));
    EXPECT_EQ(r1[5].type, FREEXL_CELL_DATETIME);
    EXPECT_EQ(r1[5].text, QStringLiteral("2024-02-29 13:05:09"));
    EXPECT_EQ(r1[6].type, FREEXL_CELL_INT); // libfreexl reads booleans as 0/1
    EXPECT_EQ(r1[6].number, 0);

    const auto& r2 = s.cells[2];
    EXPECT_EQ(r2[1].text, QStringLiteral("第一行\n第二行"));
    EXPECT_DOUBLE_EQ(r2[2].number, 0.1);
    EXPECT_DOUBLE_EQ(r2[3].number, 2.75);
    EXPECT_EQ(r2[4].text, QStringLiteral("1999-12-31"));
    EXPECT_EQ(r2[5].text, QStringLiteral("2000-01-01 00:00:01"));
    EXPECT_EQ(r2[6].number, 1);

    const auto& r3 = s.cells[3];
    // Empty values must come back as NULL cells, not as empty texts or zeros.
    for (int c : {1, 2, 4, 5, 6})
        EXPECT_EQ(r3[c].type, FREEXL_CELL_NULL) << c;
    EXPECT_EQ(r3[3].number, -7);

    const auto& r4 = s.cells[4];
    EXPECT_EQ(r4[1].text, QStringLiteral("制表\t符"));
    EXPECT_DOUBLE_EQ(r4[2].number, 1234567.891);
    EXPECT_DOUBLE_EQ(r4[3].number, 1e9);
    EXPECT_EQ(r4[4].text, QStringLiteral("2100-01-01"));
    // The first day on which Excel's 1900 calendar agrees with the real one. Excel counts a 29
    // February 1900 that never was, so 1 March is serial 61, and a writer that ignores this is off
    // by one day.
    EXPECT_EQ(r4[5].text, QStringLiteral("1900-03-01 00:00:00"));
}

TEST(XlsExport, SeventyThousandRowsContinueOnASecondSheetAndReadBackExactly)
{
    // A sheet holds 65,536 rows and the captions take one, so 65,535 records fit on the first
    // sheet and 4,465 are left for the second.
    constexpr int kRows = 70000;
    SheetTable table;
    table.title = QStringLiteral("大表");
    table.captions = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价"),
                      QStringLiteral("金额"), QStringLiteral("数量"), QStringLiteral("说明")};
    table.kinds = {SheetColumnKind::text(), SheetColumnKind::text(), SheetColumnKind::number(2),
                   SheetColumnKind::number(), SheetColumnKind::number(0), SheetColumnKind::text()};
    table.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Record 123 is P000123, 产品名称第123号, 123.25, 135.3, 23 and 说明4 (123 % 7 = 4). Quarters are
        // exact in binary and multiples of 1.1 mostly are not, so both compact and full number
        // forms are exercised. Even records leave the last column empty.
        table.rows.append({QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')),
                           QStringLiteral("产品名称第%1号").arg(i), i + 0.25, i * 1.1, i % 100,
                           i % 2 ? QVariant(QStringLiteral("说明%1").arg(i % 7)) : QVariant()});
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大表.xls"));
    ASSERT_EQ(WriteXls(path, table).message(), QString());
    // Beyond 109 FAT sectors (about 7 MB) the file needs DIFAT sectors.
    EXPECT_GT(QFileInfo(path).size(), 109 * 128 * 512);

    // libfreexl reads every cell as written.
    const QVector<FreexlSheet> direct = ReadWithFreexl(path);
    ASSERT_EQ(direct.size(), 2);
    EXPECT_EQ(direct[0].rows, 65536u);
    // The captions are repeated on the second sheet: 4,465 records and 1 caption row make 4,466.
    EXPECT_EQ(direct[1].rows, unsigned(kRows - 65535 + 1));
    int row = 0;
    for (const FreexlSheet& sheet : direct) {
        // r starts at 1 on each sheet to pass the captions, while `row` runs on over both sheets
        // and so stays the index into the table.
        for (unsigned int r = 1; r < sheet.rows; ++r, ++row) {
            const auto& cells = sheet.cells[int(r)];
            // ASSERT stops at the first wrong cell. With EXPECT a shifted sheet could print
            // hundreds of thousands of failures.
            ASSERT_EQ(cells[0].text, table.rows[row][0].toString()) << row;
            ASSERT_EQ(cells[1].text, table.rows[row][1].toString()) << row;
            ASSERT_DOUBLE_EQ(cells[2].number, row + 0.25) << row;
            ASSERT_DOUBLE_EQ(cells[3].number, row * 1.1) << row;
            ASSERT_DOUBLE_EQ(cells[4].number, row % 100) << row;
            ASSERT_EQ(cells[5].text, table.rows[row][5].toString()) << row;
        }
    }
    EXPECT_EQ(row, kRows);

    // So does the reader of the imports.
    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    ASSERT_EQ(book.sheetNames(), (QStringList{QStringLiteral("大表"), QStringLiteral("大表(2)")}));
    // Runs on over both sheets, so a record lost or doubled at the sheet boundary shifts
    // everything behind it and fails at once.
    int next = 0;
    for (const QString& name : book.sheetNames()) {
        SheetData sheet;
        ASSERT_EQ(book.readSheet(name, sheet).message(), QString()) << name.toStdString();
        EXPECT_EQ(sheet.columnNames, table.captions);
        EXPECT_EQ(sheet.firstRowNumber, 2);
        for (const auto& row : sheet.rows) {
            const int i = next++;
            ASSERT_EQ(row.size(), 6);
            ASSERT_EQ(row[0].toString(), table.rows[i][0].toString()) << i;
            ASSERT_EQ(row[1].toString(), table.rows[i][1].toString()) << i;
            ASSERT_DOUBLE_EQ(row[2].toDouble(), i + 0.25) << i;
            ASSERT_DOUBLE_EQ(row[3].toDouble(), i * 1.1) << i;
            ASSERT_DOUBLE_EQ(row[4].toDouble(), i % 100) << i;
            // Compares the variants and not their texts: an empty cell has to come back as an
            // invalid QVariant, and an empty string would not pass.
            ASSERT_EQ(row[5], table.rows[i][5]) << i;
        }
        EXPECT_EQ(next, name == book.sheetNames().first() ? 65535 : kRows);
    }
    EXPECT_EQ(next, kRows);
}

TEST(XlsExport, TextsOfEveryLengthSurviveTheSharedStringTableBoundaries)
{
    // Short and long texts, 8-bit and 16-bit, so that record boundaries fall
    // between texts, inside texts and right after a text's header.
    SheetTable table;
    table.captions = {QStringLiteral("文本")};
    table.kinds = {SheetColumnKind::text()};
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 1 to 900: 1, 38, 75 and so on. 37 and 900 have no common factor, so 900
        // texts in a row cover each length once, in an order that keeps moving the record
        // boundaries.
        const int length = 1 + (i * 37) % 900;
        QString text;
        for (int k = 0; k < length; ++k)
            text += i % 2 ? QChar(u'一' + (i + k) % 2000) : QChar(u'a' + (i + k) % 26);
        // The number at the end makes the texts distinct. Equal texts share one entry in the
        // string table, which would then come out shorter than intended.
        table.rows.append({text + QString::number(i)});
    }
    table.rows.append({QString(6000, u'长')}); // 12,000 bytes: more than one record
    table.rows.append({QString(12000, u'x')});
    // ß is U+00DF, so it still fits the 8-bit form although it lies outside ASCII.
    table.rows.append({QStringLiteral("é ü ñ") + QString(9000, u'ß')}); // 8-bit above ASCII

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xls"));
    ASSERT_EQ(WriteXls(path, table).message(), QString());
    const QVector<FreexlSheet> sheets = ReadWithFreexl(path);
    ASSERT_EQ(sheets.size(), 1);
    ASSERT_EQ(sheets[0].rows, unsigned(table.rows.size() + 1));
    // A text split at the wrong byte also spoils the ones behind it, so the first row reported is
    // the one to look at.
    for (int r = 0; r < table.rows.size(); ++r)
        ASSERT_EQ(sheets[0].cells[r + 1][0].text, table.rows[r][0].toString()) << r;
}

TEST(XlsExport, TextsLongerThanACellHoldsAreCut)
{
    SheetTable table;
    table.title = QStringLiteral("长文本");
    table.captions = {QStringLiteral("说明")};
    table.kinds = {SheetColumnKind::text()};
    // 16-bit and 8-bit texts over several CONTINUE records each.
    table.rows = {{QString(40000, u'长')}, {QString(70000, u'x')}, {QString(20000, u'中')}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    ASSERT_EQ(WriteXls(path, table).message(), QString());

    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    SheetData sheet;
    ASSERT_EQ(book.readSheet(QStringLiteral("长文本"), sheet).message(), QString());
    ASSERT_EQ(sheet.rows.size(), 3);
    // A cell holds at most 32,767 characters. The cut has to apply to the stored length as well:
    // 70,000 does not fit in 16 bits and would wrap to 4,464. The third text is below the limit
    // and must stay whole.
    EXPECT_EQ(sheet.rows[0][0].toString(), QString(32767, u'长'));
    EXPECT_EQ(sheet.rows[1][0].toString(), QString(32767, u'x'));
    EXPECT_EQ(sheet.rows[2][0].toString(), QString(20000, u'中'));
}

TEST(XlsExport, RepeatedTextsAreStoredOnce)
{
    SheetTable table;
    table.captions = {QStringLiteral("状态"), QStringLiteral("备注")};
    table.kinds = {SheetColumnKind::text(), SheetColumnKind::text()};
    for (int i = 0; i < 500; ++i)
        table.rows.append({i % 2 ? QStringLiteral("正常") : QStringLiteral("停用"), QVariant()});
    // Repeats a state from the loop and adds one new text in the other column, so sharing has to
    // work across rows and columns alike.
    table.rows.append({QStringLiteral("正常"), QStringLiteral("另见说明")});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("repeat.xls"));
    ASSERT_EQ(WriteXls(path, table).message(), QString());
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(QFile::encodeName(path).constData(), &handle), FREEXL_OK);
    unsigned int strings = 0;
    // Counts the distinct entries of the string table, not the cells that use them. There are 504
    // text cells here: 2 captions, 500 states and the 2 cells of the last record.
    freexl_get_info(handle, FREEXL_BIFF_STRING_COUNT, &strings);
    freexl_close(handle);
    EXPECT_EQ(strings, 5u); // two captions, two states, one remark
}

TEST(XlsExport, RefusesMoreColumnsThanASheetHolds)
{
    SheetTable table;
    // 257 captions are one more than the 256 columns, A to IV, of an .xls sheet.
    for (int c = 0; c < 257; ++c)
        table.captions.append(QStringLiteral("列%1").arg(c + 1));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xls"));
    const QString message = WriteXls(path, table).message();
    EXPECT_TRUE(message.startsWith(QStringLiteral("导出失败！"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("256")));
    // A refused export must not leave a file behind, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(path));
    // Exactly 256 columns must pass. The table has no kinds and no records, so a sheet of captions
    // alone is accepted too.
    table.captions.removeLast();
    EXPECT_EQ(WriteXls(path, table).message(), QString());
}
