/*
 * Holds the field tables of the import kinds, matches sheet headings to them and reads cells as
 * text, number or date. The order of a table matters beyond this code: a mapping is a list of
 * headings in which entry i belongs to field i, from the proposal through the check of required
 * fields to the import itself. Fractional numbers and dates typed as text are parsed from the
 * cell's text form, so the imported value agrees with what the sheet shows.
 */
#include "core/import/import_fields.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

// The captions hold Chinese text and are decoded as UTF-8; the column names are ASCII, for which
// Latin-1 is enough.
QVector<ImportField> Fields(std::initializer_list<std::pair<const char*, const char*>> list)
{
    QVector<ImportField> fields;
    for (const auto& [caption, column] : list)
        fields.push_back({QString::fromUtf8(caption), QString::fromLatin1(column)});
    return fields;
}

// The fields both receipt kinds begin with. Those with an empty column can be found by caption
// only, so the import run must ask for exactly these texts, brackets included.
QVector<ImportField> ReceiptHead()
{
    return Fields({{"*明细行数", ""},
                   {"*收据模式(0-有明细模式 1-无明细模式)", ""},
                   {"单据编号", "billcode"},
                   {"开单日期", "billdate"},
                   {"开单人", "op_name"},
                   {"*客户名称", "kh_name"},
                   {"联系人", "linkman"},
                   {"联系电话", "phone"},
                   {"地址", "adr"},
                   {"主管", "zg_name"},
                   {"会计", "kj_name"},
                   {"收款人", "skr_name"},
                   {"业务员", "ywy_name"},
                   {"业务部门", "department_name"},
                   {"收款方式", "skfs_name"},
                   {"备注", "m_remark"}});
}

} // namespace

const QVector<ImportField>& ImportFields(ImportKind kind)
{
    // The tables are built on the first call and live until the program ends, so a caller may keep
    // a pointer to one.
    static const QVector<ImportField> goods = Fields({
        {"*产品编号", "tablecode"}, {"*产品名称", "name"},   {"规格型号", "goodsmodal"}, {"原厂编号", "providerno"},
        {"类别", "goodstypeid"},    {"材质", "texture_name"}, {"产地", "parea_name"},     {"单位", "unit_name"},
        {"品牌", "brand_name"},     {"颜色", "color_name"},   {"保质期", "pdays"},        {"单价", "price"},
        {"条码", "barcode"},        {"自定义1", "suserdef1"}, {"自定义2", "suserdef2"},   {"自定义3", "suserdef3"},
        {"自定义4", "suserdef4"},   {"自定义5", "suserdef5"}, {"自定义6", "suserdef6"},   {"备注", "remark"},
    });
    static const QVector<ImportField> customers = Fields({
        {"*客户编号", "tablecode"}, {"*客户名称", "name"}, {"联系电话", "phone"}, {"类别", "companytypeid"},
        {"联系人", "linkman"},      {"微信", "wxcode"},    {"邮编", "zip"},       {"地址", "adr"},
        {"网址", "url"},            {"邮箱", "e_mail"},    {"QQ", "qq"},          {"备注", "remark"},
    });
    // A search by column stops at the first match, so head and line fields need different column
    // names: the remark is m_remark in the head and d_remark in the line.
    static const QVector<ImportField> lines = ReceiptHead() + Fields({
        {"*产品编号", "tablecode"}, {"*产品名称", "name"},    {"规格型号", "goodsmodal"}, {"材质", "texture_name"},
        {"产地", "parea_name"},     {"单位", "unit_name"},    {"品牌", "brand_name"},     {"颜色", "color_name"},
        {"数量", "qty"},            {"单价", "price"},        {"金额", "amt"},            {"说明", "d_remark"},
        {"条码", "barcode"},        {"保质期", "pdays"},      {"自定义1", "suserdef1"},   {"自定义2", "suserdef2"},
        {"自定义3", "suserdef3"},   {"自定义4", "suserdef4"}, {"自定义5", "suserdef5"},   {"自定义6", "suserdef6"},
    });
    // The items have no column of their own; the import finds them by caption and turns each
    // filled one into a receipt line.
    static const QVector<ImportField> items = ReceiptHead() + Fields({
        {"*项目1", ""}, {"项目2", ""}, {"项目3", ""}, {"项目4", ""}, {"项目5", ""}, {"项目6", ""}, {"项目7", ""},
        {"项目8", ""}, {"说明", "d_remark"},
    });
    switch (kind) {
    case ImportKind::Goods: return goods;
    case ImportKind::Customers: return customers;
    case ImportKind::ReceiptLines: return lines;
    case ImportKind::ReceiptItems: return items;
    }
    return goods;
}

QString ImportItemText(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Goods: return QStringLiteral("产品资料");
    case ImportKind::Customers: return QStringLiteral("客户资料");
    case ImportKind::ReceiptLines: return QStringLiteral("收据资料1");
    case ImportKind::ReceiptItems: return QStringLiteral("收据资料2");
    }
    return {};
}

QString ImportWindowCaption(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Goods: return QStringLiteral("导入产品资料");
    case ImportKind::Customers: return QStringLiteral("导入客户资料");
    default: return QStringLiteral("导入收据资料");
    }
}

QString ImportTemplatePath(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Goods: return QStringLiteral("Template/产品资料导入模板.xls");
    case ImportKind::Customers: return QStringLiteral("Template/客户资料导入模板.xls");
    case ImportKind::ReceiptLines: return QStringLiteral("Template/收据资料导入模板1-1.xls");
    case ImportKind::ReceiptItems: return QStringLiteral("Template/收据资料导入模板2-1.xls");
    }
    return {};
}

QStringList ProposeImportMapping(ImportKind kind, const QStringList& headings)
{
    QStringList mapping;
    for (const ImportField& field : ImportFields(kind)) {
        QString chosen;
        // The star is added to the heading, never taken away: 产品编号 finds the field *产品编号, but a
        // heading *单位 does not find 单位.
        for (const QString& heading : headings)
            if (heading == field.caption || u'*' + heading == field.caption) {
                chosen = heading;
                break;
            }
        // Appended even when nothing matched, because later steps pair headings and fields by
        // index.
        mapping << chosen;
    }
    return mapping;
}

QString MissingRequiredFieldText(ImportKind kind, const QStringList& mapping)
{
    const QVector<ImportField>& fields = ImportFields(kind);
    // value(i) gives an empty text beyond the end, so a mapping that is too short counts as having
    // those fields unassigned.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].required() && mapping.value(i).isEmpty())
            return QStringLiteral("带*号的为必选字段，请重新选择！");
    return {};
}

QString ImportCellText(const QVariant& cell)
{
    // The stored type decides the form, so that numbers, dates and booleans do not depend on
    // QVariant's own text conversion.
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = cell.toDouble();
        // Infinity and NaN read as an empty cell, which also makes ImportCellNumber return nothing
        // for them.
        if (!std::isfinite(v))
            return {};
        // Fifteen significant digits drop the binary noise of a decimal typed in the sheet.
        return QString::number(v, 'g', 15);
    }
    case QMetaType::QDate: return cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime: return cell.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool: return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default: return cell.toString().trimmed();
    }
}

std::optional<double> ImportCellNumber(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::Int || cell.typeId() == QMetaType::LongLong)
        return cell.toDouble();
    // Doubles go through their shown text too: 12.500000000000002 is the 12.5 typed in the sheet.
    QString text = ImportCellText(cell);
    // Thousands separators must go before the conversion: "1,234.50" becomes 1234.5.
    text.remove(u',');
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<QDate> ImportCellDate(const QVariant& cell)
{
    // A typed date needs no parsing, only the validity test; a date-time loses its time of day.
    if (cell.typeId() == QMetaType::QDate)
        return cell.toDate().isValid() ? std::optional<QDate>(cell.toDate()) : std::nullopt;
    if (cell.typeId() == QMetaType::QDateTime)
        return cell.toDateTime().isValid() ? std::optional<QDate>(cell.toDateTime().date()) : std::nullopt;
    // The year needs four digits, month and day one or two. A time of day may follow but is not
    // captured, so 2026年3月5日 14:30 gives 5 March 2026.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T]\\d{1,2}:\\d{1,2}(?::\\d{1,2})?)?$"));
    const QRegularExpressionMatch m = form.match(ImportCellText(cell));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern lets 2026-02-30 through; the calendar test turns it away.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}
