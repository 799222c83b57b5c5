#pragma once
// What the receipt register ("单据查询") filters with: the date-range and state
// conditions of its tree, and the search conditions of its search bar.

#include <QString>
#include <QStringList>
#include <optional>

// The condition of a date-range tree node on a date column ("今日", "本周", …,
// and the state nodes "待审核", "已审核", "已作废"); "1=1" for any other caption.
QString DateRangeCondition(const QString& nodeCaption, const QString& column);

// The nodes of the register's tree under the root "全部".
const QStringList& BillQueryTreeNodes();

// The search chooser, in order; the last one is "显示全部".
const QStringList& BillQuerySearchItems();
// " 1=1" for an empty text, the item's condition otherwise; nothing for
// "显示全部" or an unknown item.
std::optional<QString> BillQuerySearchCondition(int item, const QString& text);
