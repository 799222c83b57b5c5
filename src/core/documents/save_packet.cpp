#include "core/documents/save_packet.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/record_writes.h"
#include "core/documents/document_log.h"
#include "core/documents/numbering.h"

#include <QDateTime>
#include <algorithm>
#include <functional>

namespace {

// A number as it is bound: doubles stay doubles, flags become 1 or 0, and a
// text stays the text (the column's type turns a numeric text into a number).
QVariant NumberValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::Bool:
        return qlonglong(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return v.toString();
    }
}

// A date-time value as stored text: the date alone when it has no time of day.
QString DateText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A QDateTime keeps its time even at midnight, as in 2024-03-15 00:00:00.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Other values go through their text. A complete date and time is kept; anything else is cut
    // to ten characters, so "2024-03-15 08:30", which has no seconds, becomes "2024-03-15".
    const QString s = v.toString().trimmed();
    const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid())
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return s.left(10);
}

// Holds only for detail tables keyed by saledetailid. There a 0 in one of these columns is written
// as null; in other tables the 0 is stored as it is.
bool IsNullableForeignKey(const QString& keyColumn, const QString& column)
{
    static const QStringList names{"goodsmodalid", "pareaid", "unitid", "storeid",
                                   "packingtypeid", "deliverytypeid", "c_opid"};
    return keyColumn.compare(QLatin1String("saledetailid"), Qt::CaseInsensitive) == 0
        && names.contains(column, Qt::CaseInsensitive);
}

// The columns one row writes, by the encoding rules.
SaveFields RowFields(const RowSet& rows, int row, const QString& keyColumn, bool stored)
{
    SaveFields fields;
    const auto& cols = rows.columns();
    for (int c = 1; c < cols.size(); ++c) {
        const RowSetColumn& col = cols[c];
        if (col.name.contains(QLatin1String("by_"), Qt::CaseInsensitive))
            continue;
        const QVariant value = rows.value(row, c);
        std::optional<QVariant> bound = DetailFieldValue(col, value, IsNullableForeignKey(keyColumn, col.name));
        // A field cleared on a stored row is written as null, so the clearing is saved.
        if (!bound && stored && value.isNull() && !rows.storedValue(row, col.name).isNull())
            bound = QVariant();
        if (bound)
            fields.push_back({col.name, *bound});
    }
    return fields;
}

// Shared by the check before the insert and by the handler of a unique index, so the user reads
// the same message either way.
QString CodeTakenText(const QString& code)
{
    return QStringLiteral("单据编号 %1 已被使用，请换一个编号！").arg(code);
}

// "insert into T(a,b,c)values(?,?,?)" for the fields and then the given columns.
QString InsertStatement(const QString& table, const SaveFields& fields, const QStringList& more, QVariantList& values)
{
    QString columns, marks;
    for (const SaveField& f : fields) {
        columns += f.column + u',';
        marks += QLatin1String("?,");
        values << f.value;
    }
    for (const QString& column : more) {
        columns += column + u',';
        marks += QLatin1String("?,");
    }
    columns.chop(1);
    marks.chop(1);
    return "insert into " + table + "(" + columns + ")values(" + marks + ")";
}

// SQLite 3.15 binds at most 999 values in one statement.
constexpr qsizetype kMostBoundValues = 999;

bool SameColumns(const SaveFields& a, const SaveFields& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].column != b[i].column)
            return false;
    return true;
}

// How many rows from first on one insert takes: those of the first row's
// columns, as many as the engine binds values for (two more columns each).
qsizetype RowsOfOneInsert(const QVector<SaveFields>& rows, qsizetype first)
{
    const qsizetype perRow = rows[first].size() + 2;
    const qsizetype most = std::max<qsizetype>(1, kMostBoundValues / perRow);
    qsizetype count = 1;
    while (first + count < rows.size() && count < most && SameColumns(rows[first], rows[first + count]))
        ++count;
    return count;
}

// "insert into T(a,b,c,K1,K2)values(?,?,?,?,?),(...)" for rows of the same
// fields; more(values) appends each row's values of the given columns.
QString InsertStatement(const QString& table, const QVector<SaveFields>& rows, const QStringList& more,
                        const std::function<void(QVariantList&)>& moreValues, QVariantList& values)
{
    QVariantList first;
    QString sql = InsertStatement(table, rows.first(), more, first);
    const QString marks = sql.mid(sql.lastIndexOf(QLatin1String("values(")) + 6);
    values << first;
    moreValues(values);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        sql += u',' + marks;
        for (const SaveField& f : rows[r])
            values << f.value;
        moreValues(values);
    }
    return sql;
}

// "update T set a=?,b=? where K=?" with the values in order.
QString UpdateStatement(const QString& table, const SaveFields& fields, const QString& keyColumn, qint64 key,
                        QVariantList& values)
{
    QString assignments;
    for (const SaveField& f : fields) {
        assignments += f.column + QLatin1String("=?,");
        values << f.value;
    }
    assignments.chop(1);
    values << key;
    return "update " + table + " set " + assignments + " where " + keyColumn + "=?";
}

} // namespace

std::optional<QVariant> DetailFieldValue(const RowSetColumn& column, const QVariant& value, bool isForeignKey)
{
    if (column.type == ColumnType::Blob || value.typeId() == QMetaType::QByteArray)
        return std::nullopt;
    if (column.type == ColumnType::DateTime)
        return value.isNull() ? QVariant() : QVariant(DateText(value));
    if (value.isNull())
        return std::nullopt;
    if (isForeignKey)
        return value.toLongLong() == 0 ? QVariant() : NumberValue(value);
    switch (column.type) {
    case ColumnType::Text:
        return value.toString();
    case ColumnType::Integer:
    case ColumnType::Float:
        return NumberValue(value);
    default:
        break;
    }
    // Columns of expressions carry no declared type: the value decides.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return DateText(value);
    return NumberValue(value);
}

void AddDetailChanges(const RowSet& rows, SavePacket& packet, const QString& table, const QString& keyColumn)
{
    SaveDetailChanges changes;
    changes.table = table;
    changes.keyColumn = keyColumn;
    const int keyIndex = rows.columnIndex(keyColumn);
    for (const QVector<QVariant>& removed : rows.removedRows())
        changes.deletes.push_back(removed.value(keyIndex).toLongLong());
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.rowState(r) == RowState::Inserted)
            changes.inserts.push_back(RowFields(rows, r, keyColumn, false));
        else if (rows.rowState(r) == RowState::Modified)
            changes.edits.push_back({rows.storedValue(r, keyColumn).toLongLong(), RowFields(rows, r, keyColumn, true)});
    }
    packet.details.push_back(std::move(changes));
}

SaveResult ExecuteSavePacket(const Database& db, const SavePacket& p, const ActingOperator& actor)
{
    const bool document = p.kind == SavePacket::Kind::Document;
    const QString codeColumn = document ? QStringLiteral("billcode") : QStringLiteral("tablecode");
    qint64 key = p.key;
    QString code = p.code;
    QString notice;
    Outcome answer;
    const Outcome duplicateRefused =
        Outcome::refused(p.logFlag == 201 ? QStringLiteral("员工编号重复！") : QStringLiteral("保存失败！"));

    try {
        PooledConnection con = db.data();
        answer = con->inTransactionUnlessRefused([&]() -> Outcome {
            QString logText;
            // A code taken by another record of master data refuses the save.
            auto duplicate = [&] {
                if (document || !p.checkDuplicateCode)
                    return false;
                RowSet found;
                con->query("select top 1 1 from " + p.table + " where " + codeColumn + "=?", {p.code}, found);
                return found.rowCount() > 0;
            };
            // A document changed on the screen may have been deleted meanwhile:
            // its lines must not be written without it.
            const Outcome masterMissing = Outcome::refused(kSaveTargetMissing);
            const auto masterStored = [&] {
                RowSet found;
                con->query("select top 1 1 from " + p.table + " where " + p.keyColumn + "=?", {key}, found);
                return found.rowCount() > 0;
            };
            // Another writer may have changed the document since the screen
            // loaded it: the check and the writes hold the write lock together.
            if (p.basis && p.write != SavePacket::MasterWrite::Insert && key > 0) {
                switch (CheckSaveBasis(*con, p.table, p.keyColumn, key, *p.basis)) {
                case BasisCheck::Missing:
                    return masterMissing;
                case BasisCheck::Changed:
                    return Outcome::refused(kChangedMeanwhileText);
                case BasisCheck::Same:
                    break;
                }
            }
            if (p.write == SavePacket::MasterWrite::None && !p.details.isEmpty() && key > 0 && !masterStored())
                return masterMissing;

            if (p.write == SavePacket::MasterWrite::Insert) {
                if (duplicate())
                    return duplicateRefused;
                // The number is decided here, inside the write transaction:
                // another writer may have stored the proposed one meanwhile.
                if (code.isEmpty()) {
                    code = NextFreeBillCode(p.numberingRule, *con, actor.department);
                } else if (document && p.numberingRule > 0 && BillCodeTaken(p.numberingRule, *con, code)) {
                    if (!p.codeProposed)
                        return Outcome::refused(CodeTakenText(code));
                    const QString taken = code;
                    code = NextFreeBillCode(p.numberingRule, *con, actor.department);
                    if (code.isEmpty())
                        return Outcome::refused(CodeTakenText(taken));
                    notice = QStringLiteral("单据编号 %1 已被使用，本单已保存为 %2。").arg(taken, code);
                }
                key = NextTableKey(p.table, *con);
                if (key <= 0)
                    throw DbError(0, "no key could be allocated for " + p.table);
                QVariantList values;
                const QString sql = InsertStatement(p.table, p.fields, {codeColumn, p.keyColumn}, values);
                con->exec(sql, values << code << key);
            } else if (p.write == SavePacket::MasterWrite::Update) {
                if (duplicate())
                    return duplicateRefused;
                QVariantList values;
                if (p.fields.isEmpty() ? !masterStored()
                                       : con->exec(UpdateStatement(p.table, p.fields, p.keyColumn, key, values), values)
                            == 0)
                    return masterMissing;
                if (document)
                    logText = p.logFlag == 100 ? QStringLiteral("【修改】系统设置、") : QStringLiteral("【修改】主单据、");
            }

            bool deleted = false, inserted = false, edited = false;
            for (const SaveDetailChanges& detail : p.details) {
                for (const qint64 gone : detail.deletes) {
                    con->exec("delete from " + detail.table + " where " + detail.keyColumn + "=?", {gone});
                    deleted = true;
                }
                // The keys of this table's new rows come in one block, in row order.
                qint64 detailKey = 0;
                if (!detail.inserts.isEmpty()) {
                    detailKey = NextTableKeys(detail.table, int(detail.inserts.size()), *con);
                    if (detailKey <= 0)
                        throw DbError(0, "no key could be allocated for " + detail.table);
                }
                // Rows of the same columns go in one statement: the text index's
                // triggers then keep one statement journal for them, not one per row.
                for (qsizetype first = 0; first < detail.inserts.size();) {
                    const qsizetype count = RowsOfOneInsert(detail.inserts, first);
                    QVariantList values;
                    const QString sql =
                        InsertStatement(detail.table, detail.inserts.mid(first, count), {p.keyColumn, detail.keyColumn},
                                        [&](QVariantList& row) { row << key << detailKey++; }, values);
                    con->exec(sql, values);
                    first += count;
                    inserted = true;
                }
                for (const SaveRowEdit& row : detail.edits) {
                    if (row.fields.isEmpty())
                        continue; // nothing to write on this row
                    QVariantList values;
                    con->exec(UpdateStatement(detail.table, row.fields, detail.keyColumn, row.key, values), values);
                    edited = true;
                }
            }

            if (document) {
                if (p.write == SavePacket::MasterWrite::Insert) {
                    logText = QStringLiteral("【新增】单据、");
                } else {
                    if (deleted)
                        logText += QStringLiteral("【删除】明细、");
                    if (inserted)
                        logText += QStringLiteral("【新增】明细、");
                    if (edited)
                        logText += p.logFlag == 100 ? QStringLiteral("【修改】系统设置、编号设置、")
                                                    : QStringLiteral("【修改】明细、");
                }
                if (!logText.isEmpty()) {
                    logText.chop(1);
                    WriteDocumentLog(*con, actor.name, logText, code, key, p.logFlag);
                }
            }
            return Outcome::ok();
        });
    } catch (const std::exception& e) {
        // A unique index refused the code: another writer stored it first.
        if (IsUniqueViolation(e))
            return {document ? Outcome::refused(CodeTakenText(code)) : duplicateRefused, 0, code};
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
