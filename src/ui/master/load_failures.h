#pragma once
// The loads of one background task and what a failed one tells the operator.
// The task notes each load's totals on its thread; the step on the
// user-interface thread reports the first failure (its cause was also written
// to the error log by the load).

#include "core/db/load_rows.h"

#include <QString>

class QWidget;

inline const QString kLoadFailurePrefix = QStringLiteral("数据加载失败：");

// "数据加载失败：" and the cause of a failed load.
QString LoadFailureText(const LoadTotals& totals);

class LoadFailures {
public:
    // Keeps the cause of the first failed load; answers whether this one loaded.
    bool note(const LoadTotals& totals);
    bool any() const { return !first_.isNull(); }
    // "数据加载失败：" and the cause.
    QString text() const;

private:
    QString first_;
};

// Shows the first failure in the information box of the master windows
// (MasterInfo); nothing when every load succeeded.
void ReportLoadFailures(const LoadFailures& failures, QWidget* parent);
// The same for a single load.
void ReportLoadFailure(const LoadTotals& totals, QWidget* parent);
