#include "report/report_data.h"

#include "core/receipts/amounts.h"
#include "core/state/app_state.h"

#include <QRegularExpression>

namespace report {

void ReportData::setDataSet(const QString& name, RowSet rows)
{
    for (auto& entry : sets_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(rows);
            return;
        }
    sets_.append({name, std::move(rows)});
}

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

ReportData ReceiptData(const RowSet& master, const RowSet& lines)
{
    ReportData data;
    data.setDataSet(kMasterDataSet, master);
    data.setDataSet(kDetailDataSet, lines);
    return data;
}

void FunctionRegistry::add(ReportFunction f)
{
    const QString key = f.name.toLower();
    auto it = index_.find(key);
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
               if (!(pos >= 0 && pos < 100)) // NaN and far-off positions have no box
                   return QVariant(QString());
               return QVariant(ReportDigitBox(int(pos), NumberArgument(a, 1)));
           }});
    return r;
}

QStringList AliasNames(const QString& aliasList)
{
    static const QRegularExpression as(QStringLiteral("\\s+as\\s+"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    // Commas inside format(...) belong to the expression, not the list.
    int depth = 0;
    QString item;
    auto flush = [&] {
        const QStringList parts = item.split(as);
        if (parts.size() >= 2 && !parts.last().trimmed().isEmpty())
            out << parts.last().trimmed();
        item.clear();
    };
    for (const QChar c : aliasList) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth <= 0) {
            flush();
            continue;
        }
        item += c;
    }
    flush();
    return out;
}

namespace {

QStringList DigitFields()
{
    return {QStringLiteral("千亿"), QStringLiteral("百亿"), QStringLiteral("十亿"), QStringLiteral("亿"),
            QStringLiteral("千万"), QStringLiteral("百万"), QStringLiteral("十万"), QStringLiteral("万"),
            QStringLiteral("千"),   QStringLiteral("百"),   QStringLiteral("十"),   QStringLiteral("元"),
            QStringLiteral("角"),   QStringLiteral("分")};
}

} // namespace

QStringList ReceiptMasterFields()
{
    const QStringList fromState = AliasNames(App().billMasterAliases);
    if (!fromState.isEmpty())
        return fromState;
    return QStringList{QStringLiteral("收款日期"), QStringLiteral("单据编号"), QStringLiteral("开单人"),
                       QStringLiteral("客户名称"), QStringLiteral("联系人"),   QStringLiteral("联系电话"),
                       QStringLiteral("地址"),     QStringLiteral("主管"),     QStringLiteral("会计"),
                       QStringLiteral("收款人"),   QStringLiteral("业务员"),   QStringLiteral("业务部门"),
                       QStringLiteral("收款方式"), QStringLiteral("备注"),     QStringLiteral("总金额"),
                       QStringLiteral("总数量"),   QStringLiteral("大写人民币"), QStringLiteral("作废人"),
                       QStringLiteral("作废时间"), QStringLiteral("年"),       QStringLiteral("月"),
                       QStringLiteral("日"),       QStringLiteral("打印次数")}
           + DigitFields();
}

QStringList ReceiptDetailFields()
{
    const QStringList fromState = AliasNames(App().billDetailAliases);
    if (!fromState.isEmpty())
        return fromState;
    return QStringList{QStringLiteral("编号"),    QStringLiteral("名称"),    QStringLiteral("规格型号"),
                       QStringLiteral("单位"),    QStringLiteral("数量"),    QStringLiteral("单价"),
                       QStringLiteral("金额"),    QStringLiteral("说明"),    QStringLiteral("条码"),
                       QStringLiteral("材质"),    QStringLiteral("产地"),    QStringLiteral("品牌"),
                       QStringLiteral("颜色"),    QStringLiteral("保质期"),  QStringLiteral("自定义1"),
                       QStringLiteral("自定义2"), QStringLiteral("自定义3"), QStringLiteral("自定义4"),
                       QStringLiteral("自定义5"), QStringLiteral("自定义6")}
           + DigitFields();
}

} // namespace report
