#pragma once
// What the lookup frames read and write, apart from their widgets: the search
// conditions, the load filter, the list columns, the width of the drop-down,
// the dictionary tables, the rules of the "新增" button and the goods columns
// a goods pick copies into a receipt line.

#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/master/dictionaries.h"

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class Database;

// The one-list lookup (departments, payment methods, goods dictionaries) and
// the two-list lookup (customers, staff, goods).
enum class LookupFrameKind { OneList, TwoList };

// 0: the pick goes into a drop-down box; 1: into a column of the current line of a grid.
enum class LookupMode { Header = 0, Line = 1 };

// What a lookup picks from: the table, its key, the columns of its list and
// the condition its rows must meet besides being in use.
struct LookupSource {
    QString table;
    QString keyColumn;
    QString columns = QStringLiteral("*");
    SqlCondition extraFilter;
};
// The staff a box offers: supervisors, accountants, payees, salesmen, operators.
enum class StaffRole { Supervisor, Accountant, Payee, Salesman, Operator };
LookupSource CustomerLookup();
LookupSource StaffLookup(StaffRole role);
LookupSource GoodsLookup();
LookupSource DepartmentLookup();
LookupSource DictionaryLookup(const DictionaryKind& kind);
// The dictionary lookup of a column of the receipt lines ("unit_name", ...);
// nothing for a column without one.
std::optional<LookupSource> LineColumnLookup(const QString& column);
// Whether a lookup lists goods (customers, staff): the pick fills more than a name.
bool LooksUpGoods(const QString& table);
bool LooksUpCustomers(const QString& table);
bool LooksUpStaff(const QString& table);

// A page (1 first) of a lookup's rows matching filter (db's page size), by key;
// the text index narrows the filter's searches where it helps.
LoadTotals LoadLookupRows(const Database& db, RowSet& target, const QString& table, const QString& columns,
                          const QString& keyColumn, const SqlCondition& filter, int page = 1);

// The rows of a further page that the list does not hold yet (by key): a
// record added through the lookup meanwhile is listed once.
QVector<int> NewLookupRows(const RowSet& listed, const RowSet& page, const QString& keyColumn);

// The search for the text typed in the lookup, its text bound: one of the
// frame's columns for the table contains it. "%" and "_" the user types are
// the like's wildcards (a quote or "\" is the character itself); a text
// without them is found through the text index where it helps. No condition
// (every row) for an empty text.
SqlCondition LookupSearch(LookupFrameKind kind, const QString& table, const QString& text);

// The filter of every load: the search, rows in use only, and the lookup's
// extra filter when there is one.
SqlCondition LookupLoadFilter(const SqlCondition& search, const SqlCondition& extraFilter);

struct LookupColumn {
    QString field;
    QString caption;
};
// The columns of the two-list lookup's list for a table.
QVector<LookupColumn> TwoListColumns(const QString& table);
// The one-list lookup's columns: name and initials.
QVector<LookupColumn> OneListColumns();

// Width of the two-list drop-down: 600 in line mode and for goods and customers, else 400.
int TwoListPanelWidth(LookupMode mode, const QString& table);

// What "新增" of a lookup opens for a table, and the module whose add
// authority it needs; nothing when the button does nothing for that table.
enum class LookupAddDialog { Department, Dictionary, Staff, Customer, Goods };
struct LookupAddRule {
    LookupAddDialog dialog;
    AuthModule module;
};
std::optional<LookupAddRule> LookupAddRuleFor(LookupFrameKind kind, const QString& table);

// Whether "新增" is shown: never for the operator picker (the extra filter of StaffRole::Operator).
bool LookupShowsAdd(const SqlCondition& extraFilter);

// The (line column, value) pairs a goods row sets in a receipt line; a line
// pick also copies the shelf life and the six user fields. qty is "1".
QVector<QPair<QString, QVariant>> GoodsLineValues(const RowSet& goods, int row, LookupMode mode);
