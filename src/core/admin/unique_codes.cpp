/*
 * Makes the unique indexes listed in kUniqueCodes where a data database lacks them. For each
 * missing index the duplicates in its column are first renamed and logged, then the index is
 * created, all in one transaction on one connection. The index's own presence is the only record
 * that this was done, so a later start finds nothing to do. The report carries the outcome and the
 * number of renamed records, which RenamedCodesNotice words for the operator.
 */
#include "core/admin/unique_codes.h"

#include "core/db/catalogue.h"
#include "core/db/database.h"
#include "core/documents/document_log.h"

#include <QDateTime>

namespace {

// The names are joined into SQL text unquoted, so they must be plain identifiers. An entry added
// to the table below takes effect in existing databases at the next call, because its index is
// missing there.
struct UniqueCode {
    const char* index;
    const char* table;
    const char* keyColumn;
    const char* codeColumn;
    int logFlag; // the kind of record in the operation log
};

// Receipts and staff log under the kinds their saves use (0, 201); goods,
// customers and departments have no saves that log, so kinds of their own.
constexpr UniqueCode kUniqueCodes[] = {
    {"ux_sale_billcode", "ss_sale", "saleid", "billcode", 0},
    {"ux_goods_tablecode", "aa_goods", "goodsid", "tablecode", 301},
    {"ux_company_tablecode", "aa_company", "companyid", "tablecode", 302},
    {"ux_staff_tablecode", "aa_staff", "staffid", "tablecode", 201},
    {"ux_department_name", "aa_department", "departmentid", "name", 303},
};

QString Name(const char* text) { return QString::fromLatin1(text); }

// Equal as SQLite's NOCASE compares: ASCII letters without case, all else exactly.
bool SameUnderNocase(const QString& a, const QString& b)
{
    // Folding ASCII letters keeps the length, so texts of different length cannot be equal.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        // "Ab1" equals "aB1", but "É" and "é" differ. A wider folding such as toLower would join
        // neighbouring groups that the database keeps apart, and a record entitled to its code
        // would be renamed.
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

bool HasIndex(DbConnection& con, const UniqueCode& code)
{
    return IndexExists(con, Name(code.index));
}

bool CodeStored(DbConnection& con, const UniqueCode& code, const QString& value)
{
    // The comparison follows the column's collation, so a code differing only in what the
    // collation ignores counts as taken, just as it would for the index.
    RowSet rows;
    con.query("select top 1 1 from " + Name(code.table) + " where " + Name(code.codeColumn) + "=?", {value}, rows);
    return rows.rowCount() > 0;
}

// Renames the later duplicates of one code column; returns how many.
int RenameDuplicates(DbConnection& con, const UniqueCode& code, const QString& operatorName)
{
    // Rows come sorted by code and then key, so each group of equal codes is consecutive and
    // begins with its lowest key. With keys 3, 8 and 9 all holding A01, key 3 keeps it, 8 becomes
    // A01-重复1 and 9 becomes A01-重复2.
    const QString table = Name(code.table), key = Name(code.keyColumn), column = Name(code.codeColumn);
    // Grouping uses the column's collation, the same the index will compare with.
    const RowSet rows = con.query("select " + key + "," + column + " from " + table + " where " + column + "<>'' and "
                                  + column + " in (select " + column + " from " + table + " where " + column
                                  + "<>'' group by " + column + " having count(*)>1) order by " + column + "," + key);
    int renamed = 0;
    QString group;
    bool firstOfGroup = true;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString value = rows.text(r, column);
        if (r == 0 || !SameUnderNocase(value, group)) {
            group = value;
            firstOfGroup = true;
        }
        if (firstOfGroup) {
            firstOfGroup = false; // the oldest record keeps its code
            continue;
        }
        QString renamedTo;
        // Looks in the table for every candidate, which covers codes that already end in "-重复1"
        // and those given out earlier in this loop, since each rename is written before the next
        // search.
        for (int n = 1;; ++n) {
            renamedTo = value + QStringLiteral("-重复") + QString::number(n);
            if (!CodeStored(con, code, renamedTo))
                break;
        }
        const qint64 id = rows.value(r, key).toLongLong();
        RowSet ignored;
        con.query("update " + table + " set " + column + "=? where " + key + "=?", {renamedTo, id}, ignored);
        // Logged over the same connection, so the log line belongs to the same transaction as the
        // rename it describes.
        WriteDocumentLog(con, operatorName,
                         QStringLiteral("【改号】编号重复，原编号“%1”改为“%2”").arg(value, renamedTo), renamedTo, id,
                         code.logFlag);
        ++renamed;
    }
    return renamed;
}

} // namespace

UniqueCodesReport EnsureUniqueCodes(const Database& db, const QString& operatorName)
{
    UniqueCodesReport report;
    try {
        PooledConnection con = db.data();
        // The test outside the transaction spares a start with all indexes present the write lock.
        const auto missing = [&] {
            for (const UniqueCode& code : kUniqueCodes)
                if (!HasIndex(*con, code))
                    return true;
            return false;
        };
        if (!missing()) {
            report.outcome = Outcome::nothingToDo();
            return report;
        }
        // One writer repairs; another that waited finds the indexes made.
        con->inTransactionDo([&] {
            for (const UniqueCode& code : kUniqueCodes) {
                if (HasIndex(*con, code))
                    continue;
                // Renaming has to come first: CREATE UNIQUE INDEX fails while duplicates remain.
                report.renamed += RenameDuplicates(*con, code, operatorName);
                // The condition matches the one in RenameDuplicates: any number of records may
                // have an empty code, and NULL is left out as well.
                con->execScript("CREATE UNIQUE INDEX " + Name(code.index) + " ON " + Name(code.table) + "("
                                + Name(code.codeColumn) + ") WHERE " + Name(code.codeColumn) + "<>''");
            }
        });
        report.outcome = Outcome::ok(RenamedCodesNotice(report.renamed));
    } catch (const std::exception& e) {
        // The renames are undone with the transaction, so the count gathered before the failure
        // must not be reported.
        report.renamed = 0;
        db.errorLog().write(0, -1, 0, QStringLiteral("U_10003"), QString::fromUtf8(e.what()));
        report.outcome = Outcome::failed(QStringLiteral("编号唯一性检查失败：") + QString::fromUtf8(e.what()));
    }
    return report;
}

QString RenamedCodesNotice(int renamed)
{
    // Without renames the text is empty, and the ok outcome of EnsureUniqueCodes then has nothing
    // to tell the operator.
    if (renamed <= 0)
        return {};
    return QStringLiteral("数据中有 %1 条记录的编号与其他记录重复，已在原编号后加“-重复1”等改为唯一编号，"
                          "每条改动都记入了系统日志。")
        .arg(renamed);
}
