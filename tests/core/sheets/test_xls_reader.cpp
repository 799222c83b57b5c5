// The .xls reader on workbooks other programs wrote: formulas with their
// cached results, Excel 5.0/95 files with texts in a code page.

#include "core/sheets/compound_file.h"
#include "core/sheets/workbook_reader.h"

#include "sheet_test_support.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace sheet_test;

namespace {

// Starts from the path of this source file as the compiler saw it and goes up to
// tests/data/sheets. The source tree must therefore be in place when the test runs; if the
// compiler was given a relative path, the working directory counts as well.
QString DataFile(const char* name)
{
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/sheets/")
                                                               + QString::fromUtf8(name));
}

// Types are compared as well as values because QVariant treats 3 and 3.0 as equal. The size check
// comes first and leaves the helper, so the loop cannot index past the end of `actual`.
void ExpectRow(const QVector<QVariant>& actual, const QVector<QVariant>& expected, int row)
{
    ASSERT_EQ(actual.size(), expected.size()) << "row " << row;
    for (int c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(actual[c].typeId(), expected[c].typeId()) << "row " << row << " column " << c;
        EXPECT_EQ(actual[c], expected[c]) << "row " << row << " column " << c;
    }
}

// One BIFF record.
QByteArray Rec(quint16 type, const QByteArray& body)
{
    // A 4-byte header, type then body length, both little-endian: type 0x000A with no body gives
    // 0A 00 00 00. The length is cut to 16 bits, so bodies must stay below 65,536 bytes.
    QByteArray out(4, '\0');
    qToLittleEndian(type, out.data());
    qToLittleEndian(quint16(body.size()), out.data() + 2);
    return out + body;
}

QByteArray Le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

TEST(XlsReader, ReadsFormulaResultsDatesAndFlagsOfAnotherProgramsWorkbook)
{
    // Made by tests/data/sheets/make_other_program.py.
    Workbook book;
    ASSERT_EQ(book.open(DataFile("other_program.xls")).message(), QString());
    ASSERT_EQ(book.sheetNames(), (QStringList{QStringLiteral("商品"), QStringLiteral("说明")}));

    SheetData goods;
    ASSERT_EQ(book.readSheet(QStringLiteral("商品"), goods).message(), QString());
    EXPECT_EQ(goods.columnNames,
              (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价"),
                           QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("日期"),
                           QStringLiteral("启用"), QStringLiteral("备注")}));
    ASSERT_EQ(goods.rows.size(), 3);
    const QVariant none;
    // Numbers are expected as doubles even when they are whole, hence 3.0. The 37.5 is the cached
    // result of a formula: the reader takes it from the file.
    ExpectRow(goods.rows[0],
              {QStringLiteral("A001"), QStringLiteral("钢笔"), 12.5, 3.0, 37.5, QDate(2024, 2, 29), true,
               QStringLiteral("钢笔（蓝）")},
              0);
    ExpectRow(goods.rows[1],
              {QStringLiteral("A002"), QStringLiteral("铅笔"), 0.8, 10.0, 8.0,
               QDateTime(QDate(2024, 3, 1), QTime(8, 30)), false, none},
              1);
    // A code typed as a number, a row of numbers, an error value.
    ExpectRow(goods.rows[2], {1001.0, QStringLiteral("橡皮"), 1.0, 2.0, 3.0, none, none, none}, 2);
    // The code is stored as the number 1001.0, and its text must not show the decimal point.
    EXPECT_EQ(SheetValueText(goods.rows[2][0]), QStringLiteral("1001"));

    SheetData notes;
    ASSERT_EQ(book.readSheet(QStringLiteral("说明"), notes).message(), QString());
    EXPECT_EQ(notes.columnNames, QStringList{QStringLiteral("说明")});
    ASSERT_EQ(notes.rows.size(), 1);
    EXPECT_EQ(notes.rows[0][0], QVariant(QStringLiteral("第一行\n第二行")));
}

TEST(XlsReader, ReadsExcel95WorkbooksInTheirCodePage)
{
    // An Excel 5.0/95 workbook: "Book" stream, 8-bit texts in code page 936.
    const QByteArray bof = Le16(0x0500) + Le16(0x0005) + QByteArray(4, '\0');
    const QByteArray sheetBof = Le16(0x0500) + Le16(0x0010) + QByteArray(4, '\0');
    const QByteArray goodsName("\xC9\xCC\xC6\xB7", 4); // 商品
    const QByteArray pen("\xB8\xD6\xB1\xCA", 4);       // 钢笔
    QByteArray globals = Rec(0x0809, bof) + Rec(0x0042, Le16(936));
    // Remembers where the BOUNDSHEET record starts. Its first field is the position of the sheet,
    // which is not known until the globals are complete, so zeros go in now and are overwritten
    // below.
    const qsizetype boundAt = globals.size();
    globals += Rec(0x0085, QByteArray(4, '\0') + QByteArray("\x00\x00", 2) + char(goodsName.size()) + goodsName);
    globals += Rec(0x000A, {});
    // Row, column, cell format, text length, text. The length counts bytes and not characters: 4
    // for the two characters of 钢笔.
    QByteArray label = Le16(0) + Le16(0) + Le16(15) + Le16(quint16(pen.size())) + pen;
    QByteArray heading = Le16(0) + Le16(1) + Le16(15) + Le16(2) + QByteArray("No");
    QByteArray number = Le16(1) + Le16(1) + Le16(15);
    number.append(QByteArray(8, '\0'));
    // The value follows row, column and format, 2 bytes each, so it starts at offset 6. The 8
    // bytes must be appended before they are written to.
    qToLittleEndian(2.5, number.data() + 6);
    const QByteArray sheet = Rec(0x0809, sheetBof) + Rec(0x0204, label) + Rec(0x0204, heading)
        + Rec(0x0203, number) + Rec(0x000A, {});
    // The globals take 12 + 6 + 15 + 4 = 37 bytes, so the sheet starts at 37. The record starts at
    // 18, and skipping its 4-byte header puts the field at 22. This holds as long as the sheet
    // directly follows the globals in the stream.
    qToLittleEndian(quint32(globals.size()), globals.data() + boundAt + 4);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sheets_detail::WriteCompoundFile(buffer, QStringLiteral("Book"), {globals, sheet}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("excel95.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buffer.data());
    // Closing writes out what QFile still buffers; the reader opens the path separately.
    file.close();

    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    ASSERT_EQ(book.sheetNames(), QStringList{QStringLiteral("商品")});
    SheetData sheetData;
    ASSERT_EQ(book.readSheet(QStringLiteral("商品"), sheetData).message(), QString());
    EXPECT_EQ(sheetData.columnNames, (QStringList{QStringLiteral("钢笔"), QStringLiteral("No")}));
    ASSERT_EQ(sheetData.rows.size(), 1);
    // The file has no record for A2, so the first value is an invalid QVariant.
    ExpectRow(sheetData.rows[0], {QVariant(), 2.5}, 0);
}
