/*
 * Reads a department row into a record and builds the arguments that insert it or update it,
 * leaving the execution to the caller. The record as loaded must be kept beside the edited one,
 * because the update is made from their differences. No time or operator stamp is added, so an
 * unchanged record yields no update at all.
 */
#include "core/master/department_record.h"

#include "core/master/record_statements.h"

DepartmentRecord DepartmentRecord::FromRow(const RowSet& rows, int row)
{
    DepartmentRecord r;
    if (row < 0 || row >= rows.rowCount())
        return r;
    r.name = rows.text(row, QStringLiteral("name"));
    r.namecode = rows.text(row, QStringLiteral("namecode"));
    r.controller = rows.text(row, QStringLiteral("controller"));
    r.billmark = rows.text(row, QStringLiteral("billmark"));
    r.remark = rows.text(row, QStringLiteral("remark"));
    // The flag is inverted against its name: 1 means stopped.
    r.stopped = rows.integer(row, QStringLiteral("useflag")) == 1;
    return r;
}

InsertRecordArgs DepartmentInsertArgs(const DepartmentRecord& r, RowSet* reloadTarget)
{
    InsertRecordArgs args;
    args.reloadFlag = 1;
    args.reloadTarget = reloadTarget;
    args.table = QStringLiteral("aa_department");
    args.columns = QStringLiteral("name,namecode,controller,billmark,remark,useflag");
    // Values match the column list by position, so a new field must enter both at the same place.
    args.values = QuotedText(r.name) + "," + QuotedText(r.namecode) + "," + QuotedText(r.controller) + ","
        + QuotedText(r.billmark) + "," + QuotedText(r.remark) + "," + (r.stopped ? "1" : "0");
    args.duplicateCondition = "name=" + QuotedText(r.name);
    args.duplicateLabel = QStringLiteral("名称");
    args.keyColumn = QStringLiteral("departmentid");
    args.reloadTable = QStringLiteral("aa_department");
    args.reloadColumns = QStringLiteral("*");
    return args;
}

std::optional<UpdateRecordArgs> DepartmentUpdateArgs(int key, const DepartmentRecord& e, const DepartmentRecord& l,
                                                     RowSet* reloadTarget)
{
    AssignmentList list;
    list.text("name", e.name, l.name);
    list.text("namecode", e.namecode, l.namecode);
    list.text("controller", e.controller, l.controller);
    list.text("billmark", e.billmark, l.billmark);
    list.text("remark", e.remark, l.remark);
    if (e.stopped != l.stopped)
        list.raw(e.stopped ? "useflag=1" : "useflag=0");
    // An update without assignments would not be valid SQL, so this test must come before the
    // arguments are built.
    if (list.isEmpty())
        return std::nullopt;
    // A duplicate check is needed only for a new name. Otherwise "departmentid<0" stands in, which
    // matches no row as long as keys are not negative, so a record kept under its own name is not
    // reported as its own duplicate.
    return KeyedUpdateArgs(QStringLiteral("aa_department"), QStringLiteral("departmentid"), key, list.plain(),
                           e.name != l.name ? "name=" + QuotedText(e.name) : QStringLiteral("departmentid<0"),
                           reloadTarget);
}
