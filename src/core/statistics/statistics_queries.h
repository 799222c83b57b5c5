#pragma once
// What the statistics windows read: the statistic kinds, the statement of the
// detail statistics (every line of the chosen receipts joined with its
// receipt) and of the summary statistics (quantities and amounts per group,
// optionally per month), and the loads that run them.

#include "core/common/outcome.h"
#include "core/db/row_set.h"
#include "core/statistics/statistics_filter.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Database;

struct StatisticsKind {
    QString caption;          // the radio button and the label above the grid
    QString detailColumn;     // the grouping column of the detail rows (empty: no detail kind)
    QString summaryKey;       // the grouping expression of the summary statement
};

// The kinds of "统计类型" in order: the detail window offers the first nine,
// the summary window all ten (the last is "年月统计").
const QVector<StatisticsKind>& StatisticsKinds();
inline constexpr int kDetailStatisticsKindCount = 9;

// The label above the summary grid: the kind's caption, plus
// "【按年月分组统计】" when split by month.
QString SummaryStatisticsTitle(int kind, bool byMonth);

// The pieces of a statistics statement as the load puts them together:
// "select " + columns + " from " + from + " where " + filter + " order by " + order,
// with the values bound. A statement keeps its values in one place: the
// detail statement in filter, the summary statement (whose condition sits in
// the grouping inside from) in fromValues, for the "?1".. of from.
struct StatisticsStatement {
    QString from;
    QString columns;
    QString order;
    SqlCondition filter; // applied by the load's where part (empty for none)
    QVariantList fromValues;
    // Of the detail statement: the columns worth reading (the grid's), each
    // taken by the load from whichever of the two tables has it; empty: all.
    QStringList onlyColumns;
};

// The lines (a) joined with their receipts (b). A filter that narrows the
// receipts drops every line without a receipt anyway, so it takes the inner
// join, which lets the engine start from the receipts' indexes (a month of
// receipts, not every line ever written); otherwise the left join.
QString StatisticsLinesJoin(const StatisticsFilter& filter);

// Every column of the lines and of their receipts for the lines the filter
// chooses, by receipt number and product code. With shownColumns only those
// are read (a line's own column before its receipt's of the same name, as with
// every column), unless one of them is in neither table.
StatisticsStatement DetailStatisticsStatement(const StatisticsFilter& filter, const QStringList& shownColumns = {});

// The wanted columns of the lines (a) and their receipts (b), each qualified by
// the table that has it, the line's first; all when one is in neither. Throws DbError.
QString DetailColumnList(const Database& db, const QStringList& wanted, const QString& all);

// Per group of the kind (and per month "yyyy-mm" as by_date when split by
// month): by_name, by_totalqty and by_totalamt (0 when the group has none),
// months newest first, names ascending.
StatisticsStatement SummaryStatisticsStatement(int kind, bool byMonth, const StatisticsFilter& filter);

// The where part the load gives statement: its filter, or for a statement
// whose values belong to from, a condition that only carries them.
SqlCondition StatisticsWhere(const StatisticsStatement& statement);

// Runs a statistics statement into target. A failing statement is logged and
// fails; so does a result that lacks one of the columns the grid shows
// (requiredColumns, compared without case), which is logged with their names.
// On failure target is left closed.
Outcome LoadStatistics(const Database& db, RowSet& target, const StatisticsStatement& statement,
                       const QStringList& requiredColumns = {});
