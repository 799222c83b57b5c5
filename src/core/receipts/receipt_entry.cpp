#include "core/receipts/receipt_entry.h"

#include "core/db/record_writes.h"
#include "core/receipts/amount_settings.h"
#include "core/receipts/amounts.h"
#include "core/state/app_state.h"

#include <exception>

namespace {

QString Quoted(const QString& text)
{
    return "'" + SqlQuote(text) + "'";
}

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The header texts with their columns, in statement order.
QVector<QPair<QString, QString>> HeaderTexts(const ReceiptHeader& h)
{
    return {{"kh_name", h.khName},         {"linkman", h.linkman},   {"phone", h.phone},
            {"adr", h.adr},                {"zg_name", h.zgName},    {"kj_name", h.kjName},
            {"skr_name", h.skrName},       {"ywy_name", h.ywyName},  {"department_name", h.department},
            {"skfs_name", h.skfsName},     {"m_remark", h.remark}};
}

} // namespace

ReceiptHeader ReceiptHeader::FromRow(const RowSet& rows, int row)
{
    ReceiptHeader h;
    if (row < 0 || row >= rows.rowCount())
        return h;
    auto text = [&](const char* column) { return rows.text(row, QString::fromLatin1(column)); };
    h.billdate = QDate::fromString(text("billdate").left(10), QStringLiteral("yyyy-MM-dd"));
    h.billcode = text("billcode");
    h.opName = text("op_name");
    h.khName = text("kh_name");
    h.linkman = text("linkman");
    h.phone = text("phone");
    h.adr = text("adr");
    h.zgName = text("zg_name");
    h.kjName = text("kj_name");
    h.skrName = text("skr_name");
    h.ywyName = text("ywy_name");
    h.department = text("department_name");
    h.skfsName = text("skfs_name");
    h.remark = text("m_remark");
    return h;
}

void PostReceiptLine(RowSet& lines, int row)
{
    const double amt = AmountText(lines.number(row, QStringLiteral("qty")) * lines.number(row, QStringLiteral("price")))
                           .toDouble();
    lines.setValue(row, QStringLiteral("amt"), amt);
    for (int p = 0; p < int(kDigitBoxColumns.size()); ++p)
        if (lines.hasColumn(QString::fromLatin1(kDigitBoxColumns[p])))
            lines.setValue(row, QString::fromLatin1(kDigitBoxColumns[p]), DigitBox(p, amt));
}

ReceiptTotals SumReceiptLines(const RowSet& lines)
{
    ReceiptTotals t;
    for (int r = 0; r < lines.rowCount(); ++r) {
        t.qty += lines.number(r, QStringLiteral("qty"));
        t.amt += lines.number(r, QStringLiteral("amt"));
    }
    // Sums of stored amounts: keep them at the configured decimals.
    t.amt = AmountText(t.amt).toDouble();
    return t;
}

QString ReceiptNumberText(double value)
{
    return QString::number(value, 'g', 15);
}

ReceiptMasterLists NewReceiptLists(const ReceiptHeader& h, const ReceiptTotals& totals, const QString& operatorName)
{
    ReceiptMasterLists l;
    l.columns = QStringLiteral("billsource,billdate,op_name,billtype,");
    l.values = "0," + Quoted(DateText(h.billdate)) + "," + Quoted(operatorName) + ",0,";
    for (const auto& [column, text] : HeaderTexts(h)) {
        if (text.isEmpty())
            continue;
        l.columns += column + ",";
        l.values += Quoted(text) + ",";
    }
    l.columns += QStringLiteral("totalqty,totalamt,cnamt,");
    l.values += ReceiptNumberText(totals.qty) + "," + ReceiptNumberText(totals.amt) + ","
        + Quoted(CapitalAmount(totals.amt)) + ",";
    QStringList digits;
    for (int p = 0; p < int(kDigitBoxColumns.size()); ++p) {
        l.columns += QString::fromLatin1(kDigitBoxColumns[p]) + (p + 1 < int(kDigitBoxColumns.size()) ? "," : "");
        digits << Quoted(DigitBox(p, totals.amt));
    }
    l.values += digits.join(u',');
    return l;
}

QString ChangedReceiptAssignments(const ReceiptHeader& h, const ReceiptTotals& totals, const RowSet& stored)
{
    QString list;
    const auto storedText = [&](const QString& column) { return stored.text(0, column); };
    if (DateText(h.billdate) != storedText(QStringLiteral("billdate")).left(10))
        list += "billdate=" + Quoted(DateText(h.billdate)) + ",";
    if (h.billcode != storedText(QStringLiteral("billcode")))
        list += "billcode=" + Quoted(h.billcode) + ",";
    for (const auto& [column, text] : HeaderTexts(h))
        if (text != storedText(column))
            list += column + "=" + Quoted(text) + ",";
    if (totals.qty != stored.number(0, QStringLiteral("totalqty")))
        list += "totalqty=" + ReceiptNumberText(totals.qty) + ",";
    if (totals.amt != stored.number(0, QStringLiteral("totalamt"))) {
        list += "totalamt=" + ReceiptNumberText(totals.amt) + ",";
        list += "cnamt=" + Quoted(CapitalAmount(totals.amt)) + ",";
        for (int p = 0; p < int(kDigitBoxColumns.size()); ++p)
            list += QString::fromLatin1(kDigitBoxColumns[p]) + "=" + Quoted(DigitBox(p, totals.amt)) + ",";
    }
    list.chop(list.isEmpty() ? 0 : 1);
    return list;
}

QString SaveReceiptDocument(int& key, const ReceiptHeader& header, const RowSet& stored, const RowSet& lines,
                            const QString& operatorName)
{
    try {
        const ReceiptTotals totals = SumReceiptLines(lines);
        const bool isNew = key <= 0;
        SavePacket p;
        p.set("modalflag", "1");
        p.set("billflag", "0");
        if (isNew) {
            const ReceiptMasterLists lists = NewReceiptLists(header, totals, operatorName);
            p.set("updateflag", "1");
            p.set("m_fldname", lists.columns);
            p.set("m_content", lists.values);
        } else {
            const QString assignments = ChangedReceiptAssignments(header, totals, stored);
            if (assignments.isEmpty() && !lines.hasChanges())
                return QStringLiteral("no");
            p.set("updateflag", assignments.isEmpty() ? "0" : "2");
            p.set("m_content", assignments);
        }
        p.set("m_tbname", "ss_sale");
        p.set("m_pkname", "saleid");
        p.set("m_pkid", QString::number(isNew ? 0 : key));
        p.set("m_billcodde", header.billcode);
        p.set("m_billid", "4");
        p.set("d_tbcnt", "1");
        p.set("m_checkfld", QString());
        AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
        const SaveAnswer answer = ExecuteSavePacket(p);
        if (answer.msg.isEmpty() && isNew)
            key = answer.m_pkid.toInt();
        return answer.msg;
    } catch (const std::exception&) {
        return QStringLiteral("保存失败！");
    }
}

QString ReceiptCollectionText(const ReceiptHeader& h, const RowSet& lines)
{
    const QString dashes(50, u'-');
    const QString stars(50, u'*');
    const QString end = QStringLiteral("\r\n");
    const AppState& app = App();
    QString t;
    t += dashes + end + stars + end;
    t += QStringLiteral("【收款单位】:") + app.companyName + end;
    t += QStringLiteral("【收款人姓名】:") + h.skrName + end;
    t += QStringLiteral("【收款人电话】:") + app.phone + end;
    t += QStringLiteral("【收款人地址】:") + app.adr + end;
    t += stars + end;
    t += QStringLiteral("【付款单位】：") + h.khName + end;
    t += QStringLiteral("【付款人姓名】：") + h.linkman + end;
    t += QStringLiteral("【付款人电话】：") + h.phone + end;
    t += QStringLiteral("【付款人地址】：") + h.adr + end;
    t += stars + end + QStringLiteral("【收款明细】：") + end + "{" + end;
    double total = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const double amt = lines.number(r, QStringLiteral("amt"));
        total += amt;
        t += QStringLiteral("      #") + QString::number(r + 1) + QStringLiteral("、") + lines.text(r, "name") + " "
            + lines.text(r, "goodsmodal") + " X " + ReceiptNumberText(lines.number(r, "qty"))
            + lines.text(r, "unit_name") + " " + QStringLiteral("￥") + QString::number(amt, 'f', 2) + ";" + end;
    }
    t += "}" + end;
    t += stars + end + end;
    t += QStringLiteral("【收款金额】：￥") + QString::number(total, 'f', 2) + end + end;
    t += stars + end + end;
    t += QStringLiteral("【备注】：") + h.remark + end + end;
    t += stars + end + dashes;
    return t;
}
