#include "core/receipts/bill_query.h"

#include "core/master/master_list_logic.h"

#include <QHash>

QString DateRangeCondition(const QString& nodeCaption, const QString& column)
{
    static const QHash<QString, QPair<QString, int>> dates{
        {"今日", {"d", 0}},    {"昨日", {"d", 1}},   {"本周", {"ww", 0}}, {"上周", {"ww", 1}},
        {"本月", {"m", 0}},    {"上月", {"m", 1}},   {"本季", {"q", 0}},  {"上季", {"q", 1}},
        {"今年", {"yyyy", 0}}, {"去年", {"yyyy", 1}},
    };
    static const QHash<QString, QString> states{
        {"待审核", "billstate=0"}, {"已审核", "billstate=1"}, {"已作废", "billstate=2"}};
    if (const auto d = dates.constFind(nodeCaption); d != dates.cend())
        return "datediff('" + d->first + "'," + column + ",date())=" + QString::number(d->second);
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
        return " exists (select 1 from ss_saledetail x where a.saleid=x.saleid and "
            + like("x." + QString::fromLatin1(column)) + ")";
    };
    static const char* const singles[] = {"zg_name",   "kj_name", "skr_name", "ywy_name", "department_name",
                                          "skfs_name", "zfdate",  "zf_name",  "m_remark"};
    switch (item) {
    case 0: return any({"billcode", "billdate", "kh_name", "linkman", "phone", "adr", "m_remark"});
    case 1: return " " + like("a.billcode");
    case 2: return " " + like("a.billdate");
    case 3: return " " + like("a.op_name");
    case 4: return any({"kh_name", "linkman", "phone", "adr"});
    case 14: return lines("tablecode");
    case 15: return lines("name");
    case 16: return lines("goodsmodal");
    default: return " " + like("a." + QString::fromLatin1(singles[item - 5]));
    }
}
