// The three text formats of the export: what a reader of each finds in the file.

#include "core/sheets/sheet_export.h"

#include "sheet_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace sheet_test;

namespace {

// SampleTable() as the text formats show it, captions first.
const QVector<QStringList>& SampleTexts()
{
    // The table is built once and handed out by reference, so a test that needs another row adds
    // it to a copy. The text 0012 gets an apostrophe because it looks like a number, while -7
    // comes from a number column and stays bare. Empty cells are empty strings, and prices show
    // two decimals.
    static const QVector<QStringList> texts = {
        {"产品编号", "产品名称", "单价", "数量", "开单日期", "更新时间", "停用"},
        {"'0012", "钢笔 <红> & \"蓝\"", "12.50", "3", "2024-02-29", "2024-02-29 13:05:09", "否"},
        {"A-2", "第一行\n第二行", "0.10", "2.75", "1999-12-31", "2000-01-01 00:00:01", "是"},
        {"B3", "", "", "-7", "", "", ""},
        {"C4", "制表\t符", "1234567.89", "1000000000", "2100-01-01", "1900-03-01 00:00:00", "是"},
    };
    return texts;
}

// Splits tab-separated text whose fields may be quoted (with "" for a quote).
QVector<QStringList> ParseTabText(const QString& text)
{
    // Field and row collect what has been read so far, and quoted tells whether a tab or line
    // break is data or a separator. Outside quotes only CR LF ends a row; a lone LF is kept in the
    // field, so a file written with bare LF line ends would not match the expected rows.
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote has to be tested before a single one, or its first half would close
            // the field. The text \"a\"\"b\" in a file thus reads as a\"b. The size check keeps a
            // quote at the very end from reading past the text.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only while the field is still empty; later in an
            // unquoted field it is an ordinary character.
            quoted = true;
        } else if (c == u'\t') {
            row.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            // Steps over the LF that was matched together with the CR.
            ++i;
        } else {
            field += c;
        }
    }
    // Anything left over means the last line had no CR LF or a quote was never closed. That
    // partial row is not returned.
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last line ends with CR LF";
    return rows;
}

QString ReadText(const QString& path)
{
    return QString::fromUtf8(ReadFileBytes(path));
}

// The arguments follow the script, so Python sees them from sys.argv[1] on. If Python cannot start
// or runs longer than two minutes, the result is an empty document; output that is not JSON gives
// one as well. Its array is empty, so a comparison with expected rows fails.
QJsonDocument RunPython(const QString& script, const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(120000))
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

// Each field must arrive as a JSON string: toString gives an empty text for a JSON number or
// boolean, so scripts have to convert values before they print them.
QVector<QStringList> Rows(const QJsonArray& rows)
{
    QVector<QStringList> read;
    for (const QJsonValue& row : rows) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        read << fields;
    }
    return read;
}

// The rows of a CSV file as Python's csv module reads them.
QVector<QStringList> ReadCsvWithPython(const QString& path)
{
    // The utf-8-sig encoding drops the byte-order mark, which would otherwise stick to the first
    // caption. An empty newline setting leaves CR LF inside quoted fields untouched. The JSON
    // carries the characters unescaped, and Qt parses it as UTF-8.
    return Rows(RunPython(
        QStringLiteral("import csv, json, sys\n"
                       "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                       "sys.stdout.write(json.dumps(rows, ensure_ascii=False))"),
        {path}).array());
}

} // namespace

TEST(TxtExport, WritesTabSeparatedRowsThatReadBackFieldForField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("产品目录.TXT"));
    // An empty message stands for success. Comparing the message instead of a flag makes a failing
    // test print the writer's reason.
    ASSERT_EQ(WriteTxt(path, SampleTable()).message(), QString());

    const QByteArray bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    // The mark takes three bytes, and they are cut off so that the first caption compares equal.
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_EQ(ParseTabText(text), SampleTexts());
    // Fields with a quote, a line break or a tab are quoted; plain ones are not.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"钢笔 <红> & \"\"蓝\"\"\"\t")));
    // The break inside the cell is a bare LF within quotes, which keeps it distinct from the CR LF
    // that ends a row.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"第一行\n第二行\"\t")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"制表\t符\"\t")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("产品编号\t产品名称\t")));
}

TEST(CsvExport, PythonsCsvReaderReadsEveryFieldBack)
{
    // Without Python the reader would return no rows and the test would fail for the wrong reason,
    // so it is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("收据.csv"));
    SheetTable table = SampleTable();
    // One field holds both a comma and a CR LF, the two separators of the format, so it reads back
    // whole only if it was quoted. The other values show the formatting: 1.5 becomes 1.50, the
    // empty variants become empty texts and true becomes 是.
    table.rows.append({QStringLiteral("D5"), QStringLiteral("逗号,在内, 且\r\n换行"), 1.5, 1, QVariant(), QVariant(), true});
    ASSERT_EQ(WriteCsv(path, table).message(), QString());
    ASSERT_TRUE(ReadFileBytes(path).startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";

    // The shared expected rows are constant, so the lambda copies them and appends the extra row
    // to the copy.
    EXPECT_EQ(ReadCsvWithPython(path), [] {
        QVector<QStringList> expected = SampleTexts();
        expected.append({"D5", "逗号,在内, 且\r\n换行", "1.50", "1", "", "", "是"});
        return expected;
    }());
}

TEST(HtmlExport, EscapesMarkupAndShowsLineBreaks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.html"));
    SheetTable table = SampleTable();
    table.title = QStringLiteral("<产品> & 目录");
    // This row has two cells for seven captions, so the writer must also accept short rows. Its CR
    // LF has to become a single br, just like the bare LF in the sample.
    table.rows.append({QStringLiteral("D5"), QStringLiteral("it's 'single'\r\nnext")});
    ASSERT_EQ(WriteHtml(path, table).message(), QString());

    const QString html = ReadText(path);
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>&lt;产品&gt; &amp; 目录</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>产品编号</th><th>产品名称</th>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">钢笔 &lt;红&gt; &amp; &quot;蓝&quot;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">第一行<br>第二行</td>")));
    // A plain tab would collapse like any other white space in HTML, so it is written as a
    // character reference.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">制表&#9;符</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">it&#39;s &#39;single&#39;<br>next</td>")));
    // The class follows the kind of column: t for text, n for numbers and, below, b for yes or no.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"n\">12.50</td><td class=\"n\">3</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"b\">否</td>")));
    // The caption row counts too: one plus the four sample rows and the added one makes six.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 1 + table.rows.size());
    // This looks at the whole page, so markup left unescaped in any other place would be found as
    // well.
    EXPECT_FALSE(html.contains(QStringLiteral("<红>")));
    EXPECT_TRUE(html.trimmed().endsWith(QStringLiteral("</html>")));
}

TEST(XmlExport, IsAWellFormedSpreadsheetWithTypedCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    SheetTable table = SampleTable();
    // XML 1.0 does not allow these two control characters, not even as references, so they have to
    // be dropped for the file to parse. The sequence ]]> may not stand raw in character data
    // either, but it must come back complete.
    table.rows.append({QStringLiteral("控制\x01字符\x1F"), QStringLiteral("a]]>b")});
    ASSERT_EQ(WriteXml(path, table).message(), QString());

    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.contains("<?mso-application progid=\"Excel.Sheet\"?>"));
    // The line break is checked in the raw bytes because a parsed document no longer shows whether
    // it was written as a reference.
    EXPECT_TRUE(bytes.contains("第一行&#10;第二行"));
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    ASSERT_TRUE(parsed) << parsed.description();

    const pugi::xml_node sheet = doc.child("Workbook").child("Worksheet");
    EXPECT_STREQ(sheet.attribute("ss:Name").value(), "产品目录");
    struct Cell {
        QString type, style, text;
    };
    // The file leaves out empty cells, so the rows are rebuilt here as a full grid in which a
    // cell's position is its column.
    QVector<QVector<Cell>> grid;
    for (pugi::xml_node row : sheet.child("Table").children("Row")) {
        // Sizing by the captions leaves omitted cells as blank entries and lets short rows be
        // indexed like full ones.
        QVector<Cell> cells(table.captions.size());
        int column = 0;
        for (pugi::xml_node cell : row.children("Cell")) {
            // The index in the file counts from 1, so 4 means column 3 here. A cell without one
            // simply follows the cell before it.
            if (cell.attribute("ss:Index"))
                column = cell.attribute("ss:Index").as_int() - 1;
            const pugi::xml_node data = cell.child("Data");
            cells[column++] = {QString::fromUtf8(data.attribute("ss:Type").value()),
                               QString::fromUtf8(cell.attribute("ss:StyleID").value()),
                               QString::fromUtf8(data.child_value())};
        }
        grid.append(cells);
    }
    // Six rows are expected, captions included; stopping here keeps the fixed row numbers below
    // within the grid.
    ASSERT_EQ(grid.size(), 1 + table.rows.size());
    for (int c = 0; c < table.captions.size(); ++c) {
        EXPECT_EQ(grid[0][c].type, QStringLiteral("String"));
        EXPECT_EQ(grid[0][c].style, QStringLiteral("h"));
        EXPECT_EQ(grid[0][c].text, table.captions[c]);
    }
    // Here the cell type carries the meaning, so 0012 is a String without an apostrophe. The price
    // is stored as 12.5 and style n2 goes with it, where the text formats write 12.50. Dates carry
    // a full time of day, and a false value is written as 0.
    const QVector<Cell> first = {{"String", "", "0012"},
                                 {"String", "", "钢笔 <红> & \"蓝\""},
                                 {"Number", "n2", "12.5"},
                                 {"Number", "", "3"},
                                 {"DateTime", "d", "2024-02-29T00:00:00.000"},
                                 {"DateTime", "dt", "2024-02-29T13:05:09.000"},
                                 {"Boolean", "", "0"}};
    for (int c = 0; c < first.size(); ++c) {
        EXPECT_EQ(grid[1][c].type, first[c].type) << c;
        EXPECT_EQ(grid[1][c].style, first[c].style) << c;
        EXPECT_EQ(grid[1][c].text, first[c].text) << c;
    }
    EXPECT_EQ(grid[2][1].text, QStringLiteral("第一行\n第二行"));
    // Row "B3": empty cells are skipped and the next cell says where it is.
    EXPECT_EQ(grid[3][1].type, QString());
    // Name and price are empty in this row, so the quantity lands in column 3 only if the index
    // was written and read correctly.
    EXPECT_EQ(grid[3][3].text, QStringLiteral("-7"));
    EXPECT_EQ(grid[4][1].text, QStringLiteral("制表\t符"));
    // Only the two control characters are gone; the text around them is joined and otherwise
    // unchanged.
    EXPECT_EQ(grid[5][0].text, QStringLiteral("控制字符"));
    EXPECT_EQ(grid[5][1].text, QStringLiteral("a]]>b"));
}

namespace {

// Cells a spreadsheet would run or reshape if the text formats wrote them as
// they are: formulas, a phone number with its leading zero, dates; beside
// them number cells, which stay numbers even when negative.
SheetTable RiskyTable()
{
    SheetTable t;
    t.captions = {QStringLiteral("客户"), QStringLiteral("备注"), QStringLiteral("电话"), QStringLiteral("金额")};
    // The kind decides the treatment: the same -3 is risky in a text column and harmless in the
    // number column.
    t.kinds = {SheetColumnKind::text(), SheetColumnKind::text(), SheetColumnKind::text(), SheetColumnKind::number()};
    // The first three rows start text cells with =, +, @, a minus, a tab or a CR, or look like a
    // number or date. The last two are near misses such as a=b, where the sign is not in front,
    // and 1 2, which is no number. The text 1e3 sits in the number column on purpose.
    t.rows = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), QStringLiteral("=1+2"), QStringLiteral("05710001"), -5},
        {QStringLiteral("+1"), QStringLiteral("@SUM(A1:A2)"), QStringLiteral("-3"), 2.5},
        {QStringLiteral("\tcmd"), QStringLiteral("\rcr"), QStringLiteral("2024-01-05"), 0},
        {QStringLiteral("a=b"), QStringLiteral("12.5%"), QStringLiteral("0"), QStringLiteral("1e3")},
        {QStringLiteral("张三"), QString(), QStringLiteral("1 2"), QVariant()},
    };
    return t;
}

// What a reader of the CSV or TXT finds: every risky text behind an apostrophe,
// plain text and numbers as they are.
const QVector<QStringList>& RiskyTexts()
{
    // An apostrophe goes before text that begins with a formula sign, a tab or a CR, and before
    // text that reads as a number, percentage or date. So 12.5% and 0 are marked, while a=b and 1
    // 2 are not. In the number column -5 stays bare and the text 1e3 comes out as 1000.
    static const QVector<QStringList> texts = {
        {"客户", "备注", "电话", "金额"},
        {"'=HYPERLINK(\"http://x\",\"y\")", "'=1+2", "'05710001", "-5"},
        {"'+1", "'@SUM(A1:A2)", "'-3", "2.5"},
        {"'\tcmd", "'\rcr", "'2024-01-05", "0"},
        {"a=b", "'12.5%", "'0", "1000"},
        {"张三", "", "1 2", ""},
    };
    return texts;
}

} // namespace

TEST(CsvExport, FormulaAndNumberLikeTextIsWrittenAsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.csv"));
    ASSERT_EQ(WriteCsv(path, RiskyTable()).message(), QString());
    // CSV and TXT are compared with the same expected rows, so a change to the marking rule has to
    // reach both writers.
    EXPECT_EQ(ReadCsvWithPython(path), RiskyTexts());
}

TEST(TxtExport, FormulaAndNumberLikeTextIsWrittenAsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.txt"));
    ASSERT_EQ(WriteTxt(path, RiskyTable()).message(), QString());
    // The cell that begins with a tab keeps its place only if the writer quotes it even after
    // putting the apostrophe in front; otherwise the tab would split it in two.
    EXPECT_EQ(ParseTabText(QString::fromUtf8(ReadFileBytes(path).mid(3))), RiskyTexts());
}

TEST(HtmlExport, TextCellsAreMarkedTextAndFormulasDefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.html"));
    ASSERT_EQ(WriteHtml(path, RiskyTable()).message(), QString());
    const QString html = ReadText(path);
    // This style tells Excel to treat the cells of class t as text, which is why the phone number
    // below keeps its leading zero without an apostrophe.
    EXPECT_TRUE(html.contains(QStringLiteral("td.t{mso-number-format:\"\\@\"}")));
    // Text starting with a formula sign is still marked despite the style. The phone number and
    // the number cell are written unchanged.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">&#39;=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)</td>"
                                             "<td class=\"t\">&#39;=1+2</td><td class=\"t\">05710001</td>"
                                             "<td class=\"n\">-5</td>")));
    // The text -3 is marked because it begins with a minus, which could also start a formula.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">&#39;@SUM(A1:A2)</td><td class=\"t\">&#39;-3</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"t\">a=b</td>")));
}

// LibreOffice, where it is installed, opens the CSV as a person would and
// saves it as xlsx: no cell holds a formula, the phone keeps its zero and
// the number column holds numbers.
TEST(CsvExport, LibreOfficeOpensTheRiskyCellsAsText)
{
    // The program may be installed under either name, so both are tried.
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    // Python is needed as well, since it unpacks and reads the converted workbook.
    if (office.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("risky.csv"));
    ASSERT_EQ(WriteCsv(csv, RiskyTable()).message(), QString());
    QProcess convert;
    // A profile inside the temporary folder keeps the run apart from the user's own settings and
    // from a LibreOffice that is already open. In the import options 44 and 34 are the character
    // codes of the comma and the double quote.
    convert.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1"),
                           QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"),
                           dir.path(), csv});
    ASSERT_TRUE(convert.waitForFinished(180000));
    // The converter keeps the base name and changes the extension. Whether this file exists
    // decides if the conversion worked, and the program's error output is shown if it did not.
    const QString xlsx = dir.filePath(QStringLiteral("risky.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(xlsx)) << convert.readAllStandardError().toStdString();
    // Each cell as [type, value]: "f" when it holds a formula, else its t attribute ("n" for numbers).
    const QJsonDocument cells = RunPython(
        QStringLiteral(
            "import json, re, sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
            "import xml.etree.ElementTree as ET\n"
            "shared = []\n"
            "if 'xl/sharedStrings.xml' in z.namelist():\n"
            "    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(ns + 'si'):\n"
            "        shared.append(''.join(t.text or '' for t in si.iter(ns + 't')))\n"
            "rows = []\n"
            "for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(ns + 'row'):\n"
            "    out = []\n"
            "    for c in row.iter(ns + 'c'):\n"
            "        v = c.find(ns + 'v'); t = c.get('t', 'n')\n"
            "        value = v.text if v is not None else ''\n"
            "        if t == 's': value = shared[int(value)]\n"
            "        if c.find(ns + 'f') is not None: t = 'f'\n"
            "        out.append([c.get('r'), t, value])\n"
            "    rows.append(out)\n"
            "print(json.dumps(rows, ensure_ascii=False))"),
        {xlsx});
    // If the script failed, the document is not an array. Stopping here matters because the loops
    // below would then run over nothing and find no formula.
    ASSERT_TRUE(cells.isArray());
    // Maps a cell reference such as C2 to its type and value. The script has already replaced
    // shared string indexes by their texts, and it reports type f for a formula whatever type the
    // cell itself states.
    QHash<QString, QPair<QString, QString>> byRef;
    for (const QJsonValue& row : cells.array())
        for (const QJsonValue& cell : row.toArray()) {
            const QJsonArray c = cell.toArray();
            byRef.insert(c[0].toString(), {c[1].toString(), c[2].toString()});
            EXPECT_NE(c[1].toString(), "f") << "a formula in " << c[0].toString().toStdString();
        }
    // Row 1 holds the captions, so A2 is the first data row. The cells listed would turn into
    // numbers or dates if the marking were lost, and a workbook stores dates as numbers too.
    for (const char* ref : {"A2", "B2", "C2", "A3", "B3", "C3", "C4", "B5", "C5"})
        EXPECT_NE(byRef.value(ref).first, "n") << ref << " became a number";
    // Only the end of the value is compared, so the apostrophe may or may not be part of the cell,
    // but the leading zero must be there.
    EXPECT_TRUE(byRef.value("C2").second.endsWith("05710001")) << byRef.value("C2").second.toStdString();
    // The opposite check: a negative amount from the number column must arrive as a real number
    // and not as marked text.
    EXPECT_EQ(byRef.value("D2"), qMakePair(QStringLiteral("n"), QStringLiteral("-5")));
}
