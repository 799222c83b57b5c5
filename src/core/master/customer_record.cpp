/*
 * Converts between customer rows, the record a dialog edits and the arguments of its saves, and
 * builds the list's search conditions. A row is read into a record; on saving, the edited copy
 * goes out whole as an insert, or is compared field by field with the loaded copy so that an
 * update carries only what differs. The loaded record must therefore be the one the edit started
 * from. Nothing here runs a statement: the results are handed to the caller.
 */
#include "core/master/customer_record.h"

#include "core/master/master_list_logic.h"
#include "core/master/record_statements.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"

namespace {

MasterTableInfo CustomerTable()
{
    return {QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("客户编号"), 2,
            CustomerSource().from, CustomerSource().columns};
}

} // namespace

// A row number outside the set gives the default record: empty texts, category 0, not stopped.
CustomerRecord CustomerRecord::FromRow(const RowSet& rows, int row)
{
    CustomerRecord r;
    if (row < 0 || row >= rows.rowCount())
        return r;
    auto text = [&](const char* column) { return rows.text(row, QString::fromLatin1(column)); };
    r.name = text("name");
    r.namecode = text("namecode");
    r.tablecode = text("tablecode");
    r.phone = text("phone");
    r.companytypeid = rows.integer(row, QStringLiteral("companytypeid"));
    // Without a positive category id the name stays empty, so the record never shows a name for a
    // category it does not hold.
    r.companytypeName = r.companytypeid > 0 ? text("by_companytype") : QString();
    r.linkman = text("linkman");
    r.wxcode = text("wxcode");
    r.zip = text("zip");
    r.adr = text("adr");
    r.url = text("url");
    r.email = text("e_mail");
    r.qq = text("qq");
    r.remark = text("remark");
    r.stopped = rows.integer(row, QStringLiteral("useflag")) == 1;
    return r;
}

InsertRecordArgs CustomerInsertArgs(const CustomerRecord& r, const QDateTime& now, const ActingOperator& actor,
                                    RowSet* reloadTarget)
{
    InsertLists lists;
    lists.text("name", r.name);
    lists.text("namecode", r.namecode);
    lists.text("phone", r.phone);
    lists.text("linkman", r.linkman);
    // Leaving the column out is enough on an insert; an update has to write NULL, since there an
    // absent column means unchanged.
    if (r.companytypeid > 0)
        lists.bare("companytypeid", QString::number(r.companytypeid));
    lists.text("wxcode", r.wxcode);
    lists.text("zip", r.zip);
    lists.text("adr", r.adr);
    lists.text("url", r.url);
    lists.text("e_mail", r.email);
    lists.text("qq", r.qq);
    lists.text("remark", r.remark);
    lists.bare("useflag", r.stopped ? "1" : "0");
    lists.stamp(now, actor.name);
    lists.code("tablecode", r.tablecode);
    return MasterInsertArgs(CustomerTable(), lists, r.tablecode, actor.department, reloadTarget);
}

QString CustomerUpdateAssignments(const CustomerRecord& e, const CustomerRecord& l, const QDateTime& now,
                                  const QString& operatorName)
{
    AssignmentList out;
    out.text("name", e.name, l.name);
    out.text("namecode", e.namecode, l.namecode);
    out.text("tablecode", e.tablecode, l.tablecode);
    out.text("phone", e.phone, l.phone);
    out.text("linkman", e.linkman, l.linkman);
    // Compares the ids, not the names shown. Going from 5 to 7 writes companytypeid=7, from 5 to 0
    // writes companytypeid=NULL.
    if (e.companytypeid != l.companytypeid)
        out.raw(e.companytypeid > 0 ? "companytypeid=" + QString::number(e.companytypeid)
                                    : QStringLiteral("companytypeid=NULL"));
    out.text("wxcode", e.wxcode, l.wxcode);
    out.text("zip", e.zip, l.zip);
    out.text("adr", e.adr, l.adr);
    out.text("url", e.url, l.url);
    out.text("e_mail", e.email, l.email);
    out.text("qq", e.qq, l.qq);
    out.text("remark", e.remark, l.remark);
    if (e.stopped != l.stopped)
        out.raw(e.stopped ? "useflag=1" : "useflag=0");
    return out.withStamp(now, operatorName);
}

UpdateRecordArgs CustomerUpdateArgs(int companyId, const CustomerRecord& edited, const CustomerRecord& loaded,
                                 const QDateTime& now, const QString& operatorName, RowSet* reloadTarget)
{
    return MasterUpdateArgs(CustomerTable(), companyId, CustomerUpdateAssignments(edited, loaded, now, operatorName),
                            edited.tablecode, loaded.tablecode, reloadTarget);
}

// The position in this list is the item number CustomerSearchCondition takes, so a new search
// needs its columns at the same position there.
const QStringList& CustomerSearchItems()
{
    static const QStringList items{
        QStringLiteral("模糊查询"),         QStringLiteral("按客户编号查询"), QStringLiteral("按客户名称查询"),
        QStringLiteral("按客户联系人查询"), QStringLiteral("按联系电话查询"), QStringLiteral("按地址查询"),
        QStringLiteral("按备注查询"),       QStringLiteral("显示全部"),
    };
    return items;
}

std::optional<SqlCondition> CustomerSearchCondition(int item, const QString& text)
{
    static const QVector<QStringList> columns{
        {"a.name", "a.namecode", "a.tablecode", "a.linkman", "a.phone", "a.adr"},
        {"a.tablecode"}, {"a.name", "a.namecode"}, {"a.linkman"}, {"a.phone"}, {"a.adr"}, {"a.remark"},
    };
    // Items 0 to 6 have columns; 7, the last, has none and gives nullopt. This test comes before
    // the one for empty text, so the last item gives nullopt whatever was typed.
    if (item < 0 || item >= CustomerSearchItems().size() - 1 || item >= columns.size())
        return std::nullopt;
    if (text.isEmpty())
        return SqlCondition{};
    // Every search but the remark's goes through the text index.
    if (item <= 5)
        return ContainsCondition(QStringLiteral("aa_company"), columns[item], text);
    return ContainsCondition(columns[item], text);
}
