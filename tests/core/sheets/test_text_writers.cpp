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
    // Row by row the counterpart of SampleTable(), so the two must be changed together. Fixed
    // decimals round or pad the value: 1234567.891 gives 1234567.89 and 0.1 gives 0.10. Null cells
    // become empty texts, which keeps seven fields in each row.
    static const QVector<QStringList> texts = {
        {"产品编号", "产品名称", "单价", "数量", "开单日期", "更新时间", "停用"},
        {"0012", "钢笔 <红> & \"蓝\"", "12.50", "3", "2024-02-29", "2024-02-29 13:05:09", "否"},
        {"A-2", "第一行\n第二行", "0.10", "2.75", "1999-12-31", "2000-01-01 00:00:01", "是"},
        {"B3", "", "", "-7", "", "", ""},
        {"C4", "制表\t符", "1234567.89", "1000000000", "2100-01-01", "1900-03-01 00:00:00", "是"},
    };
    return texts;
}

// Splits tab-separated text whose fields may be quoted (with "" for a quote).
QVector<QStringList> ParseTabText(const QString& text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    // True from an opening quote to its closing one; in between, tabs and line breaks belong to
    // the field.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // This must be tested before the closing quote below. Inside quotes, "" adds one quote
            // to the field and the second character is skipped, so the field goes on.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only while the field is still empty; later on it is
            // taken as an ordinary character.
            quoted = true;
        } else if (c == u'\t') {
            row.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // Outside quotes only the pair CR LF ends a row. The last field has no tab after it,
            // so it is added here before the row is stored.
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Whatever is left over was not closed by CR LF and is missing from the result, so it is
    // reported here.
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last line ends with CR LF";
    return rows;
}

QString ReadText(const QString& path)
{
    return QString::fromUtf8(ReadFileBytes(path));
}

} // namespace

TEST(TxtExport, WritesTabSeparatedRowsThatReadBackFieldForField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("产品目录.TXT"));
    // An empty message stands for success, so a failed write prints its reason.
    ASSERT_EQ(WriteTxt(path, SampleTable()).message(), QString());

    const QByteArray bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    // The byte-order mark takes three bytes and is cut off so that it does not become part of the
    // first caption.
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_EQ(ParseTabText(text), SampleTexts());
    // Fields with a quote, a line break or a tab are quoted; plain ones are not.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"钢笔 <红> & \"\"蓝\"\"\"\t")));
    // The line break inside a field stays a lone LF, unlike the CR LF between rows.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"第一行\n第二行\"\t")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"制表\t符\"\t")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("产品编号\t产品名称\t")));
}

TEST(CsvExport, PythonsCsvReaderReadsEveryFieldBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("收据.csv"));
    SheetTable table = SampleTable();
    // Adds what the sample lacks for this format: commas, the separator itself, and a CR LF inside
    // a field, which a reader must not take for the end of a row.
    table.rows.append({QStringLiteral("D5"), QStringLiteral("逗号,在内, 且\r\n换行"), 1.5, 1, QVariant(), QVariant(), true});
    ASSERT_EQ(WriteCsv(path, table).message(), QString());
    ASSERT_TRUE(ReadFileBytes(path).startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";

    QProcess python;
    // utf-8-sig removes the byte-order mark, and newline='' keeps Python from turning the CR LF
    // inside the field into LF. The rows come back as a JSON array of arrays.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                                 "sys.stdout.write(json.dumps(rows, ensure_ascii=False))"),
                  path});
    ASSERT_TRUE(python.waitForFinished(20000));
    // If the script fails and prints nothing, parsing gives an empty array and the final
    // comparison fails.
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QVector<QStringList> read;
    for (const QJsonValue& row : rows) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        read << fields;
    }
    QVector<QStringList> expected = SampleTexts();
    expected.append({"D5", "逗号,在内, 且\r\n换行", "1.50", "1", "", "", "是"});
    EXPECT_EQ(read, expected);
}

TEST(HtmlExport, EscapesMarkupAndShowsLineBreaks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.html"));
    SheetTable table = SampleTable();
    table.title = QStringLiteral("<产品> & 目录");
    // This row has two values for seven columns, so the writer also has to cope with short rows.
    table.rows.append({QStringLiteral("D5"), QStringLiteral("it's 'single'\r\nnext")});
    ASSERT_EQ(WriteHtml(path, table).message(), QString());

    const QString html = ReadText(path);
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>&lt;产品&gt; &amp; 目录</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>产品编号</th><th>产品名称</th>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>钢笔 &lt;红&gt; &amp; &quot;蓝&quot;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>第一行<br>第二行</td>")));
    // The tab is written as a numeric character reference.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>制表&#9;符</td>")));
    // CR LF gives one line break, not two, and apostrophes are written as references.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>it&#39;s &#39;single&#39;<br>next</td>")));
    // The cell class follows the type of the value: n for numbers, b for flags.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"n\">12.50</td><td class=\"n\">3</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"b\">否</td>")));
    // One row for the captions plus one for each table row, the short one included.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 1 + table.rows.size());
    EXPECT_FALSE(html.contains(QStringLiteral("<红>")));
    EXPECT_TRUE(html.trimmed().endsWith(QStringLiteral("</html>")));
}

TEST(XmlExport, IsAWellFormedSpreadsheetWithTypedCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    SheetTable table = SampleTable();
    // U+0001 and U+001F may not occur in XML 1.0, not even as references, and the sequence ]]> may
    // not stand unescaped in text.
    table.rows.append({QStringLiteral("控制\x01字符\x1F"), QStringLiteral("a]]>b")});
    ASSERT_EQ(WriteXml(path, table).message(), QString());

    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.contains("<?mso-application progid=\"Excel.Sheet\"?>"));
    // Checked in the raw bytes, because after parsing a reference and a plain line feed look the
    // same.
    EXPECT_TRUE(bytes.contains("第一行&#10;第二行"));
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    ASSERT_TRUE(parsed) << parsed.description();

    const pugi::xml_node sheet = doc.child("Workbook").child("Worksheet");
    EXPECT_STREQ(sheet.attribute("ss:Name").value(), "产品目录");
    struct Cell {
        QString type, style, text;
    };
    QVector<QVector<Cell>> grid;
    for (pugi::xml_node row : sheet.child("Table").children("Row")) {
        // Starts with one blank entry per caption, so cells that the file leaves out can still be
        // looked up and show an empty type.
        QVector<Cell> cells(table.captions.size());
        int column = 0;
        for (pugi::xml_node cell : row.children("Cell")) {
            // ss:Index counts from 1, so an index of 4 means column 3 here. Cells without it
            // simply follow the previous one.
            if (cell.attribute("ss:Index"))
                column = cell.attribute("ss:Index").as_int() - 1;
            const pugi::xml_node data = cell.child("Data");
            // pugixml returns empty strings for missing nodes and attributes, so a cell without a
            // style compares equal to "".
            cells[column++] = {QString::fromUtf8(data.attribute("ss:Type").value()),
                               QString::fromUtf8(cell.attribute("ss:StyleID").value()),
                               QString::fromUtf8(data.child_value())};
        }
        grid.append(cells);
    }
    // The checks below index rows up to 5: the captions, four sample rows and the row added above.
    ASSERT_EQ(grid.size(), 1 + table.rows.size());
    for (int c = 0; c < table.captions.size(); ++c) {
        EXPECT_EQ(grid[0][c].type, QStringLiteral("String"));
        EXPECT_EQ(grid[0][c].style, QStringLiteral("h"));
        EXPECT_EQ(grid[0][c].text, table.captions[c]);
    }
    // Cells hold the plain value and leave its look to the style: 12.5 with style n2 instead of
    // 12.50, and 0 for a false flag. Dates are written in ISO form with a T and milliseconds, also
    // when the column shows the day alone.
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
    // Columns 1 and 2 of this row are empty, so without the index -7 would land in column 1.
    EXPECT_EQ(grid[3][3].text, QStringLiteral("-7"));
    EXPECT_EQ(grid[4][1].text, QStringLiteral("制表\t符"));
    // The two control characters are gone and the text around them is kept.
    EXPECT_EQ(grid[5][0].text, QStringLiteral("控制字符"));
    EXPECT_EQ(grid[5][1].text, QStringLiteral("a]]>b"));
}
