#include "core/documents/numbering.h"

#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/db/record_writes.h"
#include "core/db/sql_names.h"

#include <algorithm>
#include <optional>

namespace {

bool Flag(const RowSet& rs, const char* column)
{
    return rs.value(0, QLatin1String(column)).toInt() != 0;
}

} // namespace

namespace {

// What a rule says about its next code: the prefix, the greatest running
// number stored so far, the width, and where its codes are kept.
struct RuleState {
    QString prefix;
    qint64 value = 0;
    int width = 0;
    QString table;
    QString column;
    QString typeCondition;
};

// The code column of a numbered table: master data have tablecode, documents billcode.
QString CodeColumnOf(const QString& table)
{
    return table.left(3) == u"aa_" ? QStringLiteral("tablecode") : QStringLiteral("billcode");
}

// The running number of a tail: its trailing digits; nullopt when it ends in
// anything else.
std::optional<qint64> TrailingNumber(const QString& tail)
{
    const int end = int(tail.size());
    int start = end;
    while (start > 0 && tail[start - 1] >= u'0' && tail[start - 1] <= u'9')
        --start;
    if (start == end)
        return std::nullopt;
    bool ok = false;
    const qint64 value = tail.mid(start).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The greatest running number of codes that outgrew the width (CP100000 after
// CP99999 with width 5): codes longer than prefix and width whose part after
// the prefix's length is all digits. 0 when there are none.
qint64 GreatestBeyondWidth(DbConnection& con, const RuleState& rule)
{
    const QString p = QString::number(rule.prefix.size());
    const QString tail = "Right(" + rule.column + ",Len(" + rule.column + ")-" + p + ")";
    RowSet rows;
    con.query("select top 1 " + tail + " as tail from " + rule.table + " where" + rule.typeCondition + " and Len("
                  + rule.column + ")>? and " + AllDigitsCondition(con, tail) + " order by Len(" + rule.column
                  + ") desc," + tail + " desc",
              {rule.prefix.size() + rule.width}, rows);
    return rows.rowCount() > 0 ? TrailingNumber(rows.value(0, 0).toString()).value_or(0) : 0;
}

// Reads the rule and the greatest running number stored under it; nullopt
// when the rule is missing or its greatest code does not end in a digit.
std::optional<RuleState> ReadRule(int ruleId, DbConnection& con, const QString& operatorDepartment, const QDate& today)
{
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));

    const RowSet rule = con.query("select * from xt_billconfig where billconfigid=" + QString::number(ruleId));
    if (rule.rowCount() == 0)
        return std::nullopt;
    const QString mark = rule.text(0, QStringLiteral("billmark"));
    const QString codeType = rule.text(0, QStringLiteral("codetype"));
    const QString sep = rule.text(0, QStringLiteral("separator"));
    const QString startNo = rule.text(0, QStringLiteral("startno"));
    const bool dateSeparator = Flag(rule, "dateseparator");
    const bool perPrefix = Flag(rule, "notype");
    const bool departmentLimit = Flag(rule, "departmentlimit");

    RuleState state;
    state.table = rule.text(0, QStringLiteral("tablename"));
    state.width = int(startNo.size());
    state.typeCondition = QStringLiteral(" 1=1");
    if (ruleId == 4)
        state.typeCondition = QStringLiteral(" billtype=0");
    else if (ruleId == 5)
        state.typeCondition = QStringLiteral(" billtype=1");
    state.column = CodeColumnOf(state.table);
    if (!IsSqlIdentifier(state.table))
        return std::nullopt;
    const QString& table = state.table;
    const QString& col = state.column;
    const QString& typeCondition = state.typeCondition;
    const int width = state.width;
    const QString ds = dateSeparator ? sep : QString();

    QString prefix;
    if (codeType == u"年")
        prefix = mark + sep + yyyy + sep;
    else if (codeType == u"年月")
        prefix = mark + sep + yyyy + ds + mm + sep;
    else if (codeType == u"月年")
        prefix = mark + sep + mm + ds + yyyy + sep;
    else if (codeType == u"年月日")
        prefix = mark + sep + yyyy + ds + mm + ds + dd + sep;
    else if (codeType == u"月日年")
        prefix = mark + sep + mm + ds + dd + ds + yyyy + sep;
    else
        prefix = mark + sep;

    const QString& dept = operatorDepartment;
    if (departmentLimit && !dept.isEmpty()) {
        const QString deptMark = con.scalar("select billmark from aa_department where useflag=0 and name='"
                                            + SqlQuote(dept) + "'").toString();
        prefix = deptMark + ds + prefix;
    }
    state.prefix = prefix;

    QString greatest;
    qint64 beyondWidth = 0;
    if (perPrefix && !prefix.isEmpty()) {
        // The greatest running number after the prefix: a longer one is the
        // greater (10000 follows 9999), so the count goes on past its width.
        // The codes that begin with the prefix are a range of the code's index
        // (only that day's or month's codes are read); the greatest code that
        // contains the prefix anywhere is found from the index's top end, as
        // before. The greater running number of the two wins.
        const QString suffix = "Right(" + col + ",Len(" + col + ")-" + QString::number(prefix.size()) + ")";
        const QString from = SqlQuote(prefix);
        const QString to = SqlQuote(prefix + QString::fromUcs4(U"\U0010FFFF"));
        const QString starting =
            con.scalar("select top 1 " + suffix + " as maxbillcode from " + table + " where " + col + ">='" + from
                       + "' and " + col + "<'" + to + "' and " + typeCondition + " order by Len(" + suffix
                       + ") desc," + suffix + " desc")
                .toString();
        const QString containing = con.scalar("select max(" + col + ") as maxbillcode from " + table + " where "
                                              + col + " like '%" + from + "%' and " + typeCondition)
                                       .toString()
                                       .mid(prefix.size());
        const bool longer = containing.size() > starting.size();
        greatest = longer || (containing.size() == starting.size() && containing > starting) ? containing : starting;
    } else {
        // The greatest of the codes' last `width` characters (of the whole code
        // when there is no prefix), as text; codes that outgrew the width are
        // counted by their whole running number, so CP100000 is followed by
        // CP100001, not by CP100000 again.
        const QString greatestText = prefix.isEmpty() ? "max(" + col + ")"
                                                      : "max(Right(" + col + "," + QString::number(width) + "))";
        const RowSet found = con.query("select " + greatestText + " as maxbillcode,max(Len(" + col
                                       + ")) as maxlen from " + table + " where " + typeCondition);
        greatest = found.text(0, QStringLiteral("maxbillcode"));
        if (found.value(0, QStringLiteral("maxlen")).toLongLong() > prefix.size() + width)
            beyondWidth = GreatestBeyondWidth(con, state);
    }
    if (greatest.size() < width)
        greatest = QString(width - greatest.size(), u'0') + greatest;

    // The trailing digits are the running number: all of them after a
    // prefix of its own, else those of the last `width` characters.
    const QString tail = perPrefix && !prefix.isEmpty() ? greatest : greatest.right(width);
    const std::optional<qint64> value = TrailingNumber(tail);
    if (!value)
        return std::nullopt;
    state.value = std::max(*value, beyondWidth);
    return state;
}

// The code of running number `number` under the rule.
QString ComposeCode(const RuleState& rule, qint64 number)
{
    QString digits = QString::number(number);
    const int padTo = std::min(rule.width, 15);
    if (digits.size() < padTo)
        digits = QString(padTo - digits.size(), u'0') + digits;
    return rule.prefix + digits;
}

bool CodeTaken(DbConnection& con, const RuleState& rule, const QString& code)
{
    RowSet rows;
    con.query("select top 1 1 from " + rule.table + " where " + rule.column + "=?", {code}, rows);
    return rows.rowCount() > 0;
}

} // namespace

QString NextBillCode(int ruleId, DbConnection& con, const QString& operatorDepartment, const QDate& today)
{
    try {
        const std::optional<RuleState> rule = ReadRule(ruleId, con, operatorDepartment, today);
        if (!rule)
            return {};
        return ComposeCode(*rule, rule->value >= 1 ? rule->value + 1 : 1);
    } catch (const std::exception&) {
        return {};
    }
}

QString NextFreeBillCode(int ruleId, DbConnection& con, const QString& operatorDepartment, const QDate& today)
{
    try {
        const std::optional<RuleState> rule = ReadRule(ruleId, con, operatorDepartment, today);
        if (!rule)
            return {};
        // The next number may be taken when its code is stored outside the
        // rule's count (a receipt of the other kind under the same mark, a
        // code typed by hand with another prefix length): step on.
        qint64 number = rule->value >= 1 ? rule->value + 1 : 1;
        for (int step = 0; step < kFreeCodeSteps; ++step, ++number) {
            const QString code = ComposeCode(*rule, number);
            if (!CodeTaken(con, *rule, code))
                return code;
        }
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

bool BillCodeTaken(int ruleId, DbConnection& con, const QString& code)
{
    const RowSet rule = con.query("select tablename from xt_billconfig where billconfigid=" + QString::number(ruleId));
    if (rule.rowCount() == 0)
        return false;
    RuleState state;
    state.table = rule.value(0, 0).toString();
    if (!IsSqlIdentifier(state.table))
        return false;
    state.column = CodeColumnOf(state.table);
    return CodeTaken(con, state, code);
}

QString ProposeBillCode(const Database& db, int ruleId, const QString& operatorDepartment)
{
    try {
        PooledConnection con = db.data();
        return NextBillCode(ruleId, *con, operatorDepartment);
    } catch (const std::exception&) {
        return {};
    }
}
