/*
 * Composes the SQL for the detail and summary statistics and runs it. Both statement builders take
 * their condition from StatisticsCondition and their tables from StatisticsLinesJoin, which have
 * to agree on when the receipt table b restricts the result. LoadStatistics then executes the
 * finished statement and checks that the columns its caller relies on are there.
 */
#include "core/statistics/statistics_queries.h"

#include "core/db/database.h"
#include "core/db/load_rows.h"

namespace {

// Year first and a month of two digits, as in "2024-05", so sorting as text is also sorting by
// time.
const QString kMonthExpression = QStringLiteral("format(b.billdate,'yyyy-mm')");

} // namespace

const QVector<StatisticsKind>& StatisticsKinds()
{
    // The position in this list is the kind number that the functions below take, so inserting or
    // reordering entries changes what a given number means.
    static const QVector<StatisticsKind> kinds{
        {QStringLiteral("产品编号统计"), QStringLiteral("tablecode"), QStringLiteral("a.tablecode")},
        {QStringLiteral("产品名称统计"), QStringLiteral("name"), QStringLiteral("a.name")},
        {QStringLiteral("客户名称统计"), QStringLiteral("kh_name"), QStringLiteral("b.kh_name")},
        {QStringLiteral("主管统计"), QStringLiteral("zg_name"), QStringLiteral("b.zg_name")},
        {QStringLiteral("会计统计"), QStringLiteral("kj_name"), QStringLiteral("b.kj_name")},
        {QStringLiteral("收款人统计"), QStringLiteral("skr_name"), QStringLiteral("b.skr_name")},
        {QStringLiteral("业务员统计"), QStringLiteral("ywy_name"), QStringLiteral("b.ywy_name")},
        {QStringLiteral("业务部门统计"), QStringLiteral("department_name"), QStringLiteral("b.department_name")},
        {QStringLiteral("收款方式统计"), QStringLiteral("skfs_name"), QStringLiteral("b.skfs_name")},
        {QStringLiteral("年月统计"), QString(), kMonthExpression},
    };
    return kinds;
}

QString SummaryStatisticsTitle(int kind, bool byMonth)
{
    // A kind outside the list gives an empty caption instead of an error.
    const QString caption = StatisticsKinds().value(kind).caption;
    return byMonth ? caption + QStringLiteral("【按年月分组统计】") : caption;
}

QString StatisticsLinesJoin(const StatisticsFilter& filter)
{
    // The left join keeps lines that have no receipt; their b columns are null. Any condition on b
    // rejects those rows anyway, so the inner join then gives the same result. This test must
    // follow StatisticsCondition: if it were true without a condition on b, lines without a
    // receipt would vanish from the totals.
    bool narrowed = filter.billDate.checked || filter.voidDate.checked
        || (filter.stateChecked && filter.state != StatisticsState::All);
    for (int i = 0; i < kStatisticsTextCount && !narrowed; ++i) {
        const auto which = StatisticsText(i);
        // These three criteria test columns of a, so a line without a receipt can still match
        // them.
        const bool onLines = which == StatisticsText::GoodsCode || which == StatisticsText::GoodsName
            || which == StatisticsText::LineRemark;
        narrowed = !onLines && filter.text(which).checked && !filter.text(which).text.isEmpty();
    }
    return narrowed ? QStringLiteral("ss_saledetail a inner join ss_sale b on a.saleid=b.saleid")
                    : QStringLiteral("ss_saledetail a left join ss_sale b on a.saleid=b.saleid");
}

StatisticsStatement DetailStatisticsStatement(const StatisticsFilter& filter)
{
    return {StatisticsLinesJoin(filter), QStringLiteral("a.*,b.*"), QStringLiteral("b.billcode,a.tablecode asc"),
            StatisticsCondition(filter)};
}

StatisticsStatement SummaryStatisticsStatement(int kind, bool byMonth, const StatisticsFilter& filter)
{
    const QString condition = StatisticsCondition(filter);
    // A kind outside the list falls back to the first entry.
    const QString key = StatisticsKinds().value(kind, StatisticsKinds().first()).summaryKey;
    const QString monthSelect = byMonth ? "(" + kMonthExpression + ") as by_date," : QString();
    const QString monthGroup = byMonth ? kMonthExpression + "," : QString();
    const QString outer = byMonth ? QStringLiteral("x.by_date,x.by_name") : QStringLiteral("x.by_name");
    StatisticsStatement s;
    // The condition goes inside the subquery, because a and b are known only there and the rows
    // must be filtered before they are summed. Kind 2 by month selects the month as by_date and
    // b.kh_name as by_name, and groups by both expressions. The filter of the statement stays
    // unset.
    s.from = "(select " + monthSelect + key + " as by_name,sum(a.qty) as qty,sum(amt) as amt from "
        + StatisticsLinesJoin(filter) + " where " + condition + " group by " + monthGroup + key + ") x";
    // A sum over nothing but null values is null; it is shown as 0.
    s.columns = "IIF(x.qty is null,0,x.qty) as by_totalqty,IIF(x.amt is null,0,x.amt) as by_totalamt," + outer;
    s.order = byMonth ? QStringLiteral("by_date desc,by_name asc") : QStringLiteral("by_name asc");
    return s;
}

Outcome LoadStatistics(const Database& db, RowSet& target, const StatisticsStatement& statement, const QStringList& requiredColumns)
{
    const LoadTotals totals = LoadRows(db, target, QueryMode::PlainUncounted, statement.from, statement.columns,
                                       statement.order, false, {}, 1, statement.filter);
    if (!totals.ok)
        return Outcome::failed(QStringLiteral("统计失败，详细信息已记录到错误日志。"));
    // All missing columns are gathered before reporting, so one message names them together, for
    // example "qty,amt".
    QStringList missing;
    for (const QString& column : requiredColumns)
        if (!target.hasColumn(column))
            missing << column;
    if (!missing.isEmpty()) {
        // Closed before returning, so a failed call does not leave the caller with rows that lack
        // columns it reads.
        target.close();
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"),
                 QStringLiteral("统计结果缺少表格列：") + missing.join(',') + "(select " + statement.columns
                     + " from " + statement.from + ")");
        return Outcome::failed(QStringLiteral("统计结果缺少表格列：") + missing.join(','));
    }
    return Outcome::ok();
}
