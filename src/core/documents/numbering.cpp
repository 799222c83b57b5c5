#include "core/documents/numbering.h"

#include "core/db/connection_pool.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"

namespace {

bool Flag(const RowSet& rs, const char* column)
{
    return rs.value(0, QLatin1String(column)).toInt() != 0;
}

} // namespace

QString NextBillCode(int ruleId, DbConnection& con, const QString& operatorDepartment, const QDate& today)
{
    try {
        const QString yyyy = today.toString(QStringLiteral("yyyy"));
        const QString mm = today.toString(QStringLiteral("MM"));
        const QString dd = today.toString(QStringLiteral("dd"));

        const RowSet rule = con.query("select * from xt_billconfig where billconfigid=" + QString::number(ruleId));
        if (rule.rowCount() == 0)
            return {};
        const QString mark = rule.text(0, QStringLiteral("billmark"));
        const QString codeType = rule.text(0, QStringLiteral("codetype"));
        const QString sep = rule.text(0, QStringLiteral("separator"));
        const QString startNo = rule.text(0, QStringLiteral("startno"));
        const QString table = rule.text(0, QStringLiteral("tablename"));
        const bool dateSeparator = Flag(rule, "dateseparator");
        const bool perPrefix = Flag(rule, "notype");
        const bool departmentLimit = Flag(rule, "departmentlimit");
        const int width = int(startNo.size());

        QString typeCondition = QStringLiteral(" 1=1");
        if (ruleId == 4)
            typeCondition = QStringLiteral(" billtype=0");
        else if (ruleId == 5)
            typeCondition = QStringLiteral(" billtype=1");
        const QString col = table.left(3) == u"aa_" ? QStringLiteral("tablecode") : QStringLiteral("billcode");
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

        QString greatest;
        if (prefix.isEmpty()) {
            greatest = con.scalar("select max(" + col + ") as maxbillcode from " + table + " where " + typeCondition)
                           .toString();
        } else if (perPrefix) {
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
            greatest = longer || (containing.size() == starting.size() && containing > starting) ? containing
                                                                                                    : starting;
        } else {
            greatest = con.scalar("select max(Right(" + col + "," + QString::number(width) + ")) as maxbillcode from "
                                  + table + " where " + typeCondition)
                           .toString();
        }
        if (greatest.size() < width)
            greatest = QString(width - greatest.size(), u'0') + greatest;

        // The trailing digits are the running number: all of them after a
        // prefix of its own, else those of the last `width` characters.
        const QString tail = perPrefix && !prefix.isEmpty() ? greatest : greatest.right(width);
        int end = int(tail.size());
        int start = end;
        while (start > 0 && tail[start - 1] >= u'0' && tail[start - 1] <= u'9')
            --start;
        if (start == end)
            return {};
        bool ok = false;
        const qint64 value = tail.mid(start).toLongLong(&ok);
        if (!ok)
            return {};
        const qint64 next = value >= 1 ? value + 1 : 1;
        QString digits = QString::number(next);
        const int padTo = std::min(width, 15);
        if (digits.size() < padTo)
            digits = QString(padTo - digits.size(), u'0') + digits;
        return prefix + digits;
    } catch (const std::exception&) {
        return {};
    }
}

QString ProposeBillCode(int ruleId, const QString& operatorDepartment)
{
    try {
        PooledConnection con = App().database.data();
        return NextBillCode(ruleId, *con, operatorDepartment);
    } catch (const std::exception&) {
        return {};
    }
}
