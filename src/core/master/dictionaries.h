#pragma once
// The dictionaries ("系统字典"): the short name lists other records pick from
// (materials, places of origin, units, brands, colours, payment methods and
// the two kinds of receipt texts), their entries and the statements that save
// an entry.

#include "core/db/record_writes.h"
#include "core/db/row_set.h"

#include <QString>
#include <QVector>
#include <optional>

struct DictionaryKind {
    QString listCaption;  // node text of the dictionary window ("材质列表")
    QString table;
    QString keyColumn;
    QString caption;      // the entry's caption ("材质")
    int typeflag = -1;    // aa_remark: 0 receipt remarks, 1 receipt notes; -1 other tables

    // The kind's rows of its table: "typeflag=N" for the receipt texts, else "".
    QString condition() const;
    // Longest name and initials typed: 255 for the receipt texts, else 50.
    int maxLength() const;
};

// The eight kinds in the order of the dictionary window.
const QVector<DictionaryKind>& DictionaryKinds();
enum class Dictionary { Texture, Origin, Unit, Brand, Colour, PayMethod, ReceiptRemark, ReceiptNote };
const DictionaryKind& DictionaryKindOf(Dictionary dictionary);
// The kind of a dictionary table other than the receipt texts; nullptr for any other table.
const DictionaryKind* DictionaryKindOf(const QString& table);

// One entry as the dictionary dialog holds it.
struct DictionaryEntry {
    QString name;
    QString namecode;
    bool isDefault = false;
    bool stopped = false;

    static DictionaryEntry FromRow(const RowSet& rows, int row);
};

// The insert of a new entry (a taken name reports the caption + "重复！").
InsertRecordArgs DictionaryInsertArgs(const DictionaryKind& kind, const DictionaryEntry& entry, RowSet* reloadTarget);
// The update of entry key; nothing when no field changed.
std::optional<UpdateRecordArgs> DictionaryUpdateArgs(const DictionaryKind& kind, int key, const DictionaryEntry& edited,
                                                     const DictionaryEntry& loaded, RowSet* reloadTarget);
