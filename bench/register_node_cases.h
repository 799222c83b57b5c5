#pragma once
// The cases of the register's node benchmarks, on either engine: every node
// (今日, 本周, 本月, 今年, 去年 and the root 全部 without a filter) at every
// page position (opening, the next page, a page in the middle, the last page).

#include "core/receipts/bill_query.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <optional>
#include <benchmark/benchmark.h>

inline const char* const kRegisterNodes[] = {"今日", "本周", "本月", "今年", "去年", "全部"};
inline const char* const kPagePositions[] = {"opening", "next", "middle", "last"};

struct NodeCase {
    QString node;
    QString position;
    QString filter;      // as the window builds it
    QByteArray rawRange; // native text, empty for no filter
};

// The case of a benchmark's arguments (node, position).
inline NodeCase CaseOf(const benchmark::State& state)
{
    NodeCase c;
    c.node = QString::fromUtf8(kRegisterNodes[state.range(0)]);
    c.position = QString::fromLatin1(kPagePositions[state.range(1)]);
    c.filter = DateRangeCondition(c.node, QStringLiteral("billdate"));
    if (const std::optional<DatePeriod> p = DateNodePeriod(c.node, QDate::currentDate()))
        c.rawRange = ("billdate>='" + p->first.toString("yyyy-MM-dd") + "' and billdate<'"
                      + p->end.toString("yyyy-MM-dd") + "'")
                         .toUtf8();
    return c;
}

// The page a case loads of a filter with pageCount pages.
inline int PageOf(const NodeCase& c, int pageCount)
{
    if (c.position == QLatin1String("opening"))
        return 1;
    if (c.position == QLatin1String("next"))
        return std::min(2, std::max(1, pageCount));
    if (c.position == QLatin1String("middle"))
        return std::max(1, (pageCount + 1) / 2);
    return std::max(1, pageCount);
}

inline void NodesAndPositions(benchmark::internal::Benchmark* b)
{
    for (int node = 0; node < int(std::size(kRegisterNodes)); ++node)
        for (int position = 0; position < int(std::size(kPagePositions)); ++position)
            b->Args({node, position});
}
