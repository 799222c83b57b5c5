/*
 * Keeps the data sets and functions that a template draws on, and fills both for receipts. Lookups
 * ignore case throughout. ReceiptData binds the master and detail rows and marks the price field,
 * whose name it finds by parsing the detail alias list; the same parser supplies the field name
 * lists.
 */
#include "report/report_data.h"

#include "core/common/amounts.h"
#include "core/state/app_state.h"

#include <QRegularExpression>

namespace report {

void ReportData::setDataSet(const QString& name, RowSet rows)
{
    // A known name keeps its place and its first spelling; only the rows are exchanged.
    for (auto& entry : sets_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(rows);
            return;
        }
    sets_.append({name, std::move(rows)});
}

// The pointer leads into this object's own list, so don't keep it across a later setDataSet, which
// may replace or move the rows.
const RowSet* ReportData::dataSet(const QString& name) const
{
    for (const auto& entry : sets_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return &entry.second;
    return nullptr;
}

QStringList ReportData::names() const
{
    QStringList out;
    for (const auto& entry : sets_)
        out << entry.first;
    return out;
}

namespace {

QString PriceKey(const QString& dataSet, const QString& field)
{
    return (dataSet + QLatin1Char('.') + field).toLower();
}

} // namespace

void ReportData::markPriceField(const QString& dataSet, const QString& field)
{
    if (!isPriceField(dataSet, field))
        priceFields_ << PriceKey(dataSet, field);
}

bool ReportData::isPriceField(const QString& dataSet, const QString& field) const
{
    return !priceFields_.isEmpty() && priceFields_.contains(PriceKey(dataSet, field));
}

ReportData ReceiptData(const RowSet& master, const RowSet& lines)
{
    ReportData data;
    data.setDataSet(kMasterDataSet, master);
    data.setDataSet(kDetailDataSet, lines);
    // Worked out on the first call and kept for the life of the program.
    static const QString price = AliasOf(DetailAliases(), QStringLiteral("price"));
    data.markPriceField(kDetailDataSet, price);
    return data;
}

void FunctionRegistry::add(ReportFunction f)
{
    const QString key = f.name.toLower();
    auto it = index_.find(key);
    // Replacing in place keeps the order of all() and the stored positions valid. The index holds
    // positions in functions_, so removing or reordering entries would need it rebuilt.
    if (it != index_.end()) {
        functions_[*it] = std::move(f);
        return;
    }
    index_.insert(key, int(functions_.size()));
    functions_.append(std::move(f));
}

const ReportFunction* FunctionRegistry::find(const QString& name) const
{
    auto it = index_.find(name.toLower());
    return it == index_.end() ? nullptr : &functions_.at(*it);
}

namespace {

// A missing argument or unreadable text counts as 0: " 12.5 " gives 12.5, "12a" gives 0.
double NumberArgument(const QVector<QVariant>& args, int i)
{
    if (i >= args.size())
        return 0;
    const QVariant& v = args.at(i);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return v.toDouble();
}

} // namespace

FunctionRegistry ReceiptFunctions()
{
    FunctionRegistry r;
    r.add({QStringLiteral("AmtToCN"), QStringLiteral("function AmtToCN(dAmt: Double): String;"),
           QStringLiteral("小写金额转大写"), QStringLiteral("小写金额转大写的函数"),
           [](const QVector<QVariant>& a) { return QVariant(CapitalAmount(NumberArgument(a, 0))); }});
    r.add({QStringLiteral("NumToCN"), QStringLiteral("function NumToCN(sTmp: String): String;"),
           QStringLiteral("数字转大写"), QStringLiteral("数字转大写的函数"),
           [](const QVector<QVariant>& a) {
               return QVariant(CapitalDigit(a.isEmpty() ? QString() : a.at(0).toString()));
           }});
    r.add({QStringLiteral("AmtToNum"), QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"),
           QStringLiteral("金额转数字"), QStringLiteral("金额转数字的函数"),
           [](const QVector<QVariant>& a) {
               const double pos = NumberArgument(a, 0);
               // Written as a negated range because every comparison with NaN is false. It has to
               // come before the int conversion, which is undefined for values an int cannot hold;
               // 3.7 passes and becomes position 3.
               if (!(pos >= 0 && pos < 100)) // NaN and far-off positions have no box
                   return QVariant(QString());
               return QVariant(ReportDigitBox(int(pos), NumberArgument(a, 1)));
           }});
    return r;
}

namespace {

// The items of an alias list as (expression, alias) pairs.
QVector<QPair<QString, QString>> AliasPairs(const QString& aliasList)
{
    static const QRegularExpression as(QStringLiteral("\\s+as\\s+"), QRegularExpression::CaseInsensitiveOption);
    QVector<QPair<QString, QString>> out;
    // Commas inside format(...) belong to the expression, not the list.
    int depth = 0;
    QString item;
    // Stores the item collected so far, taking the text before the first "as" and after the last;
    // an item without an alias is dropped.
    auto flush = [&] {
        const QStringList parts = item.split(as);
        if (parts.size() >= 2 && !parts.last().trimmed().isEmpty())
            out.append({parts.first().trimmed(), parts.last().trimmed()});
        item.clear();
    };
    for (const QChar c : aliasList) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // Only a comma outside parentheses ends an item: "format(a,2) as x,b as y" gives
        // (format(a,2), x) and (b, y).
        if (c == QLatin1Char(',') && depth <= 0) {
            flush();
            continue;
        }
        item += c;
    }
    // The last item has no comma after it and would otherwise be lost.
    flush();
    return out;
}

} // namespace

QStringList AliasNames(const QString& aliasList)
{
    QStringList out;
    for (const auto& [expression, alias] : AliasPairs(aliasList))
        out << alias;
    return out;
}

// The whole expression must equal the column, so "format(price,2) as x" is not found under
// "price". The first match wins.
QString AliasOf(const QString& aliasList, const QString& column)
{
    for (const auto& [expression, alias] : AliasPairs(aliasList))
        if (expression.compare(column, Qt::CaseInsensitive) == 0)
            return alias;
    return {};
}

QStringList ReceiptMasterFields()
{
    return AliasNames(MasterAliases());
}

QStringList ReceiptDetailFields()
{
    return AliasNames(DetailAliases());
}

} // namespace report
