#pragma once
// The data side of writing a receipt with detail lines: the header as the
// entry screen holds it, the amounts computed when a line is stored, the
// totals, the master statements of a new or changed receipt, the document
// that saves it with its lines, and the collection text for the clipboard.

#include "core/common/amounts.h"
#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/row_set.h"
#include "core/state/app_state.h"
#include "core/documents/save_packet.h"

#include <QDate>
#include <QString>

struct ReceiptHeader {
    QDate billdate;
    QString billcode;
    QString opName;
    QString khName;     // the customer (payer)
    QString linkman;
    QString phone;
    QString adr;
    QString zgName;     // supervisor
    QString kjName;     // accountant
    QString skrName;    // payee
    QString ywyName;    // salesperson
    QString department;
    QString skfsName;   // payment method
    QString remark;     // m_remark
    // The number is the screen's proposal, not typed: when another writer
    // took it meanwhile, the save takes the next free one instead.
    bool billcodeProposed = false;

    // Row `row` of ss_sale.
    static ReceiptHeader FromRow(const RowSet& rows, int row);
};

struct ReceiptTotals {
    double qty = 0;
    double amt = 0;
};

// What storing a line computes: amt = qty × price rounded to the configured
// decimals, and the line's fourteen digit columns of amt.
void PostReceiptLine(RowSet& lines, int row, const AmountFormat& format);
ReceiptTotals SumReceiptLines(const RowSet& lines, const AmountFormat& format);
// Appends a copy of each line of source (every column but the keys saleid and
// saledetailid) as a new line and stores it, so its amounts are computed again.
void AppendLineCopies(RowSet& lines, const RowSet& source, const AmountFormat& format);

// Empty when the price and amount of every line and the total lie within
// kLargestReceiptAmount; else the message naming the first that does not.
// The entry screens, the import and veltrim-cli refuse with it.
QString AmountRangeProblem(const RowSet& lines, double total);

// A number as the statements write it: the shortest form ("24", "10.5").
QString ReceiptNumberText(double value);

// The two kinds of receipt: with detail lines (billtype 0, numbering rule 4)
// and without (billtype 1, rule 5: one line, a typed total and capitals the
// user may overwrite).
enum class ReceiptKind { WithLines = 0, WithoutLines = 1 };

// What a save writes besides the header: the totals and, for a receipt
// without lines, the capitals as shown (empty: computed from the total).
struct ReceiptAmounts {
    ReceiptKind kind = ReceiptKind::WithLines;
    ReceiptTotals totals;
    QString capitals;
    AmountFormat format; // the digit boxes take its unit

    QString capitalText() const;
};

// The master columns and values of a new receipt.
SaveFields NewReceiptFields(const ReceiptHeader& header, const ReceiptAmounts& amounts, const QString& operatorName);
// The changed fields of a stored receipt (row 0 of stored) with their new
// values; empty when nothing changed.
SaveFields ChangedReceiptFields(const ReceiptHeader& header, const ReceiptAmounts& amounts, const RowSet& stored);

// Saves the receipt (key 0: new) with the pending changes of its lines: ok
// (key then holds the receipt's key), nothing to do when a stored receipt had
// no change, else refused or failed with the message to show. A stored
// receipt is saved only while its row and lines are still as stored and lines
// were loaded (only its print count may have been raised meanwhile, and stays
// raised); else it is refused with kChangedMeanwhileText.
Outcome SaveReceiptDocument(const Database& db, int& key, const ReceiptHeader& header, const ReceiptAmounts& amounts,
                            const RowSet& stored, const RowSet& lines, const ActingOperator& actor);

// The stored number of receipt key (empty when it is not there).
QString StoredReceiptCode(const Database& db, int key);

// What the entry screen says about a receipt: a stored receipt in a state that
// cannot be changed, one that is not there (any more), lines that could not
// be read, the question before typed changes are thrown away, and the note
// after a save.
QString ReceiptStateNotice(int billstate);
inline const QString kReceiptMissingText = QStringLiteral("单据不存在或已删除，不能保存！");
inline const QString kLinesLoadFailedText = QStringLiteral("单据明细加载失败，当前单据不能保存！请关闭后重新打开。");
inline const QString kDiscardReceiptQuestion = QStringLiteral("当前单据尚未保存，是否放弃修改？");
QString ReceiptSavedNotice(const QString& billcode);

// The text of "导出收款信息到粘贴板": a receipt with its lines, or a receipt
// without lines with its item and total.
QString ReceiptCollectionText(const Settings& company, const ReceiptHeader& header, const RowSet& lines);
QString ReceiptCollectionText(const Settings& company, const ReceiptHeader& header, const QString& item, double total);
