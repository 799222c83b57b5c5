#pragma once
// What a report prints from: named data sets (row sets) and the functions a
// template may call.

#include "core/db/row_set.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace report {

// The names receipts are bound to: the master row and the detail lines.
inline const QString kMasterDataSet = QStringLiteral("frxDBDataset1");
inline const QString kDetailDataSet = QStringLiteral("frxDBDataset2");

// Named data sets. Names are matched ignoring case.
class ReportData {
public:
    void setDataSet(const QString& name, RowSet rows);
    const RowSet* dataSet(const QString& name) const;
    QStringList names() const;

    // Fields that hold unit prices: a number format shows the further decimals
    // such a value has, up to six, so that a price is never printed rounded.
    void markPriceField(const QString& dataSet, const QString& field);
    bool isPriceField(const QString& dataSet, const QString& field) const;

private:
    QVector<QPair<QString, RowSet>> sets_;
    QStringList priceFields_; // "data set.field", lower case
};

// Convenience for receipts: the master row set as frxDBDataset1, the lines as
// frxDBDataset2, whose price field (the alias of price) is marked as such.
ReportData ReceiptData(const RowSet& master, const RowSet& lines);

struct ReportFunction {
    QString name;
    QString declaration; // as the designer lists it
    QString category;
    QString description;
    std::function<QVariant(const QVector<QVariant>&)> call;
};

// Functions callable from templates; names are matched ignoring case.
class FunctionRegistry {
public:
    void add(ReportFunction f);
    const ReportFunction* find(const QString& name) const;
    const QVector<ReportFunction>& all() const { return functions_; }

private:
    QVector<ReportFunction> functions_;
    QHash<QString, int> index_;
};

// AmtToCN, NumToCN and AmtToNum of the receipt amounts.
FunctionRegistry ReceiptFunctions();

// The field names of the receipt data sets, in the order of the alias lists
// ("billdate as 收款日期,..." gives 收款日期, ...).
QStringList AliasNames(const QString& aliasList);
// The alias a column gets in an alias list; empty when the list lacks it.
QString AliasOf(const QString& aliasList, const QString& column);
QStringList ReceiptMasterFields();
QStringList ReceiptDetailFields();

} // namespace report
