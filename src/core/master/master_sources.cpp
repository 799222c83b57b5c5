/*
 * Describes each kind of master record as a MasterSource and runs the loads and category deletes
 * from these descriptions. A window picks a source and passes it to LoadMasterRows for a list or
 * LoadMasterRecord for one row; both read through the source's from-expression. The aliases in it
 * matter: MasterListCondition names its columns with a for the record and b for the category. The
 * fixed sources are built on first use and shared by reference, while dictionary sources are made
 * anew for each call.
 */
#include "core/master/master_sources.h"

#include "core/master/master_list_logic.h"

#include "core/db/database.h"
#include "core/db/record_writes.h"

// The left join keeps goods whose category is missing. Their b.levelcode is null, so they appear
// in the unfiltered list but under no category filter. The key and order columns carry no alias,
// so the joined table must not have a column of the same name.
const MasterSource& GoodsSource()
{
    static const MasterSource source{
        .table = QStringLiteral("aa_goods"),
        .keyColumn = QStringLiteral("goodsid"),
        .from = QStringLiteral("(aa_goods a left join aa_goodstype b on a.goodstypeid=b.goodstypeid)"),
        .columns = QStringLiteral("a.*,b.levelcode,b.name as by_goodstype"),
        .order = QStringLiteral("goodsid asc"),
        .categories = &GoodsCategories(),
    };
    return source;
}

// Has the same shape as GoodsSource: customers without a category stay in the list with a null
// levelcode.
const MasterSource& CustomerSource()
{
    static const MasterSource source{
        .table = QStringLiteral("aa_company"),
        .keyColumn = QStringLiteral("companyid"),
        .from = QStringLiteral("(aa_company a left join aa_companytype b on a.companytypeid=b.companytypeid)"),
        .columns = QStringLiteral("a.*,b.levelcode,b.name as by_companytype"),
        .order = QStringLiteral("companyid asc"),
        .categories = &CustomerCategories(),
    };
    return source;
}

const MasterSource& StaffSource()
{
    // No category table is joined, so this source takes the department name filter and not the
    // level code one. The alias a is still needed for the names in MasterListCondition.
    static const MasterSource source{.table = QStringLiteral("aa_staff"),
                                     .keyColumn = QStringLiteral("staffid"),
                                     .from = QStringLiteral("aa_staff a"),
                                     .order = QStringLiteral("staffid asc")};
    return source;
}

// The table has no alias here, so conditions for this source name plain columns such as useflag,
// not a.useflag.
const MasterSource& DepartmentSource()
{
    static const MasterSource source{.table = QStringLiteral("aa_department"),
                                     .keyColumn = QStringLiteral("departmentid"),
                                     .from = QStringLiteral("aa_department"),
                                     .order = QStringLiteral("departmentid asc")};
    return source;
}

const MasterSource& DepartmentsByName()
{
    // The lambda runs once, on the first call, and changes only the order of a copy;
    // DepartmentSource itself stays in key order.
    static const MasterSource source = [] {
        MasterSource s = DepartmentSource();
        s.order = QStringLiteral("name asc");
        return s;
    }();
    return source;
}

// columns is not set, so it keeps its default "*", and categories stays null.
MasterSource DictionarySource(const DictionaryKind& kind)
{
    return {.table = kind.table,
            .keyColumn = kind.keyColumn,
            .from = kind.table,
            .order = QStringLiteral("defaultflag asc,name asc"),
            .condition = kind.condition()};
}

LoadTotals LoadMasterRows(const Database& db, RowSet& target, const MasterSource& source, QueryMode mode,
                          const QString& columns, int page, const QString& filter)
{
    QString where = source.condition;
    // The brackets keep an "or" on either side from escaping the other: "x=1" with "y=2 or z=3"
    // must not let in rows with z=3 and another x. The filter is a bare condition without a
    // leading "and", so the text from StatusCondition does not fit as it stands.
    if (!filter.isEmpty())
        where = where.isEmpty() ? filter : "(" + where + ") and (" + filter + ")";
    return LoadRows(db, target, mode, source.from, columns.isEmpty() ? source.columns : columns, source.order, false,
                    source.keyColumn, page, where);
}

LoadTotals LoadMasterRows(const Database& db, RowSet& target, const MasterSource& source, QueryMode mode,
                          const QString& columns, int page, const SqlCondition& filter)
{
    // The source's own condition goes in as fixed SQL text, while the filter keeps its values
    // bound.
    const SqlCondition where = SqlCondition::fixed(source.condition) && filter;
    return LoadRowsWhere(db, target, mode, source.from, columns.isEmpty() ? source.columns : columns, source.order,
                         false, source.keyColumn, page, where);
}

SqlCondition GoodsPickingCondition(const QString& text, const QString& categoryLevel)
{
    MasterListFilter filter;
    // For an empty text the search stays at its default instead of becoming a "%%" pattern. The a.
    // and b. names fit the from-expression of GoodsSource.
    if (!text.isEmpty())
        filter.search = ContainsCondition({QStringLiteral("a.tablecode"), QStringLiteral("a.name"),
                                           QStringLiteral("a.namecode"), QStringLiteral("a.goodsmodal"),
                                           QStringLiteral("a.providerno"), QStringLiteral("a.barcode"),
                                           QStringLiteral("a.remark")},
                                          text);
    filter.categoryLevel = categoryLevel;
    filter.status = StatusFilter::InUse;
    return MasterListCondition(filter);
}

// Reads through the same from-expression and select list as the source's default list load, so the
// joined columns come along and CopyRecordToListRow can match them by name. The source's own
// condition is not applied; the key alone picks the row.
LoadTotals LoadMasterRecord(const Database& db, RowSet& target, const MasterSource& source, int key)
{
    return LoadRows(db, target, QueryMode::Plain, source.from, source.columns, source.keyColumn, false,
                    source.keyColumn, 1, source.keyColumn + "=" + QString::number(key));
}

LoadTotals LoadCategoryRows(const Database& db, RowSet& target, const CategoryKind& kind)
{
    return LoadRows(db, target, QueryMode::Plain, kind.table, QStringLiteral("*"), QStringLiteral("tablecode asc"));
}

Outcome DeleteCategory(const Database& db, const CategoryKind& kind, int key)
{
    return DeleteRecord(db, kind.table, kind.keyColumn + "=" + QString::number(key));
}

Outcome DeleteAllCategories(const Database& db, const CategoryKind& kind)
{
    // The empty condition is what makes this delete every row, so the table named by kind must
    // hold nothing but its categories.
    return DeleteRecord(db, kind.table, {});
}

LoadTotals LoadDepartmentTree(const Database& db, RowSet& target)
{
    // The constant -1 gives all departments the same parent, so the tree is one level deep.
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("aa_department"),
                    QStringLiteral("departmentid,name,-1 as parentid"), QStringLiteral("name asc"), false, {}, 1,
                    QStringLiteral("useflag=0"));
}

LoadTotals LoadDictionaryChoices(const Database& db, RowSet& target, const QString& table, const QString& keyColumn)
{
    // The key column is pasted into the select list after the name: "departmentid" gives
    // "name,departmentid", so the name is column 0 and the key column 1.
    return LoadRows(db, target, QueryMode::Plain, table, "name," + keyColumn, QStringLiteral(" name asc"), false, {},
                    1, QStringLiteral("useflag=0"));
}
