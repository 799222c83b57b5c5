#pragma once
// Where each kind of master record lives and how its windows read it: the
// table rows are written to and deleted from, its key, the from-expression
// and select list of its lists (joined with the category's name), their order
// and the condition that picks the kind's rows. The windows hold a source and
// hand it back to the loads below; they never name a table.

#include "core/db/sql_condition.h"
#include "core/db/load_rows.h"
#include "core/master/category_codes.h"
#include "core/master/dictionaries.h"

#include <QString>

class Database;

struct MasterSource {
    QString table;
    QString keyColumn;
    QString from;                            // the lists' from-expression
    QString columns = QStringLiteral("*");   // the lists' select list
    QString order;
    QString condition;                       // "" for every row of the table
    const CategoryKind* categories = nullptr; // the category tree; nullptr for none
};

const MasterSource& GoodsSource();
const MasterSource& CustomerSource();
const MasterSource& StaffSource();
// Departments by key (the department list) and by name (the department window).
const MasterSource& DepartmentSource();
const MasterSource& DepartmentsByName();
// The entries of a dictionary by their default flag (0 first) and name.
MasterSource DictionarySource(const DictionaryKind& kind);

// Rows of the source matching filter (and its own condition), in its order:
// one page of db's page size (QueryMode::Paged) or all (QueryMode::Plain).
// columns "" takes the source's select list.
LoadTotals LoadMasterRows(const Database& db, RowSet& target, const MasterSource& source, QueryMode mode,
                          const QString& columns = {}, int page = 1, const QString& filter = {});
// The same with a condition whose values are bound (the lists' filters).
LoadTotals LoadMasterRows(const Database& db, RowSet& target, const MasterSource& source, QueryMode mode,
                          const QString& columns, int page, const SqlCondition& filter);
// What goods picking lists: the goods in use of a category (its level code,
// everything below it too; "" for all) whose code, name or initials, model,
// maker's number, barcode or remark contain text ("" for every one).
SqlCondition GoodsPickingCondition(const QString& text, const QString& categoryLevel);
// One record of the source by key; no row when it is gone.
LoadTotals LoadMasterRecord(const Database& db, RowSet& target, const MasterSource& source, int key);
// The categories of a kind in code order (the category trees and drop-downs).
LoadTotals LoadCategoryRows(const Database& db, RowSet& target, const CategoryKind& kind);
// Deletes one category of a kind, or every one.
Outcome DeleteCategory(const Database& db, const CategoryKind& kind, int key);
Outcome DeleteAllCategories(const Database& db, const CategoryKind& kind);
// The departments in use by name, each under the root of a tree (parentid -1).
LoadTotals LoadDepartmentTree(const Database& db, RowSet& target);
// Names and keys of the entries in use of a dictionary table (batch updates).
LoadTotals LoadDictionaryChoices(const Database& db, RowSet& target, const QString& table, const QString& keyColumn);
