#include "core/receipts/bill_query.h"

#include "core/master/master_list_logic.h"

#include <QHash>

std::optional<DatePeriod> DateNodePeriod(const QString& nodeCaption, const QDate& today)
{
    enum class Unit { Day, Week, Month, Quarter, Year };
    static const QHash<QString, QPair<Unit, int>> nodes{
        {"今日", {Unit::Day, 0}},     {"昨日", {Unit::Day, 1}},   {"本周", {Unit::Week, 0}},
        {"上周", {Unit::Week, 1}},    {"本月", {Unit::Month, 0}}, {"上月", {Unit::Month, 1}},
        {"本季", {Unit::Quarter, 0}}, {"上季", {Unit::Quarter, 1}}, {"今年", {Unit::Year, 0}},
        {"去年", {Unit::Year, 1}},
    };
    const auto node = nodes.constFind(nodeCaption);
    if (node == nodes.cend() || !today.isValid())
        return std::nullopt;
    const int back = node->second;
    switch (node->first) {
    case Unit::Day:
        return DatePeriod{today.addDays(-back), today.addDays(1 - back)};
    case Unit::Week: {
        // Jet counts calendar weeks from Sunday.
        const QDate sunday = today.addDays(-(today.dayOfWeek() % 7) - 7 * back);
        return DatePeriod{sunday, sunday.addDays(7)};
    }
    case Unit::Month: {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-back);
        return DatePeriod{first, first.addMonths(1)};
    }
    case Unit::Quarter: {
        const QDate first = QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1).addMonths(-3 * back);
        return DatePeriod{first, first.addMonths(3)};
    }
    case Unit::Year: {
        const QDate first(today.year() - back, 1, 1);
        return DatePeriod{first, first.addYears(1)};
    }
    }
    return std::nullopt;
}

QString DateRangeCondition(const QString& nodeCaption, const QString& column, const QDate& today)
{
    static const QHash<QString, QString> states{
        {"待审核", "billstate=0"}, {"已审核", "billstate=1"}, {"已作废", "billstate=2"}};
    if (const std::optional<DatePeriod> period = DateNodePeriod(nodeCaption, today)) {
        const auto literal = [](const QDate& d) { return "#" + d.toString(QStringLiteral("yyyy-MM-dd")) + "#"; };
        return "(" + column + ">=" + literal(period->first) + " and " + column + "<" + literal(period->end) + ")";
    }
    return states.value(nodeCaption, QStringLiteral("1=1"));
}

const QStringList& BillQueryTreeNodes()
{
    static const QStringList nodes{"今日", "昨日", "本周", "上周", "本月", "上月", "今年", "去年", "已作废"};
    return nodes;
}

const QStringList& BillQuerySearchItems()
{
    static const QStringList items{
        "模糊查询",       "按单据编号查询", "按开单日期查询", "按开单人查询",   "按客户查询",
        "按主管查询",     "按会计查询",     "按收款人查询",   "按业务员查询",   "按业务部门查询",
        "按收款方式查询", "按作废日期查询", "按作废人查询",   "按单据备注查询", "按产品编号查询",
        "按产品名称查询", "按产品规格查询", "显示全部",
    };
    return items;
}

std::optional<QString> BillQuerySearchCondition(int item, const QString& text)
{
    if (item < 0 || item >= BillQuerySearchItems().size() - 1)
        return std::nullopt;
    if (text.isEmpty())
        return QStringLiteral(" 1=1");
    const auto like = [&](const QString& column) { return LikeContains(column, text); };
    const auto any = [&](const QStringList& columns) {
        QStringList parts;
        for (const QString& c : columns)
            parts << like("a." + c);
        return " (" + parts.join(QStringLiteral(" or ")) + ")";
    };
    const auto lines = [&](const char* column) {
        // A set of receipt keys, read from the lines once, rather than a probe of
        // each receipt's lines: the same receipts, without a walk of every receipt.
        return " a.saleid in (select x.saleid from ss_saledetail x where"
            + IndexedContains(QStringLiteral("ss_saledetail"), {"x." + QString::fromLatin1(column)}, text) + ")";
    };
    static const char* const singles[] = {"zg_name",   "kj_name", "skr_name", "ywy_name", "department_name",
                                          "skfs_name", "zfdate",  "zf_name",  "m_remark"};
    switch (item) {
    case 0: return any({"billcode", "billdate", "kh_name", "linkman", "phone", "adr", "m_remark"});
    case 1: return " " + like("a.billcode");
    case 2: return " " + like("a.billdate");
    case 3: return " " + like("a.op_name");
    case 4:
        return IndexedContains(QStringLiteral("ss_sale"), {"a.kh_name", "a.linkman", "a.phone", "a.adr"}, text);
    case 14: return lines("tablecode");
    case 15: return lines("name");
    case 16: return lines("goodsmodal");
    default: return " " + like("a." + QString::fromLatin1(singles[item - 5]));
    }
}
