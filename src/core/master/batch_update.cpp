/*
 * Sets one column of many goods or customers to the same value. The BatchUpdateKind picked from
 * one of the two tables goes to BatchUpdateAssignments, which builds the assignment text once for
 * the run. RunBatchUpdateWalk then turns the key of a row into a condition for its update
 * callback, and UpdateBatchRow applies the shared text to the row that condition names.
 */
#include "core/master/batch_update.h"

#include "core/db/record_writes.h"
#include "core/master/record_statements.h"

#include <exception>

namespace {

// The argument key fills both the column patched in the list and the key of the dictionary table,
// so the two must share one name. With 材质 the caption is 更新产品材质 and the label 更新产品材质为：.
BatchUpdateKind Dictionary(int kind, const char* objectName, const char* what, const char* column,
                           const char* table, const char* key)
{
    const QString name = QString::fromUtf8(what);
    return {kind,
            QString::fromLatin1(objectName),
            "更新产品" + name,
            "更新产品" + name + "为：",
            QString::fromLatin1(key),
            QString::fromLatin1(column),
            QString::fromLatin1(table),
            QString::fromLatin1(key)};
}

} // namespace

const QVector<BatchUpdateKind>& GoodsBatchUpdates()
{
    static const QVector<BatchUpdateKind> kinds{
        {-20, "N20", "更新产品类别", {}, "goodstypeid", "by_goodstype"},
        Dictionary(0, "N4", "材质", "texture_name", "aa_texture", "textureid"),
        Dictionary(1, "N3", "产地", "parea_name", "aa_parea", "pareaid"),
        Dictionary(2, "N9", "单位", "unit_name", "aa_unit", "unitid"),
        Dictionary(3, "N23", "品牌", "brand_name", "aa_brand", "brandid"),
        Dictionary(4, "N14", "颜色", "color_name", "aa_color", "colorid"),
        {-10, "N21", "更新产品标志", "更新产品停用标志为：", "useflag", {}},
    };
    return kinds;
}

const QVector<BatchUpdateKind>& CustomerBatchUpdates()
{
    static const QVector<BatchUpdateKind> kinds{
        {-20, "N20", "更新客户类别", {}, "companytypeid", "by_companytype"},
        {-11, "N2", "更新客户标志", "更新客户停用标志为：", "useflag", {}},
    };
    return kinds;
}

QString BatchUpdateAssignments(const BatchUpdateKind& kind, int value, const QString& displayText,
                               const QDateTime& now, const QString& operatorName)
{
    AssignmentList list;
    // The sign picks the argument that counts: kind -10 with value 1 gives useflag=1 and ignores
    // displayText, while kind 0 writes the text to texture_name and ignores value.
    if (kind.kind < 0)
        list.raw(kind.valueColumn + "=" + QString::number(value));
    else
        list.raw(kind.displayColumn + "=" + QuotedText(displayText));
    return list.withStamp(now, operatorName);
}

QString RunBatchUpdateWalk(const QVector<BatchUpdateRow>& rows, const QString& keyColumn,
                           const std::function<Outcome(const QString& condition)>& update,
                           const std::function<void(const BatchUpdateRow& row)>& updated)
{
    QString report;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        try {
            const Outcome answer = update(keyColumn + "=" + QString::number(it->key));
            if (answer.isOk())
                updated(*it);
            else
                report += QStringLiteral("序号：") + QString::number(it->position + 1) + QStringLiteral("：")
                    + answer.message() + QStringLiteral("\r\n");
        } catch (const std::exception& e) {
            // An exception from updated lands here too, after its row was answered ok. Rows nearer
            // the front are then not attempted, but the lines collected so far are kept.
            report += QStringLiteral("更新失败：") + QString::fromUtf8(e.what()) + QStringLiteral("！\r\n");
            break;
        }
    }
    return report;
}

Outcome UpdateBatchRow(const Database& db, const QString& table, const QString& keyColumn,
                       const QString& assignments, const QString& rowCondition)
{
    UpdateRecordArgs update;
    update.table = table;
    update.assignments = assignments;
    update.existCondition = rowCondition;
    // Has to match no row, which relies on no record having key 0.
    update.duplicateCondition = keyColumn + "=0";
    update.updateCondition = rowCondition;
    update.keyColumn = keyColumn;
    return UpdateRecord(db, update);
}
