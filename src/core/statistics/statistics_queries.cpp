/*
 * Builds the pieces of the detail and summary statements and runs them. Both take their join and
 * condition from the same filter, but the summary puts the condition text inside a grouped
 * subquery in from, so its values travel separately and StatisticsWhere hands them to the load.
 * LoadStatistics narrows the columns where the statement asks for it, runs the query and then
 * checks that the columns the grid needs have arrived.
 */
#include "core/statistics/statistics_queries.h"

#include "core/db/catalogue.h"
#include "core/db/database.h"
#include "core/db/load_rows.h"
#include "core/db/sql_names.h"

#include <QSet>

namespace {

const QString kMonthExpression = QStringLiteral("format(b.billdate,'yyyy-mm')");

} // namespace

SqlCondition StatisticsWhere(const StatisticsStatement& statement)
{
    if (statement.fromValues.isEmpty())
        return statement.filter;
    // A statement with both would lose its filter here, since only fromValues are passed on.
    Q_ASSERT(statement.filter.isEmpty());
    // No condition of its own, only the values it binds.
    return SqlCondition::bound(QString(), statement.fromValues);
}

const QVector<StatisticsKind>& StatisticsKinds()
{
    // The index is the kind number the summary functions take, so a row added in the middle
    // renumbers those after it. The month row stands last, outside kDetailStatisticsKindCount, and
    // has no detail column.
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
    // A kind out of range gives an empty caption, while SummaryStatisticsStatement falls back to
    // the first kind.
    const QString caption = StatisticsKinds().value(kind).caption;
    return byMonth ? caption + QStringLiteral("【按年月分组统计】") : caption;
}

QString StatisticsLinesJoin(const StatisticsFilter& filter)
{
    bool narrowed = filter.billDate.checked || filter.voidDate.checked
        || (filter.stateChecked && filter.state != StatisticsState::All);
    // Only a checked, non-empty criterion on a receipt column narrows; goods code, goods name and
    // line remark test the lines themselves. A goods name alone keeps the left join, and adding a
    // customer switches to the inner one.
    for (int i = 0; i < kStatisticsTextCount && !narrowed; ++i) {
        const auto which = StatisticsText(i);
        const bool onLines = which == StatisticsText::GoodsCode || which == StatisticsText::GoodsName
            || which == StatisticsText::LineRemark;
        narrowed = !onLines && filter.text(which).checked && !filter.text(which).text.isEmpty();
    }
    return narrowed ? QStringLiteral("ss_saledetail a inner join ss_sale b on a.saleid=b.saleid")
                    : QStringLiteral("ss_saledetail a left join ss_sale b on a.saleid=b.saleid");
}

StatisticsStatement DetailStatisticsStatement(const StatisticsFilter& filter, const QStringList& shownColumns)
{
    StatisticsStatement s;
    s.from = StatisticsLinesJoin(filter);
    s.columns = QStringLiteral("a.*,b.*");
    // Lines without a receipt first, as the embedded engine sorts a null; the
    // server would put them last.
    s.order = QStringLiteral("b.billcode is not null,b.billcode,a.tablecode asc");
    s.filter = StatisticsCondition(filter);
    s.onlyColumns = shownColumns;
    return s;
}

StatisticsStatement SummaryStatisticsStatement(int kind, bool byMonth, const StatisticsFilter& filter)
{
    const SqlCondition condition = StatisticsCondition(filter);
    const QString key = StatisticsKinds().value(kind, StatisticsKinds().first()).summaryKey;
    const QString monthSelect = byMonth ? "(" + kMonthExpression + ") as by_date," : QString();
    const QString monthGroup = byMonth ? kMonthExpression + "," : QString();
    const QString outer = byMonth ? QStringLiteral("x.by_date,x.by_name") : QStringLiteral("x.by_name");
    StatisticsStatement s;
    // For kind 0 by month the inner grouping is format(b.billdate,'yyyy-mm'),a.tablecode. The
    // filter must sit in this subquery, because the aliases a and b are not visible outside x.
    s.from = "(select " + monthSelect + key + " as by_name,sum(a.qty) as qty,sum(amt) as amt from "
        + StatisticsLinesJoin(filter) + " where " + condition.textOrAll() + " group by " + monthGroup + key + ") x";
    // A sum over nothing but nulls is null, hence the zero.
    s.columns = "IIF(x.qty is null,0,x.qty) as by_totalqty,IIF(x.amt is null,0,x.amt) as by_totalamt," + outer;
    s.order = byMonth ? QStringLiteral("by_date desc,by_name asc") : QStringLiteral("by_name asc");
    s.fromValues = condition.values();
    return s;
}

QString DetailColumnList(const Database& db, const QStringList& wanted, const QString& all)
{
    PooledConnection con = db.data();
    const auto columnsOf = [&](const char* table) {
        const QStringList names = ColumnNames(*con, QLatin1String(table));
        return QSet<QString>(names.cbegin(), names.cend());
    };
    const QSet<QString> lines = columnsOf("ss_saledetail");
    const QSet<QString> receipts = columnsOf("ss_sale");
    QStringList list;
    QSet<QString> taken;
    for (const QString& column : wanted) {
        const QString name = column.toLower();
        if (name.isEmpty() || taken.contains(name))
            continue;
        // Names go into the statement as text, not as bound values, so each must be an identifier
        // found in one of the tables. A single misfit drops the whole list in favour of all.
        if (!IsSqlIdentifier(name) || (!lines.contains(name) && !receipts.contains(name)))
            return all;
        // saleid, which both tables have, becomes a.saleid; taken then skips a later "SaleID", so
        // a name is read once.
        list << (lines.contains(name) ? "a." : "b.") + name;
        taken.insert(name);
    }
    return list.join(u',');
}

Outcome LoadStatistics(const Database& db, RowSet& target, const StatisticsStatement& statement, const QStringList& requiredColumns)
{
    QString columns = statement.columns;
    if (!statement.onlyColumns.isEmpty()) {
        try {
            columns = DetailColumnList(db, statement.onlyColumns, statement.columns);
        } catch (const std::exception& e) {
            db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()));
            return Outcome::failed(QStringLiteral("统计失败，详细信息已记录到错误日志。"));
        }
    }
    const LoadTotals totals = LoadRowsWhere(db, target, QueryMode::PlainUncounted, statement.from, columns,
                                            statement.order, false, {}, 1, StatisticsWhere(statement));
    if (!totals.ok)
        return Outcome::failed(QStringLiteral("统计失败，详细信息已记录到错误日志。"));
    QStringList missing;
    for (const QString& column : requiredColumns)
        if (!target.hasColumn(column))
            missing << column;
    // The query can succeed and still lack a column the grid shows. target is closed so that the
    // caller is not left with a partial result, and the log gets the select and from text besides
    // the missing names.
    if (!missing.isEmpty()) {
        target.close();
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"),
                 QStringLiteral("统计结果缺少表格列：") + missing.join(',') + "(select " + columns
                     + " from " + statement.from + ")");
        return Outcome::failed(QStringLiteral("统计结果缺少表格列：") + missing.join(','));
    }
    return Outcome::ok();
}
