// Writes the import templates (Template/*.xls below the given program folder):
// one sheet per kind whose headings are the kind's field captions, in order,
// and one example row.

#include "core/import/import_fields.h"
#include "core/sheets/sheet_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cstdio>

namespace {

// The keys must equal the field captions to the letter, stars and brackets included, since main
// looks the values up by caption. The C++ type matters too: 12.5 makes a number column, while
// "365" and the barcode stay text.
QHash<QString, QVariant> Example(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Goods:
        return {{"*产品编号", "CP0001"}, {"*产品名称", "示例产品"}, {"规格型号", "M6×20"}, {"单位", "个"},
                {"类别", "五金"},        {"品牌", "示例"},         {"单价", 12.5},       {"保质期", "365"},
                {"条码", "6900000000001"}, {"备注", "可删除此示例行"}};
    case ImportKind::Customers:
        return {{"*客户编号", "KH0001"}, {"*客户名称", "示例客户有限公司"}, {"联系电话", "0571-88888888"},
                {"联系人", "张三"},      {"地址", "杭州市示例路1号"},       {"备注", "可删除此示例行"}};
    case ImportKind::ReceiptLines:
        // The amount agrees with the line: 2 x 12.5 = 25. Mode 0 stands for a receipt with lines,
        // and the next kind uses mode 1.
        return {{"*明细行数", 1},        {"*收据模式(0-有明细模式 1-无明细模式)", 0}, {"开单日期", "2026-01-05"},
                {"*客户名称", "示例客户有限公司"}, {"联系人", "张三"}, {"收款方式", "现金"},
                {"*产品编号", "CP0001"}, {"*产品名称", "示例产品"}, {"单位", "个"}, {"数量", 2}, {"单价", 12.5},
                {"金额", 25}};
    case ImportKind::ReceiptItems:
        return {{"*明细行数", 1}, {"*收据模式(0-有明细模式 1-无明细模式)", 1}, {"开单日期", "2026-01-05"},
                {"*客户名称", "示例客户有限公司"}, {"*项目1", 100}, {"项目2", 50}, {"说明", "一月份费用"}};
    }
    // Reached only for a kind not listed above; its template would have headings and an empty row.
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_import_templates <program folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const ImportKind kind :
         {ImportKind::Goods, ImportKind::Customers, ImportKind::ReceiptLines, ImportKind::ReceiptItems}) {
        SheetTable table;
        table.title = ImportItemText(kind);
        const QHash<QString, QVariant> example = Example(kind);
        QVector<QVariant> row;
        // Captions, kinds and row grow together, one entry per field, so the three stay aligned in
        // the order of ImportFields.
        for (const ImportField& field : ImportFields(kind)) {
            table.captions << field.caption;
            const QVariant value = example.value(field.caption);
            // A caption without an example gives an invalid QVariant, which is neither type, so
            // its column becomes text with an empty cell.
            const bool number = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
            table.kinds << (number ? SheetColumnKind::number() : SheetColumnKind::text());
            row << value;
        }
        table.rows << row;
        const QString path = root.filePath(ImportTemplatePath(kind));
        // The template's folder may not exist yet, so it is created before the file is written.
        QDir().mkpath(QFileInfo(path).path());
        // An empty message means success. The first failure ends the program, and the kinds after
        // it are not written.
        if (const QString failure = WriteXls(path, table).message(); !failure.isEmpty()) {
            std::fprintf(stderr, "make_import_templates: %s\n", qPrintable(failure));
            return 1;
        }
    }
    return 0;
}
