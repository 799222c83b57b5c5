#pragma once
// Export of a table to a file in one of the five formats the grids offer:
// Excel 2007 (.xlsx), Excel 97-2003 (.xls), tab-separated text, HTML and XML
// (the XML Spreadsheet 2003 form, which Excel opens as a workbook).
//
// Every writer answers ok, or failed with the message the window shows. A
// file is written under a temporary name beside its target and only renamed
// over it when complete, so a failed export never leaves a half-written file,
// never damages a file it was to replace, and is never reported as a success.
//
// Sheet limits: an .xls sheet holds 65,536 rows and 256 columns, an .xlsx (and
// XML) sheet 1,048,576 rows and 16,384 columns, each row of captions included.
// Longer tables continue on further sheets named "<title>(2)", "<title>(3)", ...
// each starting with the captions again; more columns than a sheet holds is an
// error.

#include "core/common/outcome.h"
#include "core/sheets/sheet_table.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

enum class ExportFormat { Xlsx, Xls, Txt, Html, Xml };

inline const QString kExportOverwriteQuestion = QStringLiteral("文件名已存在，是否覆盖？");

// "导出成功！已保存到本机电脑上：" + fileName.
QString ExportSucceededText(const QString& fileName);

// The proposed file name: caption + "_" + yyyyMMddhhmmss of `now` (the caption
// with characters a file name cannot hold replaced by "_"), no extension.
QString ExportFileName(const QString& caption, const QDateTime& now);

// The save dialog's filter in Qt's form, one entry per format in the order of
// ExportFormat: "Excel2007 文件(*.xlsx *.XLSX);;Excel2003 文件(*.xls *.XLS);;
// 文本文件(*.txt *.TXT);;HTML文件(*.html *.HTML);;XML文件(*.xml *.XML)".
QString ExportFileFilter();
QStringList ExportFilterEntries();
// The extension the dialog adds by default ("xlsx").
QString ExportDefaultSuffix();
// The format of a chosen filter entry; nullopt for a text that is none of them.
std::optional<ExportFormat> ExportFormatForFilter(const QString& filterEntry);
// The format a file name's extension names (any letter case); nullopt otherwise.
std::optional<ExportFormat> ExportFormatForFileName(const QString& fileName);
// The extension written for a format, in lower case: "xlsx", "xls", "txt", "html", "xml".
QString ExportExtension(ExportFormat format);
// fileName with the format's extension: kept when it already ends in it (any
// letter case), appended after a "." otherwise.
QString ExportFileNameWithExtension(const QString& fileName, ExportFormat format);

// Writes the table in the given format (dispatches to the writers below).
Outcome WriteSheetFile(const QString& path, ExportFormat format, const SheetTable& table);

Outcome WriteXlsx(const QString& path, const SheetTable& table);
Outcome WriteXls(const QString& path, const SheetTable& table);
// UTF-8 with a byte-order mark, fields separated by tabs, rows by CR LF; a
// field holding a tab, line break or double quote is put in double quotes with
// its quotes doubled (as spreadsheet programs read and write such files).
Outcome WriteTxt(const QString& path, const SheetTable& table);
// The same with commas between the fields (RFC 4180), for the command line's
// CSV export.
Outcome WriteCsv(const QString& path, const SheetTable& table);
// A UTF-8 HTML page with one table: captions in <th>, values escaped, line
// breaks as <br>.
Outcome WriteHtml(const QString& path, const SheetTable& table);
// XML Spreadsheet 2003: typed cells (String, Number, DateTime, Boolean), the
// captions in bold, dates and decimals with their number formats.
Outcome WriteXml(const QString& path, const SheetTable& table);
