/*
 * Computes a receipt's amounts, finds what changed and saves the receipt with its lines.
 * PostReceiptLine fills in a line's amount, SumReceiptLines totals the lines, and
 * SaveReceiptDocument packs header, totals and pending line changes into one SavePacket. A new
 * receipt sends the fields of NewReceiptFields, a stored one only those that ChangedReceiptFields
 * finds different from the loaded row. Lines must be posted before they are summed, because the
 * sum reads amt and does not multiply again. The rest builds the clipboard text and the notices of
 * the entry screen.
 */
#include "core/receipts/receipt_entry.h"

#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/common/amounts.h"
#include "core/state/app_state.h"

#include <array>
#include <cmath>
#include <exception>

namespace {

// Column names of the digit boxes by position: f1 (分) ... qy1 (仟亿 and further left).
constexpr std::array<const char*, 14> kDigitBoxColumns = {
    "f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};

// A total as it is stored: at fifteen significant digits, as it is shown.
double StoredNumber(double value)
{
    // Going through the text drops binary noise: 0.1 + 0.2 is held as 0.30000000000000004 and
    // stored as 0.3.
    return ReceiptNumberText(value).toDouble();
}

// Gives the same ten characters that ChangedReceiptFields cuts from the stored billdate. An
// invalid date gives an empty text.
QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The header texts with their columns, in statement order.
QVector<QPair<QString, QString>> HeaderTexts(const ReceiptHeader& h)
{
    // Both the insert and the update walk this list. A column added here must also be read in
    // FromRow, otherwise an unedited receipt would differ from its stored row and the text would
    // be overwritten with an empty one.
    return {{"kh_name", h.khName},         {"linkman", h.linkman},   {"phone", h.phone},
            {"adr", h.adr},                {"zg_name", h.zgName},    {"kj_name", h.kjName},
            {"skr_name", h.skrName},       {"ywy_name", h.ywyName},  {"department_name", h.department},
            {"skfs_name", h.skfsName},     {"m_remark", h.remark}};
}

} // namespace

// A row outside the set gives a default header. billcodeProposed stays false, since a number read
// from a stored row is not a proposal.
ReceiptHeader ReceiptHeader::FromRow(const RowSet& rows, int row)
{
    ReceiptHeader h;
    if (row < 0 || row >= rows.rowCount())
        return h;
    auto text = [&](const char* column) { return rows.text(row, QString::fromLatin1(column)); };
    // Cuts off a time part, so "2024-03-05 00:00:00" is read as 2024-03-05 instead of failing to
    // match the format.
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

// Rounds by formatting and parsing back: with two decimals, 3 × 1.333 = 3.999 becomes 4. The digit
// boxes are made from this rounded value, so they agree with the stored amt.
void PostReceiptLine(RowSet& lines, int row, const AmountFormat& format)
{
    const double amt = AmountText(lines.number(row, QStringLiteral("qty")) * lines.number(row, QStringLiteral("price")),
                                  format.decimals)
                           .toDouble();
    lines.setValue(row, QStringLiteral("amt"), amt);
    // Digit columns that the row set does not have are skipped, so a set loaded without them can
    // still be posted.
    for (int p = 0; p < int(kDigitBoxColumns.size()); ++p)
        if (lines.hasColumn(QString::fromLatin1(kDigitBoxColumns[p])))
            lines.setValue(row, QString::fromLatin1(kDigitBoxColumns[p]), DigitBox(p, amt, format.unit));
}

void AppendLineCopies(RowSet& lines, const RowSet& source, const AmountFormat& format)
{
    for (int r = 0; r < source.rowCount(); ++r) {
        const int row = lines.appendRow();
        // The two keys stay out so that the copy does not point at the source's receipt or line.
        // Their names are compared without regard to case.
        for (const RowSetColumn& column : source.columns())
            if (column.name.compare(QLatin1String("saleid"), Qt::CaseInsensitive) != 0
                && column.name.compare(QLatin1String("saledetailid"), Qt::CaseInsensitive) != 0)
                lines.setValue(row, column.name, source.value(r, column.name));
        // Has to follow the copying: it reads the new row's qty and price and replaces the copied
        // amt, which may have been rounded to other decimals.
        PostReceiptLine(lines, row, format);
    }
}

// An empty set totals zero. Only amt is rounded here; qty keeps its raw sum until StoredNumber
// trims it on writing.
ReceiptTotals SumReceiptLines(const RowSet& lines, const AmountFormat& format)
{
    ReceiptTotals t;
    for (int r = 0; r < lines.rowCount(); ++r) {
        t.qty += lines.number(r, QStringLiteral("qty"));
        t.amt += lines.number(r, QStringLiteral("amt"));
    }
    // Sums of stored amounts: keep them at the configured decimals.
    t.amt = AmountText(t.amt, format.decimals).toDouble();
    return t;
}

// Fifteen significant digits hide the noise of binary fractions, and the 'g' form drops trailing
// zeros.
QString ReceiptNumberText(double value)
{
    return QString::number(value, 'g', 15);
}

// Typed capitals count only for a receipt without lines. With lines they are ignored and the text
// is computed from the total.
QString ReceiptAmounts::capitalText() const
{
    return kind == ReceiptKind::WithoutLines && !capitals.isEmpty() ? capitals : CapitalAmount(totals.amt);
}

namespace {

// The fourteen digit boxes of an amount.
void AddDigitFields(SaveFields& fields, double amount, const QString& unit)
{
    // p picks both the column name and the digit, so the order of kDigitBoxColumns is the order of
    // the digits.
    for (int p = 0; p < int(kDigitBoxColumns.size()); ++p)
        fields.push_back({QString::fromLatin1(kDigitBoxColumns[p]), DigitBox(p, amount, unit)});
}

} // namespace

// The receipt's key and number are not among these fields; SaveReceiptDocument passes them in the
// packet's key and code. op_name comes from operatorName, not from the header's opName.
SaveFields NewReceiptFields(const ReceiptHeader& h, const ReceiptAmounts& amounts, const QString& operatorName)
{
    const bool withLines = amounts.kind == ReceiptKind::WithLines;
    SaveFields f{{QStringLiteral("billsource"), 0},
                 {QStringLiteral("billdate"), DateText(h.billdate)},
                 {QStringLiteral("op_name"), operatorName},
                 {QStringLiteral("billtype"), withLines ? 0 : 1}};
    // Empty texts are left out of the insert, so those columns are left to the database.
    for (const auto& [column, text] : HeaderTexts(h))
        if (!text.isEmpty())
            f.push_back({column, text});
    // A receipt without lines counts as one item, whatever totals.qty holds.
    f.push_back({QStringLiteral("totalqty"), withLines ? QVariant(StoredNumber(amounts.totals.qty)) : QVariant(1)});
    f.push_back({QStringLiteral("totalamt"), StoredNumber(amounts.totals.amt)});
    f.push_back({QStringLiteral("cnamt"), amounts.capitalText()});
    AddDigitFields(f, amounts.totals.amt, amounts.format.unit);
    return f;
}

// Compares against row 0 of stored. The source, type and operator columns are not looked at, so an
// edit leaves them as the insert wrote them.
SaveFields ChangedReceiptFields(const ReceiptHeader& h, const ReceiptAmounts& amounts, const RowSet& stored)
{
    SaveFields f;
    const auto storedText = [&](const QString& column) { return stored.text(0, column); };
    if (DateText(h.billdate) != storedText(QStringLiteral("billdate")).left(10))
        f.push_back({QStringLiteral("billdate"), DateText(h.billdate)});
    if (h.billcode != storedText(QStringLiteral("billcode")))
        f.push_back({QStringLiteral("billcode"), h.billcode});
    // Unlike in the insert, an empty text is written when the stored one was not empty; that is
    // how a cleared phone number reaches the database.
    for (const auto& [column, text] : HeaderTexts(h))
        if (text != storedText(column))
            f.push_back({column, text});
    const ReceiptTotals& totals = amounts.totals;
    // This is an exact comparison. The rounding in SumReceiptLines matters for it: an unrounded
    // 0.30000000000000004 against a stored 0.3 would count as a change.
    const bool amountChanged = totals.amt != stored.number(0, QStringLiteral("totalamt"));
    if (amounts.kind == ReceiptKind::WithLines) {
        if (totals.qty != stored.number(0, QStringLiteral("totalqty")))
            f.push_back({QStringLiteral("totalqty"), StoredNumber(totals.qty)});
        // Total, capitals and digit boxes are written together, so they cannot disagree about the
        // amount.
        if (amountChanged) {
            f.push_back({QStringLiteral("totalamt"), StoredNumber(totals.amt)});
            f.push_back({QStringLiteral("cnamt"), amounts.capitalText()});
            AddDigitFields(f, totals.amt, amounts.format.unit);
        }
    } else {
        if (amountChanged) {
            f.push_back({QStringLiteral("totalamt"), StoredNumber(totals.amt)});
            AddDigitFields(f, totals.amt, amounts.format.unit);
        }
        // Tested apart from the total, because the user may reword the capitals while the amount
        // stays the same. totalqty is not written for this kind and keeps the 1 from the insert.
        if (amounts.capitalText() != storedText(QStringLiteral("cnamt")))
            f.push_back({QStringLiteral("cnamt"), amounts.capitalText()});
    }
    return f;
}

// Goes through the lines in order, price before amount, and tests the total last; the first value
// out of range ends the search. Rows count from 0 but are reported from 1, so row 0 is named 第 1
// 行.
QString AmountRangeProblem(const RowSet& lines, double total)
{
    const auto outside = AmountOutOfRange;
    const auto problem = AmountOutOfRangeText;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const double price = lines.number(r, QStringLiteral("price"));
        const double amt = lines.number(r, QStringLiteral("amt"));
        const QString line = QStringLiteral("第 %1 行的").arg(r + 1);
        if (outside(price))
            return problem(line + QStringLiteral("单价"), price);
        if (outside(amt))
            return problem(line + QStringLiteral("金额"), amt);
    }
    if (outside(total))
        return problem(QStringLiteral("总金额"), total);
    return {};
}

// key is changed only after a new receipt was saved successfully. After a failure it is still 0 or
// below, so another attempt is an insert again.
Outcome SaveReceiptDocument(const Database& db, int& key, const ReceiptHeader& header, const ReceiptAmounts& amounts,
                            const RowSet& stored, const RowSet& lines, const ActingOperator& actor)
{
    try {
        const bool isNew = key <= 0;
        SavePacket p;
        p.kind = SavePacket::Kind::Document;
        p.logFlag = 0;
        if (isNew) {
            p.write = SavePacket::MasterWrite::Insert;
            p.fields = NewReceiptFields(header, amounts, actor.name);
        } else {
            p.fields = ChangedReceiptFields(header, amounts, stored);
            // The lines have to be asked too: edited lines under an unchanged header still need a
            // save, which then goes out with MasterWrite::None.
            if (p.fields.isEmpty() && !lines.hasChanges())
                return Outcome::nothingToDo();
            p.write = p.fields.isEmpty() ? SavePacket::MasterWrite::None : SavePacket::MasterWrite::Update;
        }
        p.table = QStringLiteral("ss_sale");
        p.keyColumn = QStringLiteral("saleid");
        p.key = isNew ? 0 : key;
        p.code = header.billcode;
        p.codeProposed = header.billcodeProposed;
        p.numberingRule = amounts.kind == ReceiptKind::WithLines ? 4 : 5;
        AddDetailChanges(lines, p, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"));
        // A receipt changed elsewhere since it was loaded is not overwritten;
        // a raised print count is no change of it (the save keeps the count).
        if (!isNew && stored.rowCount() > 0)
            p.basis = LoadedBasis(stored, lines, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"),
                                  {QStringLiteral("printqty")});
        const SaveResult saved = ExecuteSavePacket(db, p, actor);
        if (saved.outcome.isOk() && isNew)
            key = int(saved.key);
        return saved.outcome;
    } catch (const std::exception&) {
        // The caller gets only this general message; the text of the exception is not passed on.
        return Outcome::failed(QStringLiteral("保存失败！"));
    }
}

namespace {

// Windows line ends, shared by all parts of the clipboard text.
const QString kLineEnd = QStringLiteral("\r\n");

// D, S, the payee and payer lines and S.
QString CollectionHead(const Settings& company, const ReceiptHeader& h)
{
    // The head ends after the payer's address without a closing row of stars; both
    // ReceiptCollectionText functions add that row themselves before their own part.
    const QString stars(50, u'*');
    QString t = QString(50, u'-') + kLineEnd + stars + kLineEnd;
    t += QStringLiteral("【收款单位】:") + company.companyName + kLineEnd;
    t += QStringLiteral("【收款人姓名】:") + h.skrName + kLineEnd;
    t += QStringLiteral("【收款人电话】:") + company.phone + kLineEnd;
    t += QStringLiteral("【收款人地址】:") + company.adr + kLineEnd;
    t += stars + kLineEnd;
    t += QStringLiteral("【付款单位】：") + h.khName + kLineEnd;
    t += QStringLiteral("【付款人姓名】：") + h.linkman + kLineEnd;
    t += QStringLiteral("【付款人电话】：") + h.phone + kLineEnd;
    t += QStringLiteral("【付款人地址】：") + h.adr + kLineEnd;
    return t;
}

// The amount, the remark and the closing lines.
QString CollectionTail(const ReceiptHeader& h, double total)
{
    // The total is shown with two decimals whatever number of decimals is configured. No line end
    // follows the last row of dashes.
    const QString stars(50, u'*');
    QString t = stars + kLineEnd + kLineEnd;
    t += QStringLiteral("【收款金额】：￥") + QString::number(total, 'f', 2) + kLineEnd + kLineEnd;
    t += stars + kLineEnd + kLineEnd;
    t += QStringLiteral("【备注】：") + h.remark + kLineEnd + kLineEnd;
    t += stars + kLineEnd + QString(50, u'-');
    return t;
}

} // namespace

// Adds up the amt of the lines itself, so the total shown belongs to exactly the lines listed, not
// to a total stored with the receipt.
QString ReceiptCollectionText(const Settings& company, const ReceiptHeader& h, const RowSet& lines)
{
    QString t = CollectionHead(company, h) + QString(50, u'*') + kLineEnd + QStringLiteral("【收款明细】：") + kLineEnd + "{"
        + kLineEnd;
    double total = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const double amt = lines.number(r, QStringLiteral("amt"));
        total += amt;
        // One line reads, for example, "#1、Paper A4 X 3box ￥12.50;" after six spaces: name, model,
        // quantity with its unit, then the amount.
        t += QStringLiteral("      #") + QString::number(r + 1) + QStringLiteral("、") + lines.text(r, "name") + " "
            + lines.text(r, "goodsmodal") + " X " + ReceiptNumberText(lines.number(r, "qty"))
            + lines.text(r, "unit_name") + " " + QStringLiteral("￥") + QString::number(amt, 'f', 2) + ";" + kLineEnd;
    }
    t += "}" + kLineEnd;
    return t + CollectionTail(h, total);
}

// For a receipt without lines the caller supplies the item text and the total; nothing is summed
// here.
QString ReceiptCollectionText(const Settings& company, const ReceiptHeader& h, const QString& item, double total)
{
    return CollectionHead(company, h) + QString(50, u'*') + kLineEnd + kLineEnd + QStringLiteral("【收款项目】：") + item
        + kLineEnd + kLineEnd + CollectionTail(h, total);
}

// A save may replace a proposed number and SaveReceiptDocument hands back only the key, so this
// reads the number that was really stored. A failed read looks the same as a missing receipt.
QString StoredReceiptCode(const Database& db, int key)
{
    RowSet rows;
    // Unreadable (logged): no code to show.
    static_cast<void>(LoadRows(db, rows, QueryMode::Plain, QStringLiteral("ss_sale a"), QStringLiteral("billcode"),
                               QStringLiteral("saleid asc"), false, {}, 1, "saleid=" + QString::number(key)));
    return rows.rowCount() > 0 ? rows.text(0, QStringLiteral("billcode")) : QString();
}

// An empty result means the receipt may be edited, which holds for state 0 alone. An unknown state
// falls to the default and blocks editing as well.
QString ReceiptStateNotice(int billstate)
{
    switch (billstate) {
    case 0:
        return {};
    case 2:
        return QStringLiteral("已作废：作废的单据不能修改，如需修改请先在单据查询中恢复。");
    case 1:
        return QStringLiteral("已审核：审核过的单据不能修改。");
    default:
        return QStringLiteral("单据状态已改变，不能修改。");
    }
}

// Without a number, for instance when StoredReceiptCode found none, the notice confirms the save
// and leaves the number out.
QString ReceiptSavedNotice(const QString& billcode)
{
    return billcode.isEmpty() ? QStringLiteral("单据已保存。") : QStringLiteral("单据 %1 已保存。").arg(billcode);
}
