#pragma once
// The side file of the crash test: what the child believes it asked for and
// what it believes is committed, one record a line, each write made durable
// with fsync before the child goes on.
//
// Every operation writes its intent lines first ("I": the operation, the
// receipt, and for a new or edited receipt what its lines come to), then runs,
// then writes either commit lines ("C", with the receipt's key and number) or
// one failure line ("F"). A kill can only ever leave the last operation of a
// child open (intent without outcome): the parent then decides from the
// database whether it committed wholly or not at all.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace crash {

enum class OpKind { New = 0, Edit, Void, Restore, Delete, Print };
inline constexpr int kOpKinds = 6;
inline constexpr std::array<OpKind, kOpKinds> kAllOps{OpKind::New,    OpKind::Edit,   OpKind::Void,
                                                    OpKind::Restore, OpKind::Delete, OpKind::Print};

QString OpName(OpKind kind);
std::optional<OpKind> OpFromName(const QString& name);

// What a receipt's lines come to: their number, the sums, and a digest of
// every line's name, quantity, price and amount (independent of line order).
struct LinesContent {
    int lines = 0;
    double amtSum = 0;
    double qtySum = 0;
    QString digest;
};

struct LineValues {
    QString name;
    double qty = 0;
    double price = 0;
    double amt = 0;
};

LinesContent SummariseLines(const QVector<LineValues>& lines);

// What a receipt with lines should hold: its lines and the totals written on
// its master row (totalamt is the rounded sum the entry path computes).
struct ReceiptContent {
    LinesContent lines;
    double totalAmt = 0;
    double totalQty = 0;
};

bool SameAmount(double a, double b);   // equal at two decimals
bool SameQuantity(double a, double b); // equal up to float noise
// Same lines and totals; an empty digest (lines not read one by one) is not compared.
bool SameContent(const ReceiptContent& a, const ReceiptContent& b);
QString DescribeContent(const ReceiptContent& content);

enum class RecordType { Start, Intent, Commit, Fail };

// The billstate a commit line gives a receipt that was deleted.
inline constexpr int kDeletedState = -1;

struct Record {
    RecordType type = RecordType::Start;
    OpKind op = OpKind::New;
    QString opId;       // "<child seed>.<running number>"
    qint64 key = 0;     // 0 for the intent of a new receipt
    QString billCode;   // commit lines only
    int state = 0;      // commit lines: the billstate the child believes the receipt has now
    std::optional<ReceiptContent> content; // new and edited receipts: what their lines come to
    QString text;       // the seed of a start line, the message of a failure
};

QString FormatRecord(const Record& record);
// An empty optional for a line that is not a record of this file.
std::optional<Record> ParseRecord(const QString& line);

// The child's end of the side file: opened for appending, every append is one
// write followed by fsync. Throws std::runtime_error when the file fails.
class JournalWriter {
public:
    explicit JournalWriter(const QString& path);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void append(const QList<Record>& records);

private:
    int fd_ = -1;
};

// The parent's end: the complete lines added since offset. A last line the
// kill cut short is cut off the file (as if the child had died before it) and
// counted in cutLines; offset moves to the new end.
QList<Record> ReadNewRecords(const QString& path, qint64& offset, int& cutLines, QStringList& badLines);

} // namespace crash
