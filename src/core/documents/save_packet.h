#pragma once
// One document (a master row and rows of its detail tables) written in one
// transaction. A screen describes the change in a SavePacket; ExecuteSavePacket
// runs it on a connection of its own, allocates keys, numbers a new master row,
// checks duplicate codes of master data and writes the operation log entry.

#include "core/common/acting_operator.h"
#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/row_set.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class SavePacket {
public:
    // Text values under their keys ("modalflag", "m_tbname", "insertcnt0", ...).
    void set(const QString& key, const QString& value) { texts_[key] = value; }
    QString text(const QString& key) const { return texts_.value(key); }
    bool has(const QString& key) const { return texts_.contains(key); }
    // Array values of the row entries ("insertdata0", "editdata3", "deldata1").
    void setArray(const QString& key, const QStringList& value) { arrays_[key] = value; }
    QStringList array(const QString& key) const { return arrays_.value(key); }
    bool hasArray(const QString& key) const { return arrays_.contains(key); }

    // Running numbers of the insert, edit and delete entries across the detail
    // tables of this packet. Each packet counts for itself.
    int nextInsert = 0;
    int nextEdit = 0;
    int nextDelete = 0;

private:
    QHash<QString, QString> texts_;
    QHash<QString, QStringList> arrays_;
};

// What a save did: ok, refused (a duplicate code, a document deleted
// meanwhile) or failed, with the message for the user; the master row's key
// (0 unless it was saved) and the code used for it.
//
// A new document's code is decided inside the save's transaction. Its packet
// may carry "m_billcodeproposed" = "1": the code is the screen's proposal,
// and when another writer stored it meanwhile the document takes the next
// free code of its rule and the ok outcome says so ("单据编号 X 已被使用，
// 本单已保存为 Y。"). A code typed by hand that is taken is refused.
struct [[nodiscard]] SaveResult {
    Outcome outcome;
    qint64 key = 0;
    QString billCode;
};

// Adds the pending changes of rows as detail table s (name, key column) to the packet.
void AddDetailChanges(const RowSet& rows, SavePacket& packet, int s, const QString& table, const QString& keyColumn);

// The answer when the master row to change is no longer stored.
inline const QString kSaveTargetMissing = QStringLiteral("要保存的单据已被删除或不存在，保存失败！");

// Runs the packet for actor: a new master row numbered by its rule takes the
// mark of actor's department when the rule asks for it; the log names actor.
SaveResult ExecuteSavePacket(const Database& db, const SavePacket& packet, const ActingOperator& actor);

// Sets the running entry numbers back to 0; called after every save.
void ResetDetailChanges(SavePacket& packet);

// The text a field of a detail row takes in a value list ("'a''b'", "12.5",
// "null", "'2024-03-15'"); an empty optional when the field is left out.
std::optional<QString> EncodeDetailValue(const RowSetColumn& column, const QVariant& value, bool isForeignKey);
