/*
 * Gives the spreadsheet tests their input and an independent way to check output. Package returns
 * a map from part name to XML and WriteZip stores such a map on disk, so a test can alter or drop
 * a part between the two calls. ReadWithFreexl goes the other way and copies a .xls file into
 * plain structs that stay usable after the library's handle is closed. SampleTable is the common
 * input of the writer tests, whose expected texts follow its rows and columns by position. The
 * functions are inline so that several test files can include them.
 */
#pragma once
// Helpers of the spreadsheet tests: a table with every kind of cell, zip
// packages built from given parts (for the .xlsx reader), a folder that cannot
// be written, and direct reading with libfreexl.

#include "core/sheets/sheet_table.h"
#include "support/test_databases.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <freexl.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <ostream>
#include <string>

// googletest finds PrintTo by the namespace of the argument's type, and QVariant is in the global
// one, so this must stay outside sheet_test. Printing the type as well separates an int 3 from a
// double 3 in a failure message.
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}

namespace sheet_test {

// Captions and rows with text (CJK, markup characters, a leading-zero code),
// numbers with and without fixed decimals, dates, date-times, booleans and
// empty cells.
inline SheetTable SampleTable()
{
    // Captions, kinds and the cells of a row are matched by index, seven of each, so a new column
    // has to be added at the same place in all of them.
    SheetTable t;
    t.title = QStringLiteral("产品目录");
    t.captions = {QStringLiteral("产品编号"), QStringLiteral("产品名称"), QStringLiteral("单价"),
                  QStringLiteral("数量"), QStringLiteral("开单日期"), QStringLiteral("更新时间"),
                  QStringLiteral("停用")};
    t.kinds = {SheetColumnKind::text(), SheetColumnKind::text(), SheetColumnKind::number(2),
               SheetColumnKind::number(), SheetColumnKind::date(), SheetColumnKind::dateTime(),
               SheetColumnKind::boolean()};
    // The same kind of value comes in several forms on purpose: dates as text and as QDate, flags
    // as 0, true and 是. Changing a row here also means changing SampleTexts() and the expected XML
    // cells in the text writer tests, which repeat these values in their written form.
    t.rows = {
        {QStringLiteral("0012"), QStringLiteral("钢笔 <红> & \"蓝\""), 12.5, 3, QStringLiteral("2024-02-29"),
         QStringLiteral("2024-02-29 13:05:09"), 0},
        {QStringLiteral("A-2"), QStringLiteral("第一行\n第二行"), 0.1, 2.75, QDate(1999, 12, 31),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)), true},
        {QStringLiteral("B3"), QVariant(), QVariant(), -7, QVariant(), QVariant(), QVariant()},
        {QStringLiteral("C4"), QStringLiteral("制表\t符"), 1234567.891, 1e9, QStringLiteral("2100-01-01"),
         QStringLiteral("1900-03-01 00:00:00"), QStringLiteral("是")},
    };
    return t;
}

// Writes a zip package holding the given parts.
inline void WriteZip(const QString& path, const std::map<std::string, std::string>& parts)
{
    // The ASSERT macros leave the function with a plain return, which is why it must return void.
    // They end this function only; the calling test goes on.
    int error = 0;
    // ZIP_CREATE makes a missing archive and ZIP_TRUNCATE empties an existing one, so no part of
    // an earlier package survives at the same path.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const auto& [name, content] : parts) {
        // The last argument of zip_source_buffer hands the buffer to libzip, which releases it
        // with free(), hence malloc and not new. A copy is needed because libzip reads the data
        // only in zip_close. The extra byte keeps the request above zero for an empty part.
        char* copy = static_cast<char*>(malloc(content.size() + 1));
        memcpy(copy, content.data(), content.size());
        zip_source_t* source = zip_source_buffer(zip, copy, content.size(), 1);
        ASSERT_NE(source, nullptr);
        // On success the archive owns the source and the call returns the entry's index, which is
        // 0 for the first one; -1 means failure.
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // Until this call the parts are merely queued; the file is written here, so write errors show
    // up here too.
    ASSERT_EQ(zip_close(zip), 0);
}

// The parts of a minimal workbook with the given sheet XML bodies (the
// content of <sheetData>), shared strings and extra styles.
struct PackageSheet {
    // Placed in an XML attribute as it is, so markup characters must already be escaped by the
    // caller.
    std::string name;
    std::string sheetData;
};

// Sheets are numbered from 1 by position: the first gets rId1, sheetId 1 and
// worksheets/sheet1.xml. All arguments are inserted as raw XML. Empty sharedStrings or styles
// leave out both the part and its relationship, which makes a package without them.
inline std::map<std::string, std::string> Package(const std::vector<PackageSheet>& sheets,
                                                  const std::string& sharedStrings = {},
                                                  const std::string& styles = {},
                                                  const std::string& workbookPr = {})
{
    std::map<std::string, std::string> parts;
    // No part types are declared here, so a reader has to find the parts by following the
    // relationships.
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    // workbookPr goes ahead of the sheets element, where the format expects it, for instance to
    // switch on the date1904 flag.
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        + workbookPr + "<sheets>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string relBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 1);
        const std::string file = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
        book += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id
            + "\"/>";
        // The target is relative to the folder of xl/workbook.xml, so worksheets/sheet1.xml means
        // xl/worksheets/sheet1.xml, the key used for the part below.
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + relBase + "worksheet\" Target=\"" + file + "\"/>";
        parts["xl/" + file] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            + sheets[i].sheetData + "</sheetData></worksheet>";
    }
    book += "</sheets></workbook>";
    if (!sharedStrings.empty()) {
        // The ids rIdS and rIdT cannot clash with the numbered ids of the sheets.
        rels += "<Relationship Id=\"rIdS\" Type=\"" + relBase + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts["xl/sharedStrings.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            + sharedStrings + "</sst>";
    }
    if (!styles.empty()) {
        // This target starts with a slash and so counts from the package root, unlike the relative
        // ones above; a reader has to resolve both forms.
        rels += "<Relationship Id=\"rIdT\" Type=\"" + relBase + "styles\" Target=\"/xl/styles.xml\"/>";
        parts["xl/styles.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            + styles + "</styleSheet>";
    }
    rels += "</Relationships>";
    // Stored last, since both texts keep growing while the sheets and optional parts are added.
    parts["xl/workbook.xml"] = book;
    parts["xl/_rels/workbook.xml.rels"] = rels;
    return parts;
}

// A folder this process cannot create files in: a read-only folder, or, for a
// user whom file modes do not stop (root), /sys. Empty when there is none.
inline QString UnwritableFolder(const QTemporaryDir& scratch)
{
    // The folder lies inside scratch, so the caller must keep scratch alive as long as the
    // returned path is used.
    const QString folder = scratch.filePath(QStringLiteral("只读"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
    // Only a real attempt to create a file tells whether the permissions hold, because root is not
    // bound by them.
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return folder;
    probe.close();
    // The probe must not stay behind in the folder.
    probe.remove();
    QFile sysProbe(QStringLiteral("/sys/veltrim_probe"));
    if (QDir(QStringLiteral("/sys")).exists() && !sysProbe.open(QIODevice::WriteOnly))
        return QStringLiteral("/sys");
    return {};
}

// One sheet read directly with libfreexl: each cell as (type, text).
struct FreexlCell {
    // One of libfreexl's FREEXL_CELL_ constants. It decides which of the two fields below is
    // filled.
    int type = FREEXL_CELL_NULL;
    QString text; // text, date and time cells
    // Set for integer and double cells; it stays 0 for the others, so look at type before trusting
    // a 0.
    double number = 0;
};

// cells is indexed as cells[row][column], both from 0, and has exactly rows by columns entries,
// with empty cells included.
struct FreexlSheet {
    QString name;
    unsigned int rows = 0;
    unsigned short columns = 0;
    QVector<QVector<FreexlCell>> cells;
};

// Both pointers are optional outputs. A file that cannot be opened records a test failure and
// gives an empty list. EXPECT is used because ASSERT cannot be used in a function that returns a
// value.
inline QVector<FreexlSheet> ReadWithFreexl(const QString& path, unsigned int* codepage = nullptr,
                                           unsigned int* biffVersion = nullptr)
{
    QVector<FreexlSheet> sheets;
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    EXPECT_EQ(rc, FREEXL_OK);
    if (rc != FREEXL_OK) {
        // The handle starts as null, so it is closed after a failed open only if the library did
        // set one.
        if (handle)
            freexl_close(handle);
        return sheets;
    }
    if (codepage)
        freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, codepage);
    if (biffVersion)
        freexl_get_info(handle, FREEXL_BIFF_VERSION, biffVersion);
    unsigned int count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short s = 0; s < count; ++s) {
        FreexlSheet sheet;
        const char* name = nullptr;
        freexl_get_worksheet_name(handle, s, &name);
        sheet.name = QString::fromUtf8(name);
        // Dimensions and cell values are read from the active worksheet, so the selection has to
        // come before both.
        freexl_select_active_worksheet(handle, s);
        freexl_worksheet_dimensions(handle, &sheet.rows, &sheet.columns);
        sheet.cells.resize(int(sheet.rows));
        for (unsigned int r = 0; r < sheet.rows; ++r) {
            sheet.cells[int(r)].resize(sheet.columns);
            for (unsigned short c = 0; c < sheet.columns; ++c) {
                FreeXL_CellValue v;
                EXPECT_EQ(freexl_get_cell_value(handle, r, c, &v), FREEXL_OK);
                FreexlCell& cell = sheet.cells[int(r)][c];
                cell.type = v.type;
                switch (v.type) {
                case FREEXL_CELL_INT: cell.number = v.value.int_value; break;
                case FREEXL_CELL_DOUBLE: cell.number = v.value.double_value; break;
                case FREEXL_CELL_NULL: break;
                // Text, date, date-time and time cells all carry a string. It is copied into a
                // QString here because the library's memory is not to be used after freexl_close.
                default: cell.text = QString::fromUtf8(v.value.text_value); break;
                }
            }
        }
        sheets.append(std::move(sheet));
    }
    freexl_close(handle);
    return sheets;
}

} // namespace sheet_test
