/*
 * Turns filter choices and typed text into SQL conditions, works out paging, and runs the delete
 * walk. Typed text passes through LikeEscaped and is then either pasted into SQL text by LikeText
 * or bound as a pattern by ContainsCondition. Paging takes two steps around a load: PageForAction
 * picks the page to ask for, and PagingAfterLoad turns the resulting totals into button states.
 * For a delete, ReceiptsUsingRecords gives the count that DeleteRecordsQuestion puts into words.
 * No state is kept between calls.
 */
#include "core/master/master_list_logic.h"

#include "core/db/connection_pool.h"
#include "core/db/database.h"
#include "core/db/record_writes.h"
#include "core/db/text_search.h"
#include "core/master/master_sources.h"
#include "core/state/app_state.h"

#include <algorithm>
#include <exception>


QString LikeContains(const QString& column, const QString& text)
{
    return column + " like '%" + LikeText(text) + "%' escape '\\'";
}

namespace {

// text with the like wildcards and the escape character escaped with "\".
QString LikeEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The escape character is escaped as well, or a typed "\" would swallow the meaning of the
        // character after it: 5%_a becomes 5\%\_a, and a\b becomes a\\b.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

// An empty needle gives the pattern "%%", which still drops rows where all the columns are null,
// so a caller that wants every row leaves the condition out, as GoodsPickingCondition does.
SqlCondition ContainsCondition(const QStringList& columns, const QString& needle)
{
    const QString pattern = u'%' + LikeEscaped(needle) + u'%';
    QVector<SqlCondition> parts;
    for (const QString& column : columns)
        parts << SqlCondition::like(column, pattern);
    return SqlCondition::anyOf(parts);
}

SqlCondition ContainsCondition(const QString& table, const QStringList& columns, const QString& needle)
{
    return SqlCondition::narrowable({table, columns, needle}, ContainsCondition(columns, needle));
}

// The text starts with " and ", so it can only follow an existing condition, in a statement that
// calls its main table a.
QString StatusCondition(StatusFilter filter)
{
    switch (filter) {
    case StatusFilter::InUse:
        return QStringLiteral(" and a.useflag=0");
    case StatusFilter::Stopped:
        return QStringLiteral(" and a.useflag=1");
    case StatusFilter::All:
        break;
    }
    return {};
}

QString CategoryCondition(const QString& levelCode)
{
    if (levelCode.isEmpty())
        return {};
    // The wildcard stands at the end only, so code 01 finds 01 and 0102 but not 1001. The
    // statement has to join the category table as b.
    return " and b.levelcode like '" + LikeText(levelCode) + "%' escape '\\'";
}

QString LikeText(const QString& text)
{
    return SqlQuote(LikeEscaped(text));
}

// A department name, even an empty one, takes precedence and the category level is then ignored.
// The level test names b.levelcode, so it fits only a from-expression that joins the categories as
// b; StaffSource has no such join.
SqlCondition MasterListCondition(const MasterListFilter& filter)
{
    SqlCondition condition = filter.search;
    if (filter.status != StatusFilter::All)
        condition = condition && SqlCondition::compare(QStringLiteral("a.useflag"), QStringLiteral("="),
                                                       filter.status == StatusFilter::Stopped ? 1 : 0);
    if (filter.departmentName)
        condition = condition && SqlCondition::compare(QStringLiteral("a.department_name"), QStringLiteral("="),
                                                       *filter.departmentName);
    else if (!filter.categoryLevel.isEmpty())
        condition = condition && SqlCondition::like(QStringLiteral("b.levelcode"), LikeEscaped(filter.categoryLevel) + u'%');
    return condition;
}

// Every action sets first, previous, next and last itself; the block for page 1 matters mainly for
// the "all" button, which other pages carry over from before the load.
PagingResult PagingAfterLoad(int page, PageAction action, int totalPages, int totalRecords, bool allEnabledBefore)
{
    PagingResult r;
    r.page = page;
    r.totalPages = totalPages;
    r.totalRecords = totalRecords;
    PagingButtons& b = r.buttons;
    b.all = allEnabledBefore;
    if (r.page == 1) {
        const bool more = totalPages > 1;
        // With a single page there is nothing more for "all" to show, so it goes off together with
        // next and last.
        b.next = b.last = b.all = more;
        b.first = b.previous = false;
    }
    switch (action) {
    case PageAction::First:
        b.first = b.previous = false;
        b.next = b.last = r.page < totalPages;
        break;
    case PageAction::Previous:
        if (r.page <= 1) {
            b.first = b.previous = false;
            r.page = std::max(r.page, 1);
        } else {
            b.first = b.previous = true;
        }
        b.next = b.last = r.page < totalPages;
        break;
    case PageAction::Next:
        // The page asked for can lie past the end, since PageForAction does not cap it. Page 4 of
        // 3 becomes 3, with next and last off and first and previous on; with 0 pages it becomes
        // 1.
        if (r.page >= totalPages) {
            b.next = b.last = false;
            r.page = std::max(1, std::min(r.page, totalPages));
        } else {
            b.next = b.last = true;
        }
        b.first = b.previous = r.page > 1;
        break;
    case PageAction::Last:
        b.next = b.last = false;
        b.first = b.previous = r.page > 1;
        break;
    case PageAction::All:
        // Once all rows are shown every button goes off, "all" included, which overrides what the
        // page 1 block set.
        b = PagingButtons{};
        break;
    }
    return r;
}

PageRequest PageForAction(PageAction action, int currentPage, int totalPages)
{
    switch (action) {
    case PageAction::First:
        return {1, true};
    case PageAction::Previous:
        return {std::max(1, currentPage - 1), true};
    case PageAction::Next:
        return {currentPage + 1, true};
    case PageAction::Last:
        // An empty list has 0 pages, yet the page asked for must be at least 1.
        return {std::max(1, totalPages), true};
    case PageAction::All:
        return {1, false};
    }
    return {1, true};
}

int PagesForRecords(int records, int pageSize, bool paged)
{
    if (records <= 0)
        return 0;
    // Testing pageSize here also keeps a zero from reaching the division below.
    if (!paged || pageSize <= 0)
        return 1;
    // A remainder adds one page: 101 records at 50 a page make 3 pages, 100 make 2.
    return records / pageSize + (records % pageSize ? 1 : 0);
}

QString TotalRecordsText(int records)
{
    return QStringLiteral("总记录：") + QString::number(records);
}

QString TotalPagesText(int pages)
{
    return QStringLiteral("总页数：") + QString::number(pages);
}

QString CurrentPageText(int page)
{
    return QStringLiteral("当前页：") + QString::number(page);
}

QString RunDeleteWalk(const QVector<DeleteWalkRow>& rows, const QString& keyColumn,
                      const std::function<Outcome(const QString&)>& deleteRow, const std::function<void(int)>& deleted)
{
    // The key becomes a condition such as "goodsid=12". The lambda may capture by reference
    // because the walk ends before this call returns.
    return RunDeleteWalk(
        rows, [&](int key) { return deleteRow(keyColumn + "=" + QString::number(key)); }, deleted);
}

QString RunDeleteWalk(const QVector<DeleteWalkRow>& rows, const std::function<Outcome(int)>& deleteRow,
                      const std::function<void(int)>& deleted)
{
    QVector<DeleteWalkRow> ordered = rows;
    // Deleting from the bottom up keeps the remaining positions valid when deleted removes the row
    // from the list: with rows 1 and 3, removing 3 first leaves 1 where it was.
    std::sort(ordered.begin(), ordered.end(),
              [](const DeleteWalkRow& a, const DeleteWalkRow& b) { return a.position > b.position; });
    QString report;
    for (const DeleteWalkRow& row : ordered) {
        // A refusal is reported and the walk goes on, but an exception ends it and leaves the
        // remaining rows alone. The try also covers deleted, so if that throws, the operation for
        // this row has already succeeded.
        try {
            const Outcome answer = deleteRow(row.key);
            if (answer.isOk()) {
                if (deleted)
                    deleted(row.position);
            } else {
                report += QStringLiteral("序号") + QString::number(row.position + 1) + QStringLiteral("：")
                    + answer.message() + "\r\n";
            }
        } catch (const std::exception& e) {
            report += QStringLiteral("操作失败：") + QString::fromUtf8(e.what()) + QStringLiteral("！\r\n");
            break;
        } catch (...) {
            report += QStringLiteral("操作失败：未知错误！\r\n");
            break;
        }
    }
    return report;
}

void CopyRecordToListRow(const RowSet& record, RowSet& list, int row, const QStringList& skip)
{
    if (record.rowCount() < 1 || row < 0 || row >= list.rowCount())
        return;
    for (int c = 0; c < list.columnCount(); ++c) {
        const QString name = list.columns().at(c).name;
        // Skipped names are tested before the record is searched, so a skipped column that the
        // record lacks does not end the copy.
        if (skip.contains(name, Qt::CaseInsensitive))
            continue;
        const int source = record.columnIndex(name);
        if (source < 0)
            break;
        list.setValue(row, c, record.value(0, source));
    }
}

std::optional<int> ReceiptsUsingRecords(const Database& db, const MasterSource& source, const QVector<int>& keys)
{
    const bool goods = source.table == GoodsSource().table;
    const bool customers = source.table == CustomerSource().table;
    // This also keeps an empty key list from producing "in ()", which is not valid standard SQL.
    if ((!goods && !customers) || keys.isEmpty())
        return 0;
    // One placeholder per key, with the values in the same order: three keys give "(?,?,?)".
    QStringList marks;
    QVariantList values;
    for (int key : keys) {
        marks << QStringLiteral("?");
        values << key;
    }
    const QString inKeys = "(" + marks.join(u',') + ")";
    // Counting distinct saleid counts a receipt once however many of its lines match. Lines with
    // an empty code are left out, or goods without a code would match them all. Customers match by
    // name, so receipts of a namesake count too.
    const QString sql = goods
        ? "select count(distinct saleid) from ss_saledetail where tablecode<>'' and tablecode in (select tablecode from "
              "aa_goods where goodsid in " + inKeys + ")"
        : "select count(*) from ss_sale where kh_name in (select name from aa_company where companyid in " + inKeys
              + ")";
    // Taking the connection inside the try turns a failure there into nullopt as well, which
    // callers can tell apart from a true 0.
    try {
        PooledConnection con = db.data();
        RowSet rows;
        con->query(sql, values, rows);
        return rows.rowCount() > 0 ? rows.value(0, 0).toInt() : 0;
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()) + " (" + sql + ")");
        return std::nullopt;
    }
}

QString DeleteRecordsQuestion(std::optional<int> receiptsUsing)
{
    const QString question = QStringLiteral("是否确定删除？");
    // A failed count asks the same plain question as a count of 0, so the user is not told that
    // counting failed.
    if (!receiptsUsing || *receiptsUsing <= 0)
        return question;
    return question + QStringLiteral("\n\n所选资料已用于 %1 张收据；收据保留自己的名称和编号，不受删除影响。")
                          .arg(*receiptsUsing);
}
