/*
 * Serves eight name lists with one set of load, insert and update code, which takes table, key
 * column and caption from a DictionaryKind. Two kinds share the table aa_remark, so their typeflag
 * goes into the inserted row and into the duplicate check. The update is built from the
 * differences between the edited entry and the loaded one, and the caller runs the resulting
 * arguments.
 */
#include "core/master/dictionaries.h"

#include "core/master/record_statements.h"

// An empty result means the whole table belongs to the kind, so test for it before joining it with
// "and".
QString DictionaryKind::condition() const
{
    return typeflag >= 0 ? QStringLiteral("typeflag=%1").arg(typeflag) : QString();
}

int DictionaryKind::maxLength() const
{
    return typeflag >= 0 ? 255 : 50;
}

const QVector<DictionaryKind>& DictionaryKinds()
{
    // The order must match the Dictionary enum, whose values serve as indexes here. The first six
    // rows give no typeflag and so keep the default -1.
    static const QVector<DictionaryKind> kinds{
        {"材质列表", "aa_texture", "textureid", "材质"},
        {"产地列表", "aa_parea", "pareaid", "产地"},
        {"计量单位", "aa_unit", "unitid", "单位"},
        {"品牌列表", "aa_brand", "brandid", "品牌"},
        {"颜色列表", "aa_color", "colorid", "颜色"},
        {"收款方式", "aa_chargetype", "chargetypeid", "方式"},
        {"收据备注", "aa_remark", "remarkid", "备注", 0},
        {"收据说明", "aa_remark", "remarkid", "说明", 1},
    };
    return kinds;
}

const DictionaryKind& DictionaryKindOf(Dictionary dictionary)
{
    // Dictionary::Unit, for example, has the value 2 and so picks the third row, "aa_unit".
    return DictionaryKinds()[int(dictionary)];
}

const DictionaryKind* DictionaryKindOf(const QString& table)
{
    // Kinds with a typeflag are passed over, because the table name alone cannot tell the two
    // apart. Case is ignored, so "AA_UNIT" finds "aa_unit". The pointer stays valid, as it points
    // into the static list.
    for (const DictionaryKind& kind : DictionaryKinds())
        if (kind.typeflag < 0 && kind.table.compare(table, Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

DictionaryEntry DictionaryEntry::FromRow(const RowSet& rows, int row)
{
    DictionaryEntry e;
    if (row < 0 || row >= rows.rowCount())
        return e;
    e.name = rows.text(row, QStringLiteral("name"));
    e.namecode = rows.text(row, QStringLiteral("namecode"));
    e.isDefault = rows.integer(row, QStringLiteral("defaultflag")) == 1;
    e.stopped = rows.integer(row, QStringLiteral("useflag")) == 1;
    return e;
}

namespace {

// A name has to be unique only within its kind: a receipt remark and a receipt note may share one,
// since the typeflag is part of the condition.
QString DuplicateCondition(const DictionaryKind& kind, const QString& name)
{
    QString condition = "name=" + QuotedText(name);
    if (kind.typeflag >= 0)
        condition += " and " + kind.condition();
    return condition;
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

InsertRecordArgs DictionaryInsertArgs(const DictionaryKind& kind, const DictionaryEntry& entry, RowSet* reloadTarget)
{
    InsertRecordArgs args;
    args.reloadFlag = 1;
    args.reloadTarget = reloadTarget;
    args.table = kind.table;
    args.columns = kind.typeflag >= 0 ? QStringLiteral("name,namecode,typeflag,defaultflag,useflag")
                                      : QStringLiteral("name,namecode,defaultflag,useflag");
    // The typeflag must appear here exactly when the column list has it, and in third place. For
    // typeflag 1, a default entry that is not stopped ends in "1,1,0".
    args.values = QuotedText(entry.name) + "," + QuotedText(entry.namecode) + ","
        + (kind.typeflag >= 0 ? QString::number(kind.typeflag) + "," : QString()) + Flag(entry.isDefault) + ","
        + Flag(entry.stopped);
    args.duplicateCondition = DuplicateCondition(kind, entry.name);
    args.duplicateLabel = kind.caption;
    args.keyColumn = kind.keyColumn;
    args.reloadTable = kind.table;
    args.reloadColumns = QStringLiteral("*");
    return args;
}

std::optional<UpdateRecordArgs> DictionaryUpdateArgs(const DictionaryKind& kind, int key, const DictionaryEntry& edited,
                                                     const DictionaryEntry& loaded, RowSet* reloadTarget)
{
    AssignmentList list;
    list.text("name", edited.name, loaded.name);
    list.text("namecode", edited.namecode, loaded.namecode);
    if (edited.isDefault != loaded.isDefault)
        list.raw("defaultflag=" + Flag(edited.isDefault));
    if (edited.stopped != loaded.stopped)
        list.raw("useflag=" + Flag(edited.stopped));
    // Leaves before an update with an empty assignment list can be built. The typeflag is not
    // among the compared fields, so an entry stays in its kind.
    if (list.isEmpty())
        return std::nullopt;
    // With the name unchanged, the condition on a negative key finds nothing as long as keys are
    // not negative, so the entry does not clash with itself.
    return KeyedUpdateArgs(kind.table, kind.keyColumn, key, list.plain(),
                           edited.name != loaded.name ? DuplicateCondition(kind, edited.name) : kind.keyColumn + "<0",
                           reloadTarget);
}
