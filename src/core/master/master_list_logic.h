#pragma once
// What the master lists share apart from their widgets: search conditions with
// safe like patterns, the status and category filters, the paging buttons
// after a load, the delete walk and copying a saved record into a list row.

#include "core/common/outcome.h"
#include "core/db/row_set.h"
#include "core/db/sql_condition.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Database;
struct MasterSource;

// The search text as it goes between "like '%" and "%'": the like wildcards
// "%" and "_" and the escape character "\" escaped with "\", quotes doubled.
QString LikeText(const QString& text);
// column + " like '%" + LikeText(text) + "%' escape '\'": a plain substring match
// whatever the text holds.
QString LikeContains(const QString& column, const QString& text);

// The contains-search of every list: one of columns holds needle literally
// (quotes, "%", "_" and "\" included), the needle bound as a like pattern.
// The searches of the master lists, goods picking, the register and the
// operation log and the statistics filter all come through here (the lookup
// frames bind their own wildcard searches).
SqlCondition ContainsCondition(const QStringList& columns, const QString& needle);

// The same over columns of table (named with the statement's alias,
// "a.kh_name"), found through the text index where it helps: the load that
// runs it narrows it on its own connection (WithTextIndex, core/db/load_rows.h).
SqlCondition ContainsCondition(const QString& table, const QStringList& columns, const QString& needle);

// The status filter: 0 all ("全部"), 1 in use ("正常"), 2 stopped ("停用").
enum class StatusFilter { All = 0, InUse = 1, Stopped = 2 };
// The condition texts of the status and category filters (the statements'
// own form; the lists bind them through MasterListCondition, and the tests
// hold the two to the same rows).
// "" / " and a.useflag=0" / " and a.useflag=1".
QString StatusCondition(StatusFilter filter);
// " and b.levelcode like '<code>%'" (the category and everything below it);
// empty for an empty level code (no node or the root).
QString CategoryCondition(const QString& levelCode);

// What a master list shows: its search (made by the list's search function),
// the status filter, and the category (the level code, everything below it
// too) or, for a list whose tree holds departments, the department's name.
struct MasterListFilter {
    SqlCondition search;
    StatusFilter status = StatusFilter::All;
    QString categoryLevel;                 // "" for every category
    std::optional<QString> departmentName; // none for every department
};
SqlCondition MasterListCondition(const MasterListFilter& filter);

// Navigation actions of the paging bar.
enum class PageAction { First = 0, Previous = 1, Next = 2, Last = 3, All = 4 };

struct PagingButtons {
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    bool all = false;
};

struct [[nodiscard]] PagingResult {
    int page = 1;         // the current page after the load
    int totalPages = 0;
    int totalRecords = 0;
    PagingButtons buttons;
};

// The paging state after a load of page `page` with the given action and totals.
PagingResult PagingAfterLoad(int page, PageAction action, int totalPages, int totalRecords, bool allEnabledBefore);

// The page to load for a paging command, and whether it is paged (false for "全部").
struct PageRequest {
    int page = 1;
    bool paged = true;
};
PageRequest PageForAction(PageAction action, int currentPage, int totalPages);

// How many pages records make: pages of pageSize rows when paged, else one page holding them all (none when empty).
int PagesForRecords(int records, int pageSize, bool paged);

// Status bar texts: "总记录：" n, "总页数：" n, "当前页：" n.
QString TotalRecordsText(int records);
QString TotalPagesText(int pages);
QString CurrentPageText(int page);

// One row to delete: its position in the list (0-based) and its key.
struct DeleteWalkRow {
    int position = 0;
    int key = 0;
};

// Walks the rows from the last to the first: delete(condition) for each row
// with keyColumn + "=" + key; an ok answer calls deleted(position), any other
// adds "序号" + (position + 1) + "：" + its message + "\r\n" to the report;
// an exception adds "操作失败：" + what + "！\r\n" and ends the walk.
// Returns the report (empty when every row went).
QString RunDeleteWalk(const QVector<DeleteWalkRow>& rows, const QString& keyColumn,
                      const std::function<Outcome(const QString& condition)>& deleteRow,
                      const std::function<void(int position)>& deleted);
// The same walk for an operation that takes the row's key itself.
QString RunDeleteWalk(const QVector<DeleteWalkRow>& rows, const std::function<Outcome(int key)>& deleteRow,
                      const std::function<void(int position)>& deleted);

// Copies a saved record (row 0 of record) into row `row` of list, column by
// column in the list's order, matching names; the copy ends at the first list
// column the record lacks; columns named in skip are passed over.
void CopyRecordToListRow(const RowSet& record, RowSet& list, int row, const QStringList& skip = {});

// How many stored receipts use the records of source with these keys: goods by
// their code on a receipt's lines, customers by their name as a receipt's
// payer; 0 for every other source. nullopt when it could not be counted.
// Receipts keep their own copy of the names, so they stay as they are when
// the records go; the delete question says how many there are.
std::optional<int> ReceiptsUsingRecords(const Database& db, const MasterSource& source, const QVector<int>& keys);

// "是否确定删除？", with the receipts that use the records when there are any.
QString DeleteRecordsQuestion(std::optional<int> receiptsUsing);
