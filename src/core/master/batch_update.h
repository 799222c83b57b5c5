#pragma once
// Setting one field of many goods or customers at once: the kinds of batch
// update, the one assignment list every row of a run receives, and the walk
// over the selected rows with its per-row report.

#include "core/common/outcome.h"

class Database;

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

// The kinds: -20 category, 0..4 goods dictionaries, -10 goods status, -11 customer status.
struct BatchUpdateKind {
    int kind = 0;
    QString objectName;     // the menu entry
    QString caption;        // "更新产品材质"
    QString label;          // the dialog's label ("更新产品材质为："); "" for the category window
    QString valueColumn;    // written for kinds below 0; patched in the list for all kinds
    QString displayColumn;  // written for kinds 0..4; patched in the list
    QString dictionaryTable;
    QString dictionaryKey;
};

// The batch updates of the goods list and of the customer list, in menu order.
const QVector<BatchUpdateKind>& GoodsBatchUpdates();
const QVector<BatchUpdateKind>& CustomerBatchUpdates();

// The assignments of a run: the value column = value (kinds below 0) or the
// display column = 'text' (dictionary kinds), then the update stamp.
QString BatchUpdateAssignments(const BatchUpdateKind& kind, int value, const QString& displayText,
                               const QDateTime& now, const QString& operatorName);

// One row of a run: its position in the grid (0-based) and its key.
struct BatchUpdateRow {
    int position = 0;
    int key = 0;
};

// Walks the rows from the last to the first: update(condition "key=K") ok
// calls updated(row), any other answer adds "序号：" + (position + 1) + "：" + its message
// + "\r\n" and goes on, an exception adds "更新失败：" + what + "！\r\n" and
// stops. Returns the report.
QString RunBatchUpdateWalk(const QVector<BatchUpdateRow>& rows, const QString& keyColumn,
                           const std::function<Outcome(const QString& condition)>& update,
                           const std::function<void(const BatchUpdateRow& row)>& updated);

// One row of a batch update: the assignments on the row of table that the
// walk's rowCondition names (no duplicate check: a batch changes no code).
Outcome UpdateBatchRow(const Database& db, const QString& table, const QString& keyColumn,
                       const QString& assignments, const QString& rowCondition);
