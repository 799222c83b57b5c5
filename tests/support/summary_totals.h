#pragma once
// The rows of a summary statistic as "by_name -> quantity/amount", for
// comparing with hand-computed totals.

#include "core/db/row_set.h"

#include <QString>
#include <map>

inline std::map<QString, QString> SummaryTotals(const RowSet& rows)
{
    std::map<QString, QString> totals;
    for (int r = 0; r < rows.rowCount(); ++r)
        totals[rows.text(r, "by_name")] = QString::number(rows.number(r, "by_totalqty")) + "/"
            + QString::number(rows.number(r, "by_totalamt"));
    return totals;
}
