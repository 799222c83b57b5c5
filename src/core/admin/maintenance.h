#pragma once
// Repair tools of the "工具" tab. Each runs on a background thread behind the
// shared wait window and returns the message to show.
//
// "刷新主键值" realigns xt_tablekey with the largest key present in every
// table (after rows were added outside the program or a backup was restored);
// "刷新首拼码" recomputes the phonetic initials of every master-data row. The
// clock refresh ("刷新电脑时间") is a tool of its own and lives elsewhere.

#include "core/common/outcome.h"

#include "core/db/database.h"

#include <QString>

inline const QString kRefreshWaitText = QStringLiteral("正在刷新，请稍候......");
inline const QString kRefreshSucceeded = QStringLiteral("刷新成功！");
inline const QString kRefreshFailed = QStringLiteral("刷新失败！");

enum class RefreshMode {
    Keys = 0,     // xt_tablekey.maxkey of every table = its largest key (0 when empty)
    Initials = 1, // namecode of every row of the aa_ tables = NameCode(name)
};

// Runs one refresh over the data database in one transaction: all tables or
// none. Tables are those of the database except xt_tablekey, xt_gridcfg and
// aa_stafflvcfg; a table takes part when it has the key column named after it
// (aa_goods -> goodsid), and for the initials also name and namecode columns.
// Ok with kRefreshSucceeded, or failed with kRefreshFailed after rolling
// everything back. Nothing is logged.
Outcome RefreshTables(const Database& db, RefreshMode mode);
