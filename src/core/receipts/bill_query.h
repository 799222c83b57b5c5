#pragma once
// What the receipt register ("单据查询") filters with: the date-range and state
// conditions of its tree, and the search conditions of its search bar.

#include "core/master/date_nodes.h"

#include <QString>
#include <QStringList>
#include <QDate>
#include <optional>

// The nodes of the register's tree under the root "全部".
const QStringList& BillQueryTreeNodes();

// The search chooser, in order; the last one is "显示全部".
const QStringList& BillQuerySearchItems();
// None (every receipt) for an empty text, the item's contains-search
// otherwise; nothing for "显示全部" or an unknown item.
std::optional<SqlCondition> BillQuerySearchCondition(int item, const QString& text);

// What the register lists: the search in effect and the node of its date tree
// ("" or "全部" for every receipt).
struct ReceiptRegisterFilter {
    SqlCondition search;
    QString dateNode;
};
SqlCondition ReceiptRegisterCondition(const ReceiptRegisterFilter& filter, const QDate& today = QDate::currentDate());
