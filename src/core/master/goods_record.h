#pragma once
// The goods record as the edit dialog holds it, the statements its saves
// build, and the search conditions of the goods list.

#include "core/db/sql_condition.h"
#include "core/common/acting_operator.h"
#include "core/db/record_writes.h"
#include "core/db/row_set.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

struct GoodsRecord {
    QString name;
    QString namecode;
    QString tablecode;
    QString goodsmodal;
    QString providerno;
    int goodstypeid = 0;      // 0: no category
    QString goodstypeName;    // shown only
    QString texture;
    QString parea;
    QString unit;
    QString brand;
    QString color;
    QString pdays;
    QString price = QStringLiteral("0");
    QString barcode;
    std::array<QString, 6> userdef;
    QString remark;
    bool stopped = false;

    // Row `row` of a table read with the goods list's columns.
    static GoodsRecord FromRow(const RowSet& rows, int row);
};

// The price as saved: "0" for text that is no number and for a negative
// number when negative amounts are not allowed; otherwise the trimmed text.
QString NormalisePrice(const QString& text, bool negativeAllowed);

// The insert of a new goods record (price already normalised). An empty code
// asks InsertRecord for the next number of numbering rule 1.
InsertRecordArgs GoodsInsertArgs(const GoodsRecord& record, const QDateTime& now, const ActingOperator& actor,
                                 RowSet* reloadTarget);

// The assignments of an update: the changed fields in their order, then the
// update stamp; with nothing changed only the stamp.
QString GoodsUpdateAssignments(const GoodsRecord& edited, const GoodsRecord& loaded, const QDateTime& now,
                               const QString& operatorName);
UpdateRecordArgs GoodsUpdateArgs(int goodsId, const GoodsRecord& edited, const GoodsRecord& loaded,
                                 const QDateTime& now, const QString& operatorName, RowSet* reloadTarget);
// True when some field differs from the record as loaded.
bool GoodsRecordChanged(const GoodsRecord& edited, const GoodsRecord& loaded);

// The search chooser of the goods list, in order; the last one is "显示全部".
const QStringList& GoodsSearchItems();
// The condition of a search: none (every row) for an empty text, the item's
// contains-search otherwise; nullopt for "显示全部" or an unknown item (the
// caller then keeps its condition).
std::optional<SqlCondition> GoodsSearchCondition(int item, const QString& text);
