#include "core/documents/save_packet.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/record_writes.h"
#include "core/documents/document_log.h"
#include "core/documents/numbering.h"

#include <QDateTime>
#include <QLocale>

namespace {

QString Quoted(const QString& text)
{
    return "'" + SqlQuote(text) + "'";
}

QString NumberText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// A date-time value as stored text: the date alone when it has no time of day.
QString DateText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString s = v.toString().trimmed();
    const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid())
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return s.left(10);
}

bool IsNullableForeignKey(const QString& keyColumn, const QString& column)
{
    static const QStringList names{"goodsmodalid", "pareaid", "unitid", "storeid",
                                   "packingtypeid", "deliverytypeid", "c_opid"};
    return keyColumn.compare(QLatin1String("saledetailid"), Qt::CaseInsensitive) == 0
        && names.contains(column, Qt::CaseInsensitive);
}

struct RowTexts {
    QString columns;
    QString values;
    QString assignments;
};

// The column list, value list and set list of one row, by the encoding rules.
RowTexts EncodeRow(const RowSet& rows, int row, const QString& keyColumn, bool stored)
{
    QStringList columns, values, assignments;
    const auto& cols = rows.columns();
    for (int c = 1; c < cols.size(); ++c) {
        const RowSetColumn& col = cols[c];
        if (col.name.contains(QLatin1String("by_"), Qt::CaseInsensitive))
            continue;
        const QVariant value = rows.value(row, c);
        std::optional<QString> text = EncodeDetailValue(col, value, IsNullableForeignKey(keyColumn, col.name));
        // A field cleared on a stored row is written as null, so the clearing is saved.
        if (!text && stored && value.isNull() && !rows.storedValue(row, col.name).isNull())
            text = QStringLiteral("null");
        if (!text)
            continue;
        columns << col.name;
        values << *text;
        assignments << col.name + "=" + *text;
    }
    return {columns.join(u','), values.join(u','), assignments.join(u',')};
}

QString CodeTakenText(const QString& code)
{
    return QStringLiteral("单据编号 %1 已被使用，请换一个编号！").arg(code);
}

int Whole(const SavePacket& p, const char* key)
{
    return p.text(QLatin1String(key)).trimmed().toInt();
}

} // namespace

std::optional<QString> EncodeDetailValue(const RowSetColumn& column, const QVariant& value, bool isForeignKey)
{
    if (column.type == ColumnType::Blob || value.typeId() == QMetaType::QByteArray)
        return std::nullopt;
    if (column.type == ColumnType::DateTime)
        return value.isNull() ? QStringLiteral("null") : Quoted(DateText(value));
    if (value.isNull())
        return std::nullopt;
    if (isForeignKey)
        return value.toLongLong() == 0 ? QStringLiteral("null") : NumberText(value);
    switch (column.type) {
    case ColumnType::Text:
        return Quoted(value.toString());
    case ColumnType::Integer:
    case ColumnType::Float:
        return NumberText(value);
    default:
        break;
    }
    // Columns of expressions carry no declared type: the value decides.
    if (value.typeId() == QMetaType::QString)
        return Quoted(value.toString());
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return Quoted(DateText(value));
    return NumberText(value);
}

void AddDetailChanges(const RowSet& rows, SavePacket& packet, int s, const QString& table, const QString& keyColumn)
{
    const QString n = QString::number(s);
    QVector<QStringList> inserts, edits, deletes;
    const int keyIndex = rows.columnIndex(keyColumn);
    for (const QVector<QVariant>& removed : rows.removedRows())
        deletes.push_back({keyColumn + "=" + removed.value(keyIndex).toString()});
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.rowState(r) == RowState::Inserted) {
            const RowTexts t = EncodeRow(rows, r, keyColumn, false);
            inserts.push_back({t.columns, t.values, keyColumn + "=0", QString(), keyColumn});
        } else if (rows.rowState(r) == RowState::Modified) {
            const RowTexts t = EncodeRow(rows, r, keyColumn, true);
            const QString key = rows.storedValue(r, keyColumn).toString();
            edits.push_back({t.assignments, keyColumn + "=" + key, keyColumn + "=0", keyColumn + "=" + key});
        }
    }
    packet.set("detailtbname" + n, table);
    packet.set("insertcnt" + n, QString::number(inserts.size()));
    packet.set("editcnt" + n, QString::number(edits.size()));
    packet.set("delcnt" + n, QString::number(deletes.size()));
    for (const QStringList& e : inserts)
        packet.setArray("insertdata" + QString::number(packet.nextInsert++), e);
    for (const QStringList& e : edits)
        packet.setArray("editdata" + QString::number(packet.nextEdit++), e);
    for (const QStringList& e : deletes)
        packet.setArray("deldata" + QString::number(packet.nextDelete++), e);
}

void ResetDetailChanges(SavePacket& packet)
{
    packet.nextInsert = packet.nextEdit = packet.nextDelete = 0;
}

SaveResult ExecuteSavePacket(const Database& db, const SavePacket& p, const ActingOperator& actor)
{
    const int modalFlag = Whole(p, "modalflag");
    const int billFlag = Whole(p, "billflag");
    const int updateFlag = Whole(p, "updateflag");
    const int billRule = Whole(p, "m_billid");
    const int detailTables = Whole(p, "d_tbcnt");
    const QString table = p.text("m_tbname");
    const QString keyColumn = p.text("m_pkname");
    const QString codeColumn = modalFlag != 0 ? QStringLiteral("billcode") : QStringLiteral("tablecode");
    qint64 key = p.text("m_pkid").trimmed().toLongLong();
    QString code = p.text("m_billcodde");
    const bool proposed = p.text("m_billcodeproposed") == u"1";
    QString notice;
    Outcome answer;

    try {
        PooledConnection con = db.data();
        answer = con->inTransactionUnlessRefused([&]() -> Outcome {
            QString logText;
            // A code taken by another record of master data refuses the save.
            auto duplicate = [&] {
                return modalFlag == 0
                    && con->scalar("select count(" + keyColumn + ") as iCnt from " + table + " where "
                                   + p.text("m_checkfld"))
                               .toInt()
                    > 0;
            };
            const Outcome duplicateRefused =
                Outcome::refused(billFlag == 201 ? QStringLiteral("员工编号重复！") : QStringLiteral("保存失败！"));
            // A document changed on the screen may have been deleted meanwhile:
            // its lines must not be written without it.
            const Outcome masterMissing = Outcome::refused(kSaveTargetMissing);
            if (updateFlag == 0 && detailTables > 0 && key > 0
                && con->scalar("select count(" + keyColumn + ") as iCnt from " + table + " where " + keyColumn + "="
                               + QString::number(key))
                           .toInt()
                    == 0)
                return masterMissing;

            if (updateFlag == 1) {
                if (duplicate())
                    return duplicateRefused;
                // The number is decided here, inside the write transaction:
                // another writer may have stored the proposed one meanwhile.
                if (code.isEmpty()) {
                    code = NextFreeBillCode(billRule, *con, actor.department);
                } else if (modalFlag == 1 && billRule > 0 && BillCodeTaken(billRule, *con, code)) {
                    if (!proposed)
                        return Outcome::refused(CodeTakenText(code));
                    const QString taken = code;
                    code = NextFreeBillCode(billRule, *con, actor.department);
                    if (code.isEmpty())
                        return Outcome::refused(CodeTakenText(taken));
                    notice = QStringLiteral("单据编号 %1 已被使用，本单已保存为 %2。").arg(taken, code);
                }
                key = NextTableKey(table, *con);
                if (key <= 0)
                    throw DbError(0, "no key could be allocated for " + table);
                con->exec("insert into " + table + "(" + p.text("m_fldname") + "," + codeColumn + "," + keyColumn
                          + ")values(" + p.text("m_content") + "," + Quoted(code) + "," + QString::number(key) + ")");
            } else if (updateFlag == 2) {
                if (duplicate())
                    return duplicateRefused;
                if (con->exec("update " + table + " set " + p.text("m_content") + " where " + keyColumn + "="
                              + QString::number(key))
                    == 0)
                    return masterMissing;
                if (modalFlag == 1)
                    logText = billFlag == 100 ? QStringLiteral("【修改】系统设置、") : QStringLiteral("【修改】主单据、");
            }

            bool deleted = false, inserted = false, edited = false;
            int i = 0, j = 0, k = 0;
            for (int s = 0; s < detailTables; ++s) {
                const QString n = QString::number(s);
                const QString detail = p.text("detailtbname" + n);
                const int deletes = p.text("delcnt" + n).toInt();
                const int inserts = p.text("insertcnt" + n).toInt();
                const int edits = p.text("editcnt" + n).toInt();
                for (int x = 0; x < deletes; ++x, ++k) {
                    const QString entry = "deldata" + QString::number(k);
                    if (!p.hasArray(entry))
                        continue;
                    con->exec("delete from " + detail + " where " + p.array(entry).value(0));
                    deleted = true;
                }
                // The keys of this table's new rows come in one block, in row order.
                int writtenInserts = 0;
                for (int x = 0; x < inserts; ++x)
                    writtenInserts += p.hasArray("insertdata" + QString::number(i + x)) ? 1 : 0;
                int detailKey = 0;
                if (writtenInserts > 0) {
                    detailKey = NextTableKeys(detail, writtenInserts, *con);
                    if (detailKey <= 0)
                        throw DbError(0, "no key could be allocated for " + detail);
                }
                for (int x = 0; x < inserts; ++x, ++i) {
                    const QString entry = "insertdata" + QString::number(i);
                    if (!p.hasArray(entry))
                        continue;
                    const QStringList e = p.array(entry);
                    const QString lead = e.value(0).isEmpty() ? QString() : e.value(0) + ",";
                    const QString leadValues = e.value(1).isEmpty() ? QString() : e.value(1) + ",";
                    con->exec("insert into " + detail + "(" + lead + keyColumn + "," + e.value(4) + ")values("
                              + leadValues + QString::number(key) + "," + QString::number(detailKey++) + ")");
                    inserted = true;
                }
                for (int x = 0; x < edits; ++x, ++j) {
                    const QString entry = "editdata" + QString::number(j);
                    if (!p.hasArray(entry))
                        continue;
                    const QStringList e = p.array(entry);
                    if (e.value(0).isEmpty())
                        continue; // nothing to write on this row
                    con->exec("update " + detail + " set " + e.value(0) + " where " + e.value(3));
                    edited = true;
                }
            }

            if (modalFlag == 1) {
                if (updateFlag == 1) {
                    logText = QStringLiteral("【新增】单据、");
                } else {
                    if (deleted)
                        logText += QStringLiteral("【删除】明细、");
                    if (inserted)
                        logText += QStringLiteral("【新增】明细、");
                    if (edited)
                        logText += billFlag == 100 ? QStringLiteral("【修改】系统设置、编号设置、")
                                                   : QStringLiteral("【修改】明细、");
                }
                if (!logText.isEmpty()) {
                    logText.chop(1);
                    WriteDocumentLog(*con, actor.name, logText, code, key, billFlag);
                }
            }
            return Outcome::ok();
        });
    } catch (const std::exception& e) {
        // A unique index refused the code: another writer stored it first.
        if (IsUniqueViolation(e))
            return {Outcome::refused(modalFlag == 1   ? CodeTakenText(code)
                                     : billFlag == 201 ? QStringLiteral("员工编号重复！")
                                                       : QStringLiteral("保存失败！")),
                    0, code};
        db.errorLog().write(0, -1, 0, QStringLiteral("B_10000"), QString::fromUtf8(e.what()));
        QString shown = QStringLiteral("保存失败！");
        if (const QString fault = StorageFaultText(e); !fault.isEmpty())
            shown += QLatin1Char('\n') + fault;
        return {Outcome::failed(shown), 0, code};
    }
    if (!answer.isOk())
        return {answer, 0, code};
    return {Outcome::ok(notice), key, code};
}
