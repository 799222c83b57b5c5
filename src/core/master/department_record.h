#pragma once
// The department record of the department dialog and the statements its
// saves build.

#include "core/db/record_writes.h"
#include "core/db/row_set.h"

#include <QString>
#include <optional>

struct DepartmentRecord {
    QString name;
    QString namecode;
    QString controller;  // person in charge
    QString billmark;    // the department's code in bill numbers
    QString remark;
    bool stopped = false;

    static DepartmentRecord FromRow(const RowSet& rows, int row);
};

// The insert of a new department (a taken name reports "名称重复！").
InsertRecordArgs DepartmentInsertArgs(const DepartmentRecord& record, RowSet* reloadTarget);
// The update of department key; nothing when no field changed.
std::optional<UpdateRecordArgs> DepartmentUpdateArgs(int key, const DepartmentRecord& edited,
                                                     const DepartmentRecord& loaded, RowSet* reloadTarget);
