#pragma once
// One document (a master row and rows of its detail tables) written in one
// transaction. An operation describes the change in a SavePacket: columns with
// their values, never statement text; ExecuteSavePacket turns it into prepared
// statements with bound values (the connection keeps them prepared, so the
// rows of a save and the saves of an import reuse them), allocates keys,
// numbers a new master row, checks duplicate codes of master data and writes
// the operation log entry.

#include "core/common/acting_operator.h"
#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/row_set.h"
#include "core/documents/save_basis.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

// A column and the value bound to it; a null value writes null.
struct SaveField {
    QString column;
    QVariant value;
    bool operator==(const SaveField&) const = default;
};
using SaveFields = QVector<SaveField>;

// A stored detail row to change: its key and the columns it takes.
struct SaveRowEdit {
    qint64 key = 0;
    SaveFields fields;
    bool operator==(const SaveRowEdit&) const = default;
};

// The pending changes of one detail table. New rows get their keys from the
// save, in row order, and the master row's key in its key column.
struct SaveDetailChanges {
    QString table;
    QString keyColumn;
    QVector<SaveFields> inserts;
    QVector<SaveRowEdit> edits;
    QVector<qint64> deletes;
};

struct SavePacket {
    // A document (receipts, the system settings) is numbered by billcode and
    // logged; master data (staff) has a tablecode checked for duplicates.
    enum class Kind { Document, MasterRecord };
    // What happens to the master row itself.
    enum class MasterWrite { None, Insert, Update };

    Kind kind = Kind::Document;
    int logFlag = 0;          // the log's kind of entry (0 receipts, 100 settings, 201 staff)
    MasterWrite write = MasterWrite::None;
    QString table;            // the master table and its key column
    QString keyColumn;
    qint64 key = 0;           // the stored master row (0 for a new one)
    QString code;             // empty: numbered by numberingRule inside the save
    // The code is the screen's proposal: when another writer stored it
    // meanwhile the document takes the next free code of its rule and the ok
    // outcome says so ("单据编号 X 已被使用，本单已保存为 Y。"). A code typed
    // by hand that is taken is refused.
    bool codeProposed = false;
    int numberingRule = 0;
    SaveFields fields;        // the master row's columns: inserted, or assigned on update
    // Master data only: another row holding code refuses the save.
    bool checkDuplicateCode = false;
    QVector<SaveDetailChanges> details;
    // A stored document changed on a screen: the rows it was loaded with.
    // When they are no longer what is stored the save is refused
    // (kChangedMeanwhileText) and writes nothing.
    std::optional<SaveBasis> basis;
};

// What a save did: ok, refused (a duplicate code, a document deleted or
// changed meanwhile) or failed, with the message for the user; the master row's key
// (0 unless it was saved) and the code used for it.
struct [[nodiscard]] SaveResult {
    Outcome outcome;
    qint64 key = 0;
    QString billCode;
};

// The pending changes of rows as a detail table (name, key column), appended to the packet.
void AddDetailChanges(const RowSet& rows, SavePacket& packet, const QString& table, const QString& keyColumn);

// The answer when the master row to change is no longer stored.
inline const QString kSaveTargetMissing = QStringLiteral("要保存的单据已被删除或不存在，保存失败！");

// Runs the packet for actor: a new master row numbered by its rule takes the
// mark of actor's department when the rule asks for it; the log names actor.
SaveResult ExecuteSavePacket(const Database& db, const SavePacket& packet, const ActingOperator& actor);

// The value a field of a detail row is written with (a null value writes
// null; dates as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss"); an empty optional
// when the field is left out.
std::optional<QVariant> DetailFieldValue(const RowSetColumn& column, const QVariant& value, bool isForeignKey);
