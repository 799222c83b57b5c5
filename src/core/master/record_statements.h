#pragma once
// The column, value and assignment lists that the master edit dialogs build
// for InsertRecord and UpdateRecord: texts quoted (quotes doubled), written on
// insert only when not empty, assigned on update only when changed, and the
// update stamp of the operator.

#include "core/db/record_writes.h"

#include <QDateTime>
#include <QString>

// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" of a moment.
QString RecordDateText(const QDateTime& now);
QString RecordDateTimeText(const QDateTime& now);
// "'" + text with quotes doubled + "'".
QString QuotedText(const QString& text);

class InsertLists {
public:
    // A text column, left out when the value is empty.
    void text(const QString& column, const QString& value);
    // A column with its value as it stands (numbers, flags).
    void bare(const QString& column, const QString& value);
    // startdate, updatetime and updateop.
    void stamp(const QDateTime& now, const QString& operatorName);
    // The code column last: with the typed code, or without a value when it is
    // empty (InsertRecord then appends the next number). True when numbered.
    bool code(const QString& column, const QString& code);

    QString columns() const { return columns_; }
    QString values() const { return values_; }

private:
    QString columns_;
    QString values_;
};

class AssignmentList {
public:
    // column='edited' when it differs from loaded.
    void text(const QString& column, const QString& edited, const QString& loaded);
    // An assignment as it stands ("useflag=1").
    void raw(const QString& assignment);
    // Appends updatetime and updateop and returns the list.
    QString withStamp(const QDateTime& now, const QString& operatorName) const;
    // The list without a stamp (the final comma removed).
    QString plain() const;
    bool isEmpty() const { return list_.isEmpty(); }

private:
    QString list_;
};

// The table a master edit dialog saves into: its key, the label of a taken
// code ("产品编号" -> "产品编号重复！"), the numbering rule of empty codes and
// the source the saved row is read back from.
struct MasterTableInfo {
    QString table;
    QString keyColumn;
    QString codeLabel;
    int numberingKind = 0;
    QString reloadTable;
    QString reloadColumns;
};

// Makes an insert append the next code of a numbering rule (1 goods, 2 customers)
// for an operator of operatorDepartment as its last value; numbered false
// leaves the values as they are.
void NumberByRule(InsertRecordArgs& args, bool numbered, int rule, const QString& operatorDepartment);

// The insert of the lists (code column last, see InsertLists::code); the
// duplicate check is on the typed code.
InsertRecordArgs MasterInsertArgs(const MasterTableInfo& info, const InsertLists& lists, const QString& code,
                                  const QString& operatorDepartment, RowSet* reloadTarget);
// The update of the row keyColumn = key, read back from reloadTable with
// reloadColumns (the table and "*" when empty).
UpdateRecordArgs KeyedUpdateArgs(const QString& table, const QString& keyColumn, int key, const QString& assignments,
                                 const QString& duplicateCondition, RowSet* reloadTarget,
                                 const QString& reloadTable = {}, const QString& reloadColumns = {});

// The update of record key; the duplicate check runs only when the code changed.
UpdateRecordArgs MasterUpdateArgs(const MasterTableInfo& info, int key, const QString& assignments,
                                  const QString& editedCode, const QString& loadedCode, RowSet* reloadTarget);
