/*
 * Supplies what the lookup frames need: which table and columns to read, how typed text becomes a
 * condition, which columns to show, which dialog may add an entry, and what a picked goods row
 * puts on a receipt line. A lookup starts from a source, joins its extra filter with the search,
 * loads a page and picks out the rows not yet listed. Conditions name their columns through the
 * alias a, which the loading call gives the table, so the two must stay in step. Table names are
 * compared without regard to case.
 */
#include "core/master/lookup_queries.h"

#include "core/db/database.h"
#include "core/master/master_list_logic.h"
#include "core/master/master_sources.h"

#include <QHash>
#include <QSet>

namespace {

bool Is(const QString& table, const char* name)
{
    return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The columns the search looks at, by frame and table.
QStringList SearchedColumns(LookupFrameKind kind, const QString& table)
{
    if (kind == LookupFrameKind::TwoList && Is(table, "aa_goods"))
        return {"a.tablecode", "a.name",       "a.namecode",  "a.goodsmodal", "a.providerno", "a.texture_name",
                "a.parea_name", "a.unit_name", "a.brand_name", "a.color_name", "a.barcode",   "a.remark"};
    if (kind == LookupFrameKind::TwoList && Is(table, "aa_company"))
        return {"a.name", "a.namecode", "a.tablecode", "a.linkman", "a.phone", "a.adr"};
    if (kind == LookupFrameKind::TwoList && Is(table, "aa_staff"))
        return {"a.name", "a.namecode", "a.tablecode", "a.phone", "a.adr", "a.remark"};
    return {"a.name", "a.namecode"};
}

// "%" + text + "%" with "\" escaped and nothing else: the text's own "%" and
// "_" stay wildcards.
QString WildcardPattern(const QString& text)
{
    // A typed a\b becomes %a\\b%, so the backslash is matched as a character instead of escaping
    // the one after it.
    QString pattern = text;
    pattern.replace(u'\\', QStringLiteral("\\\\"));
    return u'%' + pattern + u'%';
}

} // namespace

SqlCondition LookupSearch(LookupFrameKind kind, const QString& table, const QString& text)
{
    if (text.isEmpty())
        return {};
    const QStringList columns = SearchedColumns(kind, table);
    const QString pattern = WildcardPattern(text);
    QVector<SqlCondition> likes;
    for (const QString& column : columns)
        likes << SqlCondition::like(column, pattern);
    const SqlCondition any = SqlCondition::anyOf(likes);
    // The index matches the text literally: a wildcard search is the likes alone.
    if (text.contains(u'%') || text.contains(u'_'))
        return any;
    // Passes the text as typed, without the pattern's percent signs, since the index takes it
    // literally; the likes go along with it.
    return SqlCondition::narrowable({table, columns, text}, any);
}

SqlCondition LookupLoadFilter(const SqlCondition& search, const SqlCondition& extraFilter)
{
    // useflag 1 marks a stopped record, so a lookup offers only those in use, whatever the search
    // or the extra filter says.
    return search && SqlCondition::fixed(QStringLiteral("a.useflag=0")) && extraFilter;
}

QVector<LookupColumn> TwoListColumns(const QString& table)
{
    if (Is(table, "aa_goods"))
        return {{"tablecode", "产品编号"}, {"name", "产品名称"}, {"goodsmodal", "规格型号"}, {"unit_name", "单位"},
                {"price", "单价"}};
    if (Is(table, "aa_company"))
        return {{"tablecode", "客户编号"}, {"name", "客户名称"}, {"linkman", "联系人"}, {"phone", "联系电话"},
                {"adr", "地址"}};
    if (Is(table, "aa_staff"))
        return {{"tablecode", "员工编号"}, {"name", "员工姓名"}, {"namecode", "助记码"}};
    return OneListColumns();
}

QVector<LookupColumn> OneListColumns()
{
    return {{"name", "名称"}, {"namecode", "助记码"}};
}

int TwoListPanelWidth(LookupMode mode, const QString& table)
{
    // The whole "or" is tested before the choice: line mode is 600 wide for every table, and in
    // other modes only goods and customers are; staff gets 400.
    return mode == LookupMode::Line || Is(table, "aa_goods") || Is(table, "aa_company") ? 600 : 400;
}

std::optional<LookupAddRule> LookupAddRuleFor(LookupFrameKind kind, const QString& table)
{
    // The frame decides before the table does: goods in a one-list frame gets no rule, and neither
    // does a department in a two-list frame.
    if (kind == LookupFrameKind::OneList) {
        if (Is(table, "aa_department"))
            return LookupAddRule{LookupAddDialog::Department, AuthModule::Departments};
        if (DictionaryKindOf(table))
            return LookupAddRule{LookupAddDialog::Dictionary, AuthModule::Dictionaries};
        return std::nullopt;
    }
    if (Is(table, "aa_staff"))
        return LookupAddRule{LookupAddDialog::Staff, AuthModule::Staff};
    if (Is(table, "aa_company"))
        return LookupAddRule{LookupAddDialog::Customer, AuthModule::Customers};
    if (Is(table, "aa_goods"))
        return LookupAddRule{LookupAddDialog::Goods, AuthModule::Goods};
    return std::nullopt;
}

bool LookupShowsAdd(const SqlCondition& extraFilter)
{
    // Recognises the operator lookup by its filter alone. It asks StaffLookup for that filter
    // instead of repeating it, so a change there carries over.
    return !(extraFilter == StaffLookup(StaffRole::Operator).extraFilter);
}

// Gives column and value pairs for the picked row, in a fixed order.
QVector<QPair<QString, QVariant>> GoodsLineValues(const RowSet& goods, int row, LookupMode mode)
{
    QVector<QPair<QString, QVariant>> values;
    const auto copy = [&](const QString& column) { values.append({column, goods.value(row, column)}); };
    for (const char* column : {"tablecode", "name", "goodsmodal", "texture_name", "parea_name", "unit_name",
                               "brand_name", "color_name"})
        copy(QString::fromLatin1(column));
    // The quantity does not come from the goods row; a picked line starts with 1.
    values.append({QStringLiteral("qty"), QStringLiteral("1")});
    copy(QStringLiteral("price"));
    copy(QStringLiteral("barcode"));
    if (mode == LookupMode::Line) {
        copy(QStringLiteral("pdays"));
        for (int i = 1; i <= 6; ++i)
            copy(QStringLiteral("suserdef%1").arg(i));
    }
    return values;
}

namespace {
const QString kStaffLookupColumns = QStringLiteral("staffid,tablecode,name,namecode,department_name");
} // namespace

LookupSource CustomerLookup()
{
    return {CustomerSource().table, CustomerSource().keyColumn,
            QStringLiteral("companyid,tablecode,name,linkman,phone,adr"), {}};
}

LookupSource StaffLookup(StaffRole role)
{
    // Indexed by the number of the StaffRole value, so the flags must follow the order of that
    // enum, and a new role needs its flag at the same position.
    static const char* const flags[] = {"zg_flag=1", "kj_flag=1", "sk_flag=1", "ywy_flag=1", "loginflag=1"};
    return {StaffSource().table, StaffSource().keyColumn, kStaffLookupColumns,
            SqlCondition::fixed(QString::fromLatin1(flags[int(role)]))};
}

// Only table and key are given here; the other members keep their defaults.
LookupSource GoodsLookup() { return {GoodsSource().table, GoodsSource().keyColumn}; }

LookupSource DepartmentLookup() { return {DepartmentSource().table, DepartmentSource().keyColumn}; }

LookupSource DictionaryLookup(const DictionaryKind& kind) { return {kind.table, kind.keyColumn}; }

std::optional<LookupSource> LineColumnLookup(const QString& column)
{
    static const QHash<QString, Dictionary> columns{{"texture_name", Dictionary::Texture},
                                                     {"parea_name", Dictionary::Origin},
                                                     {"unit_name", Dictionary::Unit},
                                                     {"brand_name", Dictionary::Brand},
                                                     {"color_name", Dictionary::Colour}};
    // The keys are lower case and the hash compares exactly, so the column is lowered first:
    // "Unit_Name" finds the units. A column without a dictionary, such as price, gives nullopt.
    const auto found = columns.constFind(column.toLower());
    if (found == columns.constEnd())
        return std::nullopt;
    return DictionaryLookup(DictionaryKindOf(*found));
}

bool LooksUpGoods(const QString& table) { return table.compare(GoodsSource().table, Qt::CaseInsensitive) == 0; }
bool LooksUpCustomers(const QString& table)
{
    return table.compare(CustomerSource().table, Qt::CaseInsensitive) == 0;
}
bool LooksUpStaff(const QString& table) { return table.compare(StaffSource().table, Qt::CaseInsensitive) == 0; }

LoadTotals LoadLookupRows(const Database& db, RowSet& target, const QString& table, const QString& columns,
                          const QString& keyColumn, const SqlCondition& filter, int page)
{
    // Ordering by the key gives rows a definite sequence, so consecutive pages neither repeat nor
    // skip rows while the table is unchanged.
    return LoadRowsWhere(db, target, QueryMode::Paged, table + " a", columns, keyColumn + " asc", false, keyColumn,
                         page, filter);
}

// Returns row numbers within page, not keys. With keys 1, 2, 3 listed and a page holding 3, 4, 5,
// the result is 1 and 2. An empty list lets the whole page through.
QVector<int> NewLookupRows(const RowSet& listed, const RowSet& page, const QString& keyColumn)
{
    QSet<qint64> keys;
    for (int r = 0; r < listed.rowCount(); ++r)
        keys.insert(listed.value(r, keyColumn).toLongLong());
    QVector<int> rows;
    for (int r = 0; r < page.rowCount(); ++r)
        if (!keys.contains(page.value(r, keyColumn).toLongLong()))
            rows.append(r);
    return rows;
}
