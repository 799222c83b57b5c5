#pragma once
// The stored state a change of a document was made on: the master row and
// every detail row as the window loaded them. The save compares it with what
// is stored, inside its write transaction, and refuses when another writer
// (another workstation, veltrim-cli, another window) changed the document
// meanwhile, so nothing of theirs is overwritten. The stored values themselves
// are the stamp: the files and the server need no column for it.

#include "core/db/row_set.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class DbConnection;

// One column of a row and its value as loaded.
struct BasisValue {
    QString column;
    QVariant value;
};
using BasisValues = QVector<BasisValue>;

struct BasisRow {
    qint64 key = 0;
    BasisValues values;
};

struct SaveBasis {
    BasisValues master;
    // The detail table whose rows of the document were loaded (none: not compared).
    QString detailTable;
    QString detailKeyColumn;
    QVector<BasisRow> detailRows;
};

// The answer when the stored document is no longer the one the window loaded.
inline const QString kChangedMeanwhileText = QStringLiteral("该单据已被其他操作员修改，请重新打开后再保存。");

// The basis of a document loaded as master (its row 0) and detail (every
// stored row of it; rows the window added do not count, removed and changed
// rows count with their loaded values). ignoredColumns are left out: columns
// other writers may change without touching what the window edits.
SaveBasis LoadedBasis(const RowSet& master, const RowSet& detail, const QString& detailTable,
                      const QString& detailKeyColumn, const QStringList& ignoredColumns);

enum class BasisCheck { Same, Changed, Missing };

// Compares basis with the stored row key of table (key column keyColumn,
// which the detail rows carry too) and its detail rows, read on con: call it
// inside the save's write transaction. Throws DbError.
BasisCheck CheckSaveBasis(DbConnection& con, const QString& table, const QString& keyColumn, qint64 key,
                          const SaveBasis& basis);
