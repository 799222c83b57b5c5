#pragma once
// What the spreadsheet import knows about its four kinds: captions, template
// files, the system fields a sheet column can be mapped to (a leading "*"
// marks a required one), how headings are matched to fields, and how a cell
// reads as text, number or date.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

// 0 goods, 1 customers, 2 receipts one row per line, 3 receipts one row per
// receipt with up to eight charge items.
enum class ImportKind { Goods = 0, Customers = 1, ReceiptLines = 2, ReceiptItems = 3 };

struct ImportField {
    QString caption; // "*产品编号"
    QString column;  // the column it fills ("" for fields the import reads itself)
    bool required() const { return caption.startsWith(u'*'); }
};

const QVector<ImportField>& ImportFields(ImportKind kind);
// "产品资料", "客户资料", "收据资料1", "收据资料2".
QString ImportItemText(ImportKind kind);
// "导入产品资料", "导入客户资料", "导入收据资料".
QString ImportWindowCaption(ImportKind kind);
// The template file below the program folder ("Template/产品资料导入模板.xls").
QString ImportTemplatePath(ImportKind kind);

// For each field of the kind, the first heading equal to its caption, or to
// its caption with a "*" put in front of the heading; empty when none.
QStringList ProposeImportMapping(ImportKind kind, const QStringList& headings);
// "带*号的为必选字段，请重新选择！" when a required field has no heading; else empty.
QString MissingRequiredFieldText(ImportKind kind, const QStringList& mapping);

// A cell as the text a person sees in the sheet, blanks trimmed: numbers
// without binary noise or a needless ".0" (12.5, 100), dates "yyyy-MM-dd",
// date-times "yyyy-MM-dd hh:mm:ss", booleans "TRUE"/"FALSE".
QString ImportCellText(const QVariant& cell);
// A cell as the number shown (see ImportCellText); nothing when it is empty or
// not a number.
std::optional<double> ImportCellNumber(const QVariant& cell);
// A cell as a date: a date cell, or a text such as 2026-12-13, 2026/12/13,
// 2026.12.13, 2026年12月13日, with or without a time of day.
std::optional<QDate> ImportCellDate(const QVariant& cell);
