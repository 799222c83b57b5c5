// Excel 2007 export read back with the workbook reader, and the reader on
// packages written by hand with the constructs other programs use.

#include "core/sheets/sheet_export.h"
#include "core/sheets/workbook_reader.h"

#include "sheet_test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheet_test;

namespace {

// The type check tells apart what QVariant would call equal, such as an integer and a double, and
// makes a plain date distinct from a date with a time.
void ExpectRow(const QVector<QVariant>& actual, const QVector<QVariant>& expected, int row)
{
    ASSERT_EQ(actual.size(), expected.size()) << "row " << row;
    for (int c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(actual[c].typeId(), expected[c].typeId()) << "row " << row << " column " << c;
        EXPECT_EQ(actual[c], expected[c]) << "row " << row << " column " << c;
    }
}

QDateTime Moment(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

// The sample goes through the writer and back, and the values must return with their types.
// Numbers come back as doubles, even the whole ones. The code 0012 must stay text, or it would
// lose its zeros.
TEST(XlsxExport, ReadsBackWithTypesCaptionsAndEmptyCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("产品目录.XLSX"));
    ASSERT_EQ(WriteXlsx(path, SampleTable()).message(), QString());

    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    ASSERT_EQ(book.sheetNames(), QStringList{QStringLiteral("产品目录")});
    SheetData sheet;
    ASSERT_EQ(book.readSheet(QStringLiteral("产品目录"), sheet).message(), QString());
    EXPECT_EQ(sheet.columnNames, SampleTable().captions);
    // The number of the first record's row in the sheet, counted from 1 with the captions in row
    // 1.
    EXPECT_EQ(sheet.firstRowNumber, 2);
    ASSERT_EQ(sheet.rows.size(), 4);
    const QVariant none;
    ExpectRow(sheet.rows[0],
              {QStringLiteral("0012"), QStringLiteral("钢笔 <红> & \"蓝\""), 12.5, 3.0, QDate(2024, 2, 29),
               Moment(2024, 2, 29, 13, 5, 9), false},
              0);
    ExpectRow(sheet.rows[1],
              {QStringLiteral("A-2"), QStringLiteral("第一行\n第二行"), 0.1, 2.75, QDate(1999, 12, 31),
               Moment(2000, 1, 1, 0, 0, 1), true},
              1);
    // Empty values must return as invalid variants in their own columns; if they were dropped,
    // -7.0 would slide to the left.
    ExpectRow(sheet.rows[2], {QStringLiteral("B3"), none, none, -7.0, none, none, none}, 2);
    ExpectRow(sheet.rows[3],
              {QStringLiteral("C4"), QStringLiteral("制表\t符"), 1234567.891, 1e9, QDate(2100, 1, 1),
               Moment(1900, 3, 1, 0, 0), true},
              3);
}

TEST(XlsxExport, CutsOverlongTextsAndDropsCharactersXmlCannotHold)
{
    SheetTable table;
    table.title = QStringLiteral("说明");
    table.captions = {QStringLiteral("说明")};
    table.kinds = {SheetColumnKind::text()};
    // The bell (0x07) and the form feed (0x0C) are not allowed in XML 1.0, not even as character
    // references. Left in, they would make the whole sheet unreadable, so just these characters go
    // and the text around them stays.
    table.rows = {{QString(40000, u'长')}, {QStringLiteral("响铃\a换页\f结束")}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_EQ(WriteXlsx(path, table).message(), QString());

    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    SheetData sheet;
    ASSERT_EQ(book.readSheet(QStringLiteral("说明"), sheet).message(), QString());
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[0][0].toString(), QString(32767, u'长'));
    EXPECT_EQ(sheet.rows[1][0].toString(), QStringLiteral("响铃换页结束"));
}

TEST(XlsxExport, ReplacesAnExistingFileAndLeavesNoTemporaryFileBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    // The file must be closed before the export: the text still has to reach the disk, and Windows
    // may refuse to replace a file that is open.
    old.close();
    ASSERT_EQ(WriteXlsx(path, SampleTable()).message(), QString());
    Workbook book;
    EXPECT_EQ(book.open(path).message(), QString());
    // The directory was empty at the start, so a leftover from writing would show up here as a
    // second name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xlsx")});
    // Temporary files are commonly created for their owner alone. A file that replaces the target
    // must not keep those narrow permissions.
    EXPECT_TRUE(QFileInfo(path).permission(QFile::ReadGroup));
}

TEST(XlsxReader, ReadsSharedRichAndInlineStringsBooleansErrorsAndDatesByTheirFormat)
{
    // Cells refer to these by position, from 0. The second is in two formatted runs that must be
    // joined, while its phonetic hint `ming` must be ignored. In the third, _x000D_ stands for a
    // carriage return. The fourth is a single space, which has to survive as a value.
    const std::string sharedStrings =
        "<si><t>编号</t></si>"
        "<si><r><rPr><b/></rPr><t>名</t></r><r><t xml:space=\"preserve\">称 </t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ming</t></rPh></si>"
        "<si><t>甲_x000D_乙</t></si>"
        "<si><t xml:space=\"preserve\"> </t></si>";
    // A cell's s attribute is a position in cellXfs, not a format number: s="3" leads to format
    // 165, h:mm. Formats 14 and 22 are built in and need no numFmt. Others are traps, with date
    // letters in [Red], in the quoted "day", in the exponent E+00 and in General.
    const std::string styles =
        "<numFmts count=\"5\">"
        "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"h:mm\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"yyyy-mm-dd hh:mm\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"0.00_);[Red](0.00)\"/>"
        "<numFmt numFmtId=\"168\" formatCode=\"&quot;day&quot;0\"/>"
        "<numFmt numFmtId=\"169\" formatCode=\"0.00E+00\"/>"
        "<numFmt numFmtId=\"170\" formatCode=\"General\"/>"
        "</numFmts><cellXfs count=\"10\">"
        "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
        "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"22\"/>"
        "<xf numFmtId=\"169\"/><xf numFmtId=\"170\"/>"
        "</cellXfs>";
    const std::string data =
        // Row 1 is empty: the headings are on row 2, with F6 empty and 编号 twice.
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
        "<c r=\"C2\" t=\"inlineStr\"><is><t>日期</t></is></c><c r=\"D2\" t=\"inlineStr\"><is><t>时间</t></is></c>"
        "<c r=\"E2\" t=\"inlineStr\"><is><r><t>数</t></r><r><t>值</t></r></is></c>"
        "<c r=\"G2\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"b\"><v>1</v></c>"
        "<c r=\"C3\" s=\"1\"><v>45351</v></c><c r=\"D3\" s=\"3\"><v>0.5</v></c>"
        "<c r=\"E3\" s=\"5\"><v>12.5</v></c><c r=\"G3\" t=\"str\"><f>A3</f><v>公式结果</v></c></row>"
        // Cells without references follow each other; rows without numbers too.
        "<row><c t=\"e\"><v>#N/A</v></c><c t=\"d\"><v>2024-03-01T08:00:00</v></c><c s=\"2\"><v>45352</v></c>"
        "<c s=\"4\"><v>45352.25</v></c><c s=\"6\"><v>7</v></c><c t=\"s\"><v>3</v></c><c s=\"7\"><v>45352.75</v></c>"
        "</row>"
        "<row r=\"6\"><c r=\"A6\"><v>1e3</v></c><c r=\"B6\" t=\"s\"><v>99</v></c>"
        "<c r=\"C6\" s=\"8\"><v>12345</v></c><c r=\"D6\" s=\"9\"><v>7.5</v></c></row>"
        // Formatted but empty cells hold nothing.
        "<row r=\"8\"><c r=\"A8\" s=\"1\"/><c r=\"H8\" s=\"2\"><v></v></c></row>";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("手工.xlsx"));
    // WriteZip stores the parts exactly as written here, so the reader meets these constructs
    // without the exporter having had a hand in them.
    WriteZip(path, Package({{"资料", data}}, sharedStrings, styles));

    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    SheetData sheet;
    ASSERT_EQ(book.readSheet(QStringLiteral("资料"), sheet).message(), QString());
    // The space at the end of 名称 is trimmed. F2 has no cell, so its column is named F6 after its
    // position, and the second 编号 gets a number. H8 is formatted but empty and must not add an
    // eighth column.
    EXPECT_EQ(sheet.columnNames,
              (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("日期"),
                           QStringLiteral("时间"), QStringLiteral("数值"), QStringLiteral("F6"),
                           QStringLiteral("编号1")}));
    EXPECT_EQ(sheet.firstRowNumber, 3);
    // Rows 3 to 6. The row without a number follows row 3 and becomes row 4, row 5 is missing from
    // the file but still counts, and row 8 holds no values, so the sheet ends at row 6.
    ASSERT_EQ(sheet.rows.size(), 4);
    const QVariant none;
    // The format decides the type: 45351 with format 14 is the date 2024-02-29, and 0.5 with h:mm
    // is half a day, 12:00. In 12.5 the d of [Red] must not turn the number into a date.
    ExpectRow(sheet.rows[0],
              {QStringLiteral("甲\r乙"), true, QDate(2024, 2, 29), QTime(12, 0), 12.5, none,
               QStringLiteral("公式结果")},
              0);
    // The error value reads as empty. 45352.25 is 1 March 2024 plus a quarter of a day, 06:00, and
    // 45352.75 is 18:00. The 7 stays a number despite the quoted "day" in its format.
    ExpectRow(sheet.rows[1],
              {none, Moment(2024, 3, 1, 8, 0), QDate(2024, 3, 1), Moment(2024, 3, 1, 6, 0), 7.0, QStringLiteral(" "),
               Moment(2024, 3, 1, 18, 0)},
              1);
    // The missing row 5 is kept as a record of seven empty values, so a record's index plus
    // firstRowNumber still gives its row in the sheet.
    ExpectRow(sheet.rows[2], QVector<QVariant>(7), 2);
    // Scientific and general formats hold letters of dates but show numbers.
    ExpectRow(sheet.rows[3], {1000.0, none, 12345.0, 7.5, none, none, none}, 3);
}

TEST(XlsxReader, FollowsRelationshipsAndPrefixedElements)
{
    const std::string ns = "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string relNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::map<std::string, std::string> parts;
    // The target starts with a slash, so it counts from the root of the package. It says Main.xml
    // while the part is called main.xml, so part names have to be matched without regard to case.
    parts["_rels/.rels"] = "<Relationships " + relNs + "><Relationship Id=\"a\" Type=\"" + base
        + "officeDocument\" Target=\"/book/Main.xml\"/></Relationships>";
    parts["book/main.xml"] = "<x:workbook " + ns
        + "><x:workbookPr date1904=\"true\"/><x:sheets>"
          "<x:sheet name=\"甲\" sheetId=\"1\" r:id=\"s1\"/><x:sheet name=\"图表\" sheetId=\"2\" r:id=\"s2\"/>"
          "<x:sheet name=\"隐藏\" sheetId=\"3\" state=\"hidden\" r:id=\"s3\"/></x:sheets></x:workbook>";
    // These targets are relative to book/, the folder of the workbook part. The third has to be
    // tidied first: ../book/sheets/./three.xml leads to book/sheets/three.xml. The chart target
    // has no part in the package, which must not matter because charts are not read.
    parts["book/_rels/main.xml.rels"] = "<Relationships " + relNs + "><Relationship Id=\"s1\" Type=\"" + base
        + "worksheet\" Target=\"sheets/one.xml\"/><Relationship Id=\"s2\" Type=\"" + base
        + "chartsheet\" Target=\"charts/c.xml\"/><Relationship Id=\"s3\" Type=\"" + base
        + "worksheet\" Target=\"../book/sheets/./three.xml\"/><Relationship Id=\"st\" Type=\"" + base
        + "styles\" Target=\"styles.xml\"/></Relationships>";
    // There is no numFmts element. Style 1 uses the built-in format 14, which is enough to make a
    // cell a date.
    parts["book/styles.xml"] = "<x:styleSheet " + ns
        + "><x:cellXfs><x:xf numFmtId=\"0\"/><x:xf numFmtId=\"14\"/></x:cellXfs></x:styleSheet>";
    parts["book/sheets/one.xml"] = "<x:worksheet " + ns
        + "><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>日期</x:t></x:is></x:c></x:row>"
          "<x:row r=\"2\"><x:c r=\"A2\" s=\"1\"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>";
    parts["book/sheets/three.xml"] = "<x:worksheet " + ns
        + "><x:sheetData><x:row r=\"1\"><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>备注</x:t></x:is></x:c>"
          "</x:row></x:sheetData></x:worksheet>";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefixed.xlsx"));
    WriteZip(path, parts);
    Workbook book;
    ASSERT_EQ(book.open(path).message(), QString());
    // The chart sheet has no cells to import and is left out. The hidden worksheet is listed like
    // the others.
    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("甲"), QStringLiteral("隐藏")}));

    SheetData first;
    ASSERT_EQ(book.readSheet(QStringLiteral("甲"), first).message(), QString());
    EXPECT_EQ(first.columnNames, QStringList{QStringLiteral("日期")});
    ASSERT_EQ(first.rows.size(), 1);
    // In the 1904 system day 0 is 1 January 1904, so the value 1 is the 2nd. Missing the date1904
    // flag would put the date about four years too early.
    EXPECT_EQ(first.rows[0][0], QVariant(QDate(1904, 1, 2))); // counted from 1904

    SheetData headingsOnly;
    ASSERT_EQ(book.readSheet(QStringLiteral("隐藏"), headingsOnly).message(), QString());
    // The only cell is B1, so the empty column before it still counts and gets the name F1.
    // Headings without records are a successful read, not an empty sheet.
    EXPECT_EQ(headingsOnly.columnNames, (QStringList{QStringLiteral("F1"), QStringLiteral("备注")}));
    EXPECT_TRUE(headingsOnly.rows.isEmpty());
}

TEST(SheetValueText, GivesCellsAsTheImportReadsThem)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so the text must be rounded to fewer digits
    // than a double can show. Negative zero loses its sign, twelve digits must not switch to an
    // exponent, and spaces around a text are kept.
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(), ""},
        {QStringLiteral(" 钢笔 "), " 钢笔 "},
        {12.0, "12"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.3"},
        {-0.0, "0"},
        {123456789012.0, "123456789012"},
        {true, "TRUE"},
        {QDate(2024, 2, 29), "2024-02-29"},
        {Moment(2024, 2, 29, 13, 5, 9), "2024-02-29 13:05:09"},
        {QTime(8, 30), "08:30:00"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SheetValueText(value), QString::fromUtf8(text)) << text;
}
