/*
 * Remembers the first failed load of a task and words the message about it.
 */
#include "ui/master/load_failures.h"

#include "ui/master/master_prompts.h"

bool LoadFailures::note(const LoadTotals& totals)
{
    // A null first_ means no failure yet, so a failure without a cause is stored as a non-null
    // string; otherwise any() would miss it.
    if (!totals.ok && first_.isNull())
        first_ = totals.error.isEmpty() ? QStringLiteral("") : totals.error;
    return totals.ok;
}

QString LoadFailures::text() const
{
    return kLoadFailurePrefix + first_;
}

QString LoadFailureText(const LoadTotals& totals)
{
    return kLoadFailurePrefix + totals.error;
}

void ReportLoadFailures(const LoadFailures& failures, QWidget* parent)
{
    if (failures.any())
        MasterInfo(failures.text(), parent);
}

void ReportLoadFailure(const LoadTotals& totals, QWidget* parent)
{
    LoadFailures failures;
    failures.note(totals);
    ReportLoadFailures(failures, parent);
}
