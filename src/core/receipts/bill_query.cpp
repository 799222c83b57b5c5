/*
 * Turns the choices made in the receipt register into SQL conditions. A search item is an index
 * into BillQuerySearchItems, which BillQuerySearchCondition maps to receipt columns or to a
 * subquery on the detail lines. ReceiptRegisterCondition joins that search with the condition of
 * the chosen date node. The search conditions name their columns through the alias a, so the query
 * using them must give the receipts that alias.
 */
#include "core/receipts/bill_query.h"

#include "core/master/master_list_logic.h"

#include <QHash>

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

// The cases below rely on the order of BillQuerySearchItems, so an item inserted there shifts the
// case numbers and the offset into singles.
std::optional<SqlCondition> BillQuerySearchCondition(int item, const QString& text)
{
    // With 18 items, 0 to 16 are searches and 17 is the closing "显示全部". This test also keeps the
    // index into singles in range.
    if (item < 0 || item >= BillQuerySearchItems().size() - 1)
        return std::nullopt;
    if (text.isEmpty())
        return SqlCondition{};
    const auto any = [&](const QStringList& columns) {
        QStringList qualified;
        for (const QString& c : columns)
            qualified << "a." + c;
        return ContainsCondition(qualified, text);
    };
    const auto lines = [&](const char* column) {
        // A set of receipt keys, read from the lines once, rather than a probe of
        // each receipt's lines: the same receipts, without a walk of every receipt.
        return SqlCondition::around(
            QStringLiteral("a.saleid in (select x.saleid from ss_saledetail x where "),
            ContainsCondition(QStringLiteral("ss_saledetail"), {"x." + QString::fromLatin1(column)}, text),
            QStringLiteral(")"));
    };
    // Serves items 5 to 13 at index item - 5: item 5 reads zg_name and item 13 reads m_remark.
    static const char* const singles[] = {"zg_name",   "kj_name", "skr_name", "ywy_name", "department_name",
                                          "skfs_name", "zfdate",  "zf_name",  "m_remark"};
    switch (item) {
    case 0: return any({"billcode", "billdate", "kh_name", "linkman", "phone", "adr", "m_remark"});
    case 1: return any({"billcode"});
    case 2: return any({"billdate"});
    case 3: return any({"op_name"});
    case 4:
        return ContainsCondition(QStringLiteral("ss_sale"),
                                 {QStringLiteral("a.kh_name"), QStringLiteral("a.linkman"), QStringLiteral("a.phone"),
                                  QStringLiteral("a.adr")},
                                 text);
    case 14: return lines("tablecode");
    case 15: return lines("name");
    case 16: return lines("goodsmodal");
    default: return any({QString::fromLatin1(singles[item - 5])});
    }
}

SqlCondition ReceiptRegisterCondition(const ReceiptRegisterFilter& filter, const QDate& today)
{
    // Only the empty node is short-cut here; "全部" goes on to DateNodeCondition like the other
    // nodes.
    if (filter.dateNode.isEmpty())
        return filter.search;
    return filter.search && DateNodeCondition(filter.dateNode, QStringLiteral("billdate"), today);
}
