/*
 * Turns the fields of a master record into SQL text and packs that text into the argument structs
 * of InsertRecord and UpdateRecord. InsertLists grows a column string and a value string side by
 * side, AssignmentList a single string of assignments, and in both an entry leaves a comma behind
 * it for the next one. An insert list is finished by code(), an update list by withStamp() or
 * plain(). MasterInsertArgs and MasterUpdateArgs then add the table, the duplicate check and the
 * source for reading the row back.
 */
#include "core/master/record_statements.h"

#include "core/documents/numbering.h"


QString RecordDateText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd"));
}

QString RecordDateTimeText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString QuotedText(const QString& text)
{
    return "'" + SqlQuote(text) + "'";
}

// An omitted column gets the database's default on insert, which is not the same as storing an
// empty string.
void InsertLists::text(const QString& column, const QString& value)
{
    if (!value.isEmpty())
        bare(column, QuotedText(value));
}

// Both strings grow in the same call, which keeps columns and values in step. Nothing is quoted
// here, so a text must come through QuotedText first.
void InsertLists::bare(const QString& column, const QString& value)
{
    columns_ += column + ",";
    values_ += value + ",";
}

// Goes through bare, so updateop is written even when the operator name is empty.
void InsertLists::stamp(const QDateTime& now, const QString& operatorName)
{
    bare(QStringLiteral("startdate"), QuotedText(RecordDateText(now)));
    bare(QStringLiteral("updatetime"), QuotedText(RecordDateTimeText(now)));
    bare(QStringLiteral("updateop"), QuotedText(operatorName));
}

// Closes both lists, so nothing may be added afterwards. After name 'A', code "X1" gives
// "name,tablecode" and "'A','X1'"; an empty code gives the same columns but only "'A'", one value
// short until the number is appended.
bool InsertLists::code(const QString& column, const QString& code)
{
    columns_ += column;
    if (code.isEmpty()) {
        values_.chop(1);
        return true;
    }
    values_ += QuotedText(code);
    return false;
}

// Clearing a text is a change too: loaded "x" and edited "" give column=''.
void AssignmentList::text(const QString& column, const QString& edited, const QString& loaded)
{
    if (edited != loaded)
        raw(column + "=" + QuotedText(edited));
}

void AssignmentList::raw(const QString& assignment)
{
    list_ += assignment + ",";
}

// The comma left by the last entry separates it from the stamp, and an empty list simply starts
// with updatetime. The result is therefore never empty; use isEmpty() to find out whether anything
// changed.
QString AssignmentList::withStamp(const QDateTime& now, const QString& operatorName) const
{
    return list_ + "updatetime=" + QuotedText(RecordDateTimeText(now)) + ",updateop=" + QuotedText(operatorName);
}

QString AssignmentList::plain() const
{
    // chopped() must not be asked for more characters than there are, hence 0 for an empty list.
    return list_.chopped(list_.isEmpty() ? 0 : 1);
}

void NumberByRule(InsertRecordArgs& args, bool numbered, int rule, const QString& operatorDepartment)
{
    args.numbering = numbered ? 1 : 0;
    args.numberingKind = rule;
    // The department is captured by value because the function is kept in args and runs after this
    // call has returned.
    args.nextCode = [operatorDepartment](int ruleId, DbConnection& connection) {
        return NextFreeBillCode(ruleId, connection, operatorDepartment);
    };
}

// Pass the same code that went to lists.code(): an empty one switches numbering on, which supplies
// the value the lists lack.
InsertRecordArgs MasterInsertArgs(const MasterTableInfo& info, const InsertLists& lists, const QString& code,
                                  const QString& operatorDepartment, RowSet* reloadTarget)
{
    InsertRecordArgs args;
    args.reloadFlag = 1;
    args.reloadTarget = reloadTarget;
    args.table = info.table;
    args.columns = lists.columns();
    args.values = lists.values();
    args.duplicateCondition = "tablecode=" + QuotedText(code);
    args.duplicateLabel = info.codeLabel;
    args.keyColumn = info.keyColumn;
    NumberByRule(args, code.isEmpty(), info.numberingKind, operatorDepartment);
    args.reloadTable = info.reloadTable;
    args.reloadColumns = info.reloadColumns;
    return args;
}

UpdateRecordArgs KeyedUpdateArgs(const QString& table, const QString& keyColumn, int key, const QString& assignments,
                                 const QString& duplicateCondition, RowSet* reloadTarget, const QString& reloadTable,
                                 const QString& reloadColumns)
{
    // One condition finds the row for both the existence check and the update, so the two cannot
    // point at different records.
    const QString keyCondition = keyColumn + "=" + QString::number(key);
    UpdateRecordArgs args;
    args.reloadFlag = 1;
    args.reloadTarget = reloadTarget;
    args.table = table;
    args.assignments = assignments;
    args.existCondition = keyCondition;
    args.duplicateCondition = duplicateCondition;
    args.updateCondition = keyCondition;
    args.reloadTable = reloadTable.isEmpty() ? table : reloadTable;
    args.keyColumn = keyColumn;
    args.reloadColumns = reloadColumns.isEmpty() ? QStringLiteral("*") : reloadColumns;
    return args;
}

// With an unchanged code the record would find itself as a duplicate, so the check becomes
// keyColumn<0, which matches nothing as long as keys are not negative.
UpdateRecordArgs MasterUpdateArgs(const MasterTableInfo& info, int key, const QString& assignments,
                                  const QString& editedCode, const QString& loadedCode, RowSet* reloadTarget)
{
    return KeyedUpdateArgs(info.table, info.keyColumn, key, assignments,
                           editedCode != loadedCode ? "tablecode=" + QuotedText(editedCode) : info.keyColumn + "<0",
                           reloadTarget, info.reloadTable, info.reloadColumns);
}
