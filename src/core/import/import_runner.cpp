/*
 * Turns the rows of a spreadsheet into database records: goods or customers one record per row,
 * receipts gathered from as many rows as their first row announces. RunImport wraps the sheet in a
 * MappedRow, which each import loop points at the current row before reading fields by caption or
 * column. ImportRecords inserts directly; ReceiptImport goes through start, readMaster, readLines
 * and finish, and creates the goods and customers it does not find. A failing row or receipt
 * becomes a line of the ImportResult, and the run goes on with the next.
 */
#include "core/import/import_runner.h"

#include "core/db/connection_pool.h"
#include "core/db/database.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/master/name_code.h"
#include "core/master/record_statements.h"
#include "core/receipts/receipt_entry.h"

#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <cmath>

namespace {

// Builds the literals for joined value lists and plain conditions, where no parameter is bound;
// cell text must pass through here before it enters such a statement.
QString Quoted(const QString& text) { return "'" + SqlQuote(text) + "'"; }

// A number cell read with the default its field takes when it is empty or no
// number; a cell that held something else adds a note naming the field, the
// cell and the default used.
double NumberOrDefault(const QVariant& cell, const QString& field, double fallback, QStringList& notes)
{
    if (const std::optional<double> number = ImportCellNumber(cell))
        return *number;
    const QString text = ImportCellText(cell);
    // An empty cell takes the default silently; only a cell with other content earns a note, such
    // as "abc" as a price imported as 0.
    if (!text.isEmpty())
        notes << QStringLiteral("%1“%2”不是数字，已按%3导入").arg(field, text, ReceiptNumberText(fallback));
    return fallback;
}

// A success line, with the defaults taken on the way in brackets.
void AddSuccess(ImportResult& result, const QString& line, const QStringList& notes)
{
    if (notes.isEmpty()) {
        result.successes << line;
        return;
    }
    result.successes << line + QStringLiteral("（") + notes.join(QStringLiteral("；")) + QStringLiteral("）");
    result.withDefaults << result.successes.last();
}

// The cells of one sheet row by field column (or caption for the fields
// without a column), as the mapping says.
class MappedRow {
public:
    // Resolves each field to a sheet column once, so that reading a row is only an index access.
    // columns_ and headings_ run parallel to the field list; -1 marks a field that is unmapped or
    // whose heading the sheet lacks.
    MappedRow(ImportKind kind, const SheetData& sheet, const QStringList& mapping)
    {
        const QVector<ImportField>& fields = ImportFields(kind);
        for (int i = 0; i < fields.size(); ++i) {
            const qsizetype column = mapping.value(i).isEmpty() ? -1 : sheet.columnNames.indexOf(mapping[i]);
            columns_.push_back(int(column));
            headings_.push_back(mapping.value(i));
        }
        fields_ = &fields;
    }
    // Must run before a cell is read. The row is only pointed at, not owned, and has to stay alive
    // while it is in use.
    void setRow(const QVector<QVariant>* row) { row_ = row; }

    int fieldCount() const { return int(fields_->size()); }
    const ImportField& field(int i) const { return (*fields_)[i]; }
    bool mapped(int i) const { return columns_[i] >= 0; }
    QString heading(int i) const { return headings_[i]; }
    QVariant cell(int i) const { return mapped(i) ? row_->value(columns_[i]) : QVariant(); }
    QString text(int i) const { return ImportCellText(cell(i)); }

    // Matches caption or column, and the first field wins. Do not ask with an empty text: fields
    // without a column would match it.
    int indexOf(const QString& captionOrColumn) const
    {
        for (int i = 0; i < fields_->size(); ++i)
            if ((*fields_)[i].caption == captionOrColumn || (*fields_)[i].column == captionOrColumn)
                return i;
        return -1;
    }
    QString text(const QString& captionOrColumn) const
    {
        const int i = indexOf(captionOrColumn);
        return i >= 0 ? text(i) : QString();
    }
    QVariant cell(const QString& captionOrColumn) const
    {
        const int i = indexOf(captionOrColumn);
        return i >= 0 ? cell(i) : QVariant();
    }
    bool mapped(const QString& captionOrColumn) const
    {
        const int i = indexOf(captionOrColumn);
        return i >= 0 && mapped(i);
    }
    // No mapped cell of the row holds anything.
    bool blank() const
    {
        // Text under a heading that no field is mapped to does not count, so a row holding only
        // such text is blank as well.
        for (int i = 0; i < fields_->size(); ++i)
            if (!text(i).isEmpty())
                return false;
        return true;
    }

private:
    const QVector<ImportField>* fields_ = nullptr;
    QVector<int> columns_;
    QStringList headings_;
    const QVector<QVariant>* row_ = nullptr;
};

// Category keys by name, read once per name for the run.
class CategoryKeys {
public:
    CategoryKeys(Database db, QString table, QString keyColumn)
        : db_(std::move(db)), table_(std::move(table)), key_(std::move(keyColumn))
    {
    }
    // Returns 0 for a name the table does not have. That answer is cached like a found key, so a
    // category added while the run is going stays unknown; only a failed read is tried again.
    int keyOf(const QString& name)
    {
        if (auto it = known_.find(name); it != known_.end())
            return *it;
        RowSet rows;
        // Unreadable (logged): unknown this time, and looked up again the next time.
        if (!LoadRows(db_, rows, QueryMode::Plain, table_, key_, "name asc", false, {}, 1, "name=" + Quoted(name)).ok)
            return 0;
        const int key = rows.rowCount() > 0 ? rows.integer(0, key_) : 0;
        known_.insert(name, key);
        return key;
    }

private:
    Database db_;
    QString table_;
    QString key_;
    QHash<QString, int> known_;
};

// Goods and customers: one record per row.
void ImportRecords(ImportKind kind, const SheetData& sheet, MappedRow& row, const ImportSettings& settings,
                   ImportResult& result, const std::function<void(int)>& progress)
{
    const bool goods = kind == ImportKind::Goods;
    const QString table = goods ? QStringLiteral("aa_goods") : QStringLiteral("aa_company");
    const QString keyColumn = goods ? QStringLiteral("goodsid") : QStringLiteral("companyid");
    const QString label = goods ? QStringLiteral("产品编号") : QStringLiteral("客户编号");
    CategoryKeys categories(settings.database, goods ? QStringLiteral("aa_goodstype") : QStringLiteral("aa_companytype"),
                            goods ? QStringLiteral("goodstypeid") : QStringLiteral("companytypeid"));
    // Both texts come from settings.now, so the records of a run carry the same time however long
    // the run takes.
    const QString today = settings.now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString now = settings.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int r = 0; r < sheet.rows.size(); ++r) {
        row.setRow(&sheet.rows[r]);
        const int rowNumber = sheet.firstRowNumber + r;
        if (row.blank()) {
            // An empty line between the records is no record.
            result.skippedRows << rowNumber;
            if (progress)
                progress(r + 1);
            continue;
        }
        // columns and values grow in step, position by position; only a generated code breaks the
        // pairing on purpose, at the very end.
        QStringList columns, values, notes;
        QString code, tooLarge;
        for (int i = 0; i < row.fieldCount(); ++i) {
            if (!row.mapped(i))
                continue;
            const QString column = row.field(i).column;
            QString cell = row.text(i);
            // An empty code is left out here, so that an empty cell and an unmapped column both
            // lead to a generated number below.
            if (column == u"tablecode") {
                code = cell;
                if (!cell.isEmpty()) {
                    columns << column;
                    values << Quoted(cell);
                }
            } else if (column == u"name") {
                // Customer names are stored in capitals; converting first makes name and namecode
                // come from the same text.
                if (!goods)
                    cell = cell.toUpper();
                columns << column << QStringLiteral("namecode");
                values << Quoted(cell) << Quoted(NameCode(cell));
            } else if (column == u"goodstypeid" || column == u"companytypeid") {
                columns << column;
                values << QString::number(cell.isEmpty() ? 0 : categories.keyOf(cell));
            } else if (column == u"price") {
                const double price = NumberOrDefault(row.cell(i), row.field(i).caption, 0, notes);
                // Only remembered here. The loop goes on, and the message later takes the place of
                // the insert, so the row is reported and not stored.
                if (AmountOutOfRange(price))
                    tooLarge = AmountOutOfRangeText(row.field(i).caption, price);
                columns << column;
                values << ReceiptNumberText(price);
            } else {
                columns << column;
                values << Quoted(cell);
            }
        }
        columns << QStringLiteral("startdate") << QStringLiteral("updatetime") << QStringLiteral("updateop");
        values << Quoted(today) << Quoted(now) << Quoted(settings.operatorName);
        // The code column goes last and gets no value here: NumberByRule is told to generate one,
        // and a column added after it would shift the pairs.
        const bool generated = code.isEmpty();
        if (generated)
            columns << QStringLiteral("tablecode");
        InsertRecordArgs args;
        args.table = table;
        args.columns = columns.join(',');
        args.values = values.join(',');
        args.duplicateCondition = "tablecode=" + Quoted(code);
        args.duplicateLabel = label;
        args.keyColumn = keyColumn;
        // Number rule 1 is used for goods and 2 for customers, the same as when a receipt creates
        // them.
        NumberByRule(args, generated, goods ? 1 : 2, settings.operatorDepartment);
        const QString message = tooLarge.isEmpty() ? InsertRecord(settings.database, args).message() : tooLarge;
        const QString where = QStringLiteral("行(") + QString::number(rowNumber) + ")";
        if (message.isEmpty())
            AddSuccess(result, QStringLiteral("导入成功！") + where, notes);
        else
            result.failures << QStringLiteral("导入失败！") + where + message;
        if (progress)
            progress(r + 1);
    }
}

const char* const kLineTextColumns[] = {"tablecode", "name", "goodsmodal", "texture_name", "parea_name",
                                        "unit_name", "brand_name", "color_name", "d_remark", "barcode", "pdays",
                                        "suserdef1", "suserdef2", "suserdef3", "suserdef4", "suserdef5",
                                        "suserdef6"};
// The texts of a line that a stored goods record overrides. The same list builds the select and
// the reload, so a column added here must exist in aa_goods and be written by the insert in
// findOrCreateGoods.
const char* const kGoodsCopiedColumns[] = {"tablecode", "name",       "goodsmodal", "texture_name", "parea_name",
                                           "unit_name", "brand_name", "color_name", "barcode"};

// One receipt being read from its rows.
struct ReceiptDraft {
    int number = 0;         // 1-based receipt counter of the run
    int remaining = 0;      // rows still to read
    bool withLines = true;  // mode 0
    ReceiptHeader header;
    RowSet lines;
    QString message;        // the first reason it cannot be saved
    QStringList notes;      // defaults taken for cells that held no number or date
    QStringList createdGoods;
};

// Reads receipts that may span several rows. draft_ holds the current one: remaining above 0 means
// a receipt is open and the next row belongs to it; 0 means the next row that is not blank opens
// one. finish always leaves it at 0.
class ReceiptImport {
public:
    // Reads the lines of sale 0 to obtain the column set of the line table; each draft starts from
    // a copy of it.
    ReceiptImport(ImportKind kind, MappedRow& row, const ImportSettings& settings, ImportResult& result)
        : kind_(kind), row_(row), settings_(settings), result_(result)
    {
        // Unreadable (logged): the closed lines make each receipt's save fail with its reason.
        static_cast<void>(LoadRows(settings_.database, emptyLines_, QueryMode::Plain, QStringLiteral("ss_saledetail a"),
                                   QStringLiteral("*"), QStringLiteral("saledetailid asc"), false, {}, 1,
                                   QStringLiteral("saleid=0")));
    }

    void run(const SheetData& sheet, const std::function<void(int)>& progress)
    {
        for (int r = 0; r < sheet.rows.size(); ++r) {
            row_.setRow(&sheet.rows[r]);
            // Blank rows are skipped only between receipts. Inside one they use up one of the
            // announced rows, though they add no line.
            if (draft_.remaining == 0 && row_.blank()) {
                // An empty line between receipts starts none.
                result_.skippedRows << sheet.firstRowNumber + r;
                if (progress)
                    progress(r + 1);
                continue;
            }
            if (draft_.remaining == 0 && !start())
                finish(); // a bad count: this row is a failed receipt of its own
            else {
                // remaining still equals draftRows_ only on the first row, before the decrement
                // below; that marks where the master fields are.
                if (kind_ == ImportKind::ReceiptLines || draft_.remaining == draftRows_)
                    readMaster(draft_.remaining == draftRows_);
                readLines();
                if (--draft_.remaining == 0)
                    finish();
            }
            if (progress)
                progress(r + 1);
        }
        // The sheet ended inside a receipt, for example 3 rows announced and 2 present. It fails
        // as a whole, and this reason replaces an earlier one.
        if (draft_.remaining > 0) {
            draft_.message = QStringLiteral("明细行数超出表格的行数！");
            finish();
        }
    }

private:
    // Opens a receipt at the current row. On false the receipt counter has already moved on and
    // remaining is 0, so the caller can finish it at once as a numbered failure.
    bool start()
    {
        draft_ = ReceiptDraft{};
        draft_.number = ++receiptCount_;
        draft_.lines = emptyLines_;
        const std::optional<double> count = ImportCellNumber(row_.cell(QStringLiteral("*明细行数")));
        // Accepts whole numbers from 1 to 1000000; 2.5 or an empty cell fails. The bound also
        // keeps the conversion to int in range.
        if (!count || *count < 1 || *count != std::floor(*count) || *count > 1e6) {
            draft_.message = QStringLiteral("明细行数错误！");
            return false;
        }
        draft_.remaining = draftRows_ = int(*count);
        const std::optional<double> mode =
            ImportCellNumber(row_.cell(QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)")));
        // An empty or unreadable mode counts as 0. The mode only picks the receipt kind in finish;
        // lines are read and required in both modes.
        draft_.withLines = mode.value_or(0) == 0;
        return true;
    }

    void readMaster(bool firstRow)
    {
        if (!firstRow)
            return; // a receipt takes its master fields from its first row
        ReceiptHeader& h = draft_.header;
        h.billcode = row_.text(QStringLiteral("billcode"));
        const std::optional<QDate> day = ImportCellDate(row_.cell(QStringLiteral("billdate")));
        h.billdate = day.value_or(settings_.now.date());
        // Only a cell that holds something unreadable is noted; an empty date takes the day of the
        // run without remark.
        if (const QString typed = row_.text(QStringLiteral("billdate")); !day && !typed.isEmpty())
            draft_.notes << QStringLiteral("开单日期“%1”不是日期，已按今天导入").arg(typed);
        // Also names the acting operator for the save in finish, so a missing name falls back to
        // the one in the settings.
        h.opName = row_.text(QStringLiteral("op_name"));
        if (h.opName.isEmpty())
            h.opName = settings_.operatorName;
        h.khName = row_.text(QStringLiteral("kh_name"));
        // Done before ensureCustomer searches and stores by this name, so lookup and receipt use
        // the same spelling.
        if (settings_.lower2Upper)
            h.khName = h.khName.toUpper();
        h.linkman = row_.text(QStringLiteral("linkman"));
        h.phone = row_.text(QStringLiteral("phone"));
        h.adr = row_.text(QStringLiteral("adr"));
        h.zgName = row_.text(QStringLiteral("zg_name"));
        h.kjName = row_.text(QStringLiteral("kj_name"));
        h.skrName = row_.text(QStringLiteral("skr_name"));
        if (h.skrName.isEmpty())
            h.skrName = settings_.operatorName;
        h.ywyName = row_.text(QStringLiteral("ywy_name"));
        h.department = row_.text(QStringLiteral("department_name"));
        h.skfsName = row_.text(QStringLiteral("skfs_name"));
        h.remark = row_.text(QStringLiteral("m_remark"));
    }

    void readLines()
    {
        if (kind_ == ImportKind::ReceiptItems) {
            for (int item = 1; item <= 8; ++item) {
                const QString caption = (item == 1 ? QStringLiteral("*项目") : QStringLiteral("项目"))
                    + QString::number(item);
                const int field = row_.indexOf(caption);
                if (field < 0 || !row_.mapped(field))
                    continue;
                const std::optional<double> price = ImportCellNumber(row_.cell(field));
                if (!price || *price == 0)
                    continue;
                // The sheet heading serves as goods name: a column "运费" holding 80 becomes one
                // line 运费 with quantity 1 and price 80. The row's remark goes to each of its
                // items.
                QHash<QString, QString> texts{{QStringLiteral("name"), row_.heading(field)},
                                              {QStringLiteral("d_remark"), row_.text(QStringLiteral("d_remark"))}};
                addLine(texts, 1, *price);
            }
            return;
        }
        QHash<QString, QString> texts;
        for (const char* column : kLineTextColumns)
            texts.insert(QString::fromLatin1(column), row_.text(QString::fromLatin1(column)));
        QStringList& notes = draft_.notes;
        const double qty = NumberOrDefault(row_.cell(QStringLiteral("qty")), QStringLiteral("数量"), 1, notes);
        double price = NumberOrDefault(row_.cell(QStringLiteral("price")), QStringLiteral("单价"), 0, notes);
        const double amount = NumberOrDefault(row_.cell(QStringLiteral("amt")), QStringLiteral("金额"), 0, notes);
        // A row giving only an amount still gets a price: amount 250 with no quantity becomes 1 at
        // 250. With another quantity or a price other than 0, the amount cell is not used.
        if (price == 0 && qty == 1 && amount != 0)
            price = amount;
        // Without code and name there is nothing to look goods up by, so the row adds no line.
        if (!texts.value(QStringLiteral("tablecode")).isEmpty() || !texts.value(QStringLiteral("name")).isEmpty())
            addLine(texts, qty, price);
    }

    // Takes texts by value, as the goods record's columns are written over the row's before the
    // line is filled.
    void addLine(QHash<QString, QString> texts, double qty, double price)
    {
        const QString code = texts.value(QStringLiteral("tablecode"));
        const QString name = texts.value(QStringLiteral("name"));
        // The goods a code and name stand for are looked up once per run.
        const QString lookupKey = code + QChar(0x1f) + name;
        // The separator in the key keeps code A1 with name 2 apart from code A with name 12.
        auto known = goodsFound_.constFind(lookupKey);
        if (known == goodsFound_.cend()) {
            // Found or created in one write transaction: imports running at
            // once make one goods record of a name, not one each.
            std::optional<QHash<QString, QString>> copied = findOrCreateGoods(texts, price);
            // Failure is not cached: the draft has its message and will fail, while a later row
            // may try the same goods again.
            if (!copied)
                return;
            known = goodsFound_.insert(lookupKey, *copied);
        }
        // For the copied columns, stored goods data wins over what the sheet says; the other texts
        // stay the row's.
        for (auto it = known->cbegin(); it != known->cend(); ++it)
            texts[it.key()] = it.value();
        RowSet& lines = draft_.lines;
        const int line = lines.appendRow();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            if (lines.hasColumn(it.key()))
                lines.setValue(line, it.key(), it.value());
        lines.setValue(line, QStringLiteral("qty"), qty);
        lines.setValue(line, QStringLiteral("price"), price);
        // Comes last, as it works on the quantity and price just set.
        PostReceiptLine(lines, line, settings_.amountFormat);
    }

    // The goods a line names by code or name, or a new goods record made from
    // the line when there is none: the columns the line copies (a new record's
    // generated code with the line's own texts), or nullopt (and the
    // receipt's message) when it could not be made.
    std::optional<QHash<QString, QString>> findOrCreateGoods(const QHash<QString, QString>& t, double price)
    {
        const QString code = t.value(QStringLiteral("tablecode"));
        const QString lineName = t.value(QStringLiteral("name"));
        // A stored record is read with the columns the line copies, in one
        // statement and without the write lock; only a record to make goes
        // through the insert, which looks again inside its transaction.
        if (std::optional<QHash<QString, QString>> stored = storedGoods(code, lineName))
            return stored;
        // A line with only a code names its new goods after the code.
        const QString name = lineName.isEmpty() ? code : lineName;
        // Must follow the order of args.columns below. 13 values stand against 14 columns, because
        // tablecode comes last and gets its value from the numbering.
        QStringList values{Quoted(name), Quoted(NameCode(name))};
        for (const char* column : {"goodsmodal", "texture_name", "parea_name", "unit_name", "brand_name",
                                   "color_name", "barcode"})
            values << Quoted(t.value(QString::fromLatin1(column)));
        values << ReceiptNumberText(price) << Quoted(settings_.now.date().toString(QStringLiteral("yyyy-MM-dd")))
               << Quoted(settings_.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
               << Quoted(settings_.operatorName);
        RowSet stored;
        bool reused = false;
        InsertRecordArgs args;
        args.reloadFlag = 1;
        args.reloadTarget = &stored;
        args.table = QStringLiteral("aa_goods");
        args.columns = QStringLiteral("name,namecode,goodsmodal,texture_name,parea_name,unit_name,brand_name,"
                                      "color_name,barcode,price,startdate,updatetime,updateop,tablecode");
        args.values = values.join(',');
        // A new record gets a generated code, so the duplicate check is given a condition on
        // negative keys and the reuse condition decides alone.
        args.duplicateCondition = QStringLiteral("goodsid<0");
        args.duplicateLabel = QStringLiteral("产品编号");
        args.reuseCondition = QStringLiteral("(tablecode=? or name=?)");
        args.reuseValues = {code, lineName};
        args.reused = &reused;
        args.keyColumn = QStringLiteral("goodsid");
        NumberByRule(args, true, 1, settings_.operatorDepartment);
        args.reloadTable = QStringLiteral("aa_goods");
        QStringList copiedColumns;
        for (const char* column : kGoodsCopiedColumns)
            copiedColumns << QString::fromLatin1(column);
        args.reloadColumns = copiedColumns.join(u',');
        const QString message = InsertRecord(settings_.database, args).message();
        // A missing reloaded row counts as failure too, since the line could not take over the
        // code.
        if (!message.isEmpty() || stored.rowCount() == 0) {
            if (draft_.message.isEmpty())
                draft_.message = message.isEmpty() ? QStringLiteral("新建产品失败！") : message;
            return std::nullopt;
        }
        QHash<QString, QString> copied;
        // A reused record supplies its own columns; for a new one the line's texts are kept, and
        // only the generated code is taken from the record.
        for (const QString& column : copiedColumns)
            copied.insert(column, reused ? stored.text(0, column) : t.value(column));
        if (!reused) {
            copied[QStringLiteral("tablecode")] = stored.text(0, QStringLiteral("tablecode"));
            draft_.createdGoods << copied.value(QStringLiteral("tablecode"));
        }
        return copied;
    }

    // The columns a line copies from the first goods record (by key) with the
    // line's code or name; nothing when there is none.
    std::optional<QHash<QString, QString>> storedGoods(const QString& code, const QString& name)
    {
        static const QString statement = [] {
            QStringList columns;
            for (const char* column : kGoodsCopiedColumns)
                columns << QString::fromLatin1(column);
            return "select top 1 " + columns.join(u',')
                + " from aa_goods where (tablecode=? or name=?) order by goodsid asc";
        }();
        RowSet found;
        try {
            PooledConnection con = settings_.database.data();
            con->query(statement, {code, name}, found);
        } catch (const std::exception&) {
            return std::nullopt; // the insert tries again and reports what fails
        }
        if (found.rowCount() == 0)
            return std::nullopt;
        QHash<QString, QString> copied;
        for (const char* column : kGoodsCopiedColumns)
            copied.insert(QString::fromLatin1(column), found.text(0, QString::fromLatin1(column)));
        return copied;
    }

    // Returns an empty text when the customer exists or was made, else the reason. The list
    // receives the name only when a record was created, for finish to report.
    QString ensureCustomer(QStringList& createdCustomers)
    {
        const ReceiptHeader& h = draft_.header;
        if (customersFound_.contains(h.khName))
            return {};
        InsertRecordArgs args;
        args.table = QStringLiteral("aa_company");
        // Nine columns for eight values, with tablecode again last for the generated number.
        args.columns = QStringLiteral("name,namecode,linkman,phone,adr,startdate,updatetime,updateop,tablecode");
        args.values = QStringList{Quoted(h.khName),
                                  Quoted(NameCode(h.khName)),
                                  Quoted(h.linkman),
                                  Quoted(h.phone),
                                  Quoted(h.adr),
                                  Quoted(settings_.now.date().toString(QStringLiteral("yyyy-MM-dd"))),
                                  Quoted(settings_.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                  Quoted(settings_.operatorName)}
                          .join(',');
        args.duplicateCondition = QStringLiteral("companyid<0");
        args.duplicateLabel = QStringLiteral("客户编号");
        // Found or created in one write transaction (see findOrCreateGoods).
        bool reused = false;
        args.reuseCondition = QStringLiteral("name=?");
        args.reuseValues = {h.khName};
        args.reused = &reused;
        args.keyColumn = QStringLiteral("companyid");
        NumberByRule(args, true, 2, settings_.operatorDepartment);
        const QString message = InsertRecord(settings_.database, args).message();
        if (message.isEmpty()) {
            if (!reused)
                createdCustomers << h.khName;
            // Remembered only after success, so a customer that failed is tried again by the next
            // receipt with that name.
            customersFound_.insert(h.khName);
        }
        return message;
    }

    // Checks, saves and reports the draft with one result line. The first problem stops the rest,
    // so the message names a single reason.
    void finish()
    {
        QString message = draft_.message;
        QStringList createdCustomers;
        ReceiptAmounts amounts;
        amounts.kind = draft_.withLines ? ReceiptKind::WithLines : ReceiptKind::WithoutLines;
        amounts.format = settings_.amountFormat;
        if (message.isEmpty()) {
            // Summed before the checks, as the sign and range tests need the total.
            amounts.totals = SumReceiptLines(draft_.lines, settings_.amountFormat);
            if (draft_.header.khName.isEmpty())
                message = QStringLiteral("客户名称为空！");
            else if (draft_.lines.rowCount() == 0)
                message = QStringLiteral("产品明细为空！");
            else if (!settings_.amtMinus && amounts.totals.amt < 0)
                message = QStringLiteral("总金额不能为负数！");
            else
                message = AmountRangeProblem(draft_.lines, amounts.totals.amt);
        }
        // Last step before the save, so a receipt failing the checks creates no customer. The
        // customer is stored on its own and stays if the save then fails.
        if (message.isEmpty())
            message = ensureCustomer(createdCustomers);
        if (message.isEmpty()) {
            int key = 0;
            const Outcome saved =
                SaveReceiptDocument(settings_.database, key, draft_.header, amounts, RowSet(), draft_.lines,
                                    ActingOperator{0, draft_.header.opName, settings_.operatorDepartment});
            message = saved.isOk() ? QString() : saved.message();
            if (message == u"导入失败！")
                message.clear();
        }
        const QString which = QStringLiteral("第(") + QString::number(draft_.number) + QStringLiteral(")笔收据！");
        if (message.isEmpty()) {
            AddSuccess(result_, QStringLiteral("导入成功！") + which, draft_.notes);
        } else {
            QString line = QStringLiteral("导入失败！") + which + message;
            // Goods and customers made along the way are already stored, so the failure line names
            // them.
            if (!draft_.createdGoods.isEmpty())
                line += QStringLiteral("（已新建产品：") + draft_.createdGoods.join(QStringLiteral("、"))
                    + QStringLiteral("）");
            if (!createdCustomers.isEmpty())
                line += QStringLiteral("（已新建客户：") + createdCustomers.join(QStringLiteral("、"))
                    + QStringLiteral("）");
            result_.failures << line;
        }
        draft_.remaining = 0;
    }

    ImportKind kind_;
    MappedRow& row_;
    const ImportSettings& settings_;
    ImportResult& result_;
    RowSet emptyLines_;
    ReceiptDraft draft_;
    int draftRows_ = 0;
    int receiptCount_ = 0;
    // What earlier rows of this run found or created: goods by code and name, customers by name.
    QHash<QString, QHash<QString, QString>> goodsFound_;
    QSet<QString> customersFound_;
};

} // namespace

ImportResult RunImport(ImportKind kind, const SheetData& sheet, const QStringList& mapping,
                       const ImportSettings& settings, const std::function<void(int done)>& progress)
{
    ImportResult result;
    MappedRow row(kind, sheet, mapping);
    if (kind == ImportKind::Goods || kind == ImportKind::Customers) {
        ImportRecords(kind, sheet, row, settings, result, progress);
    } else {
        ReceiptImport receipts(kind, row, settings, result);
        receipts.run(sheet, progress);
    }
    // Failures go to the error log after the run; successes are only returned.
    for (const QString& line : result.failures)
        settings.database.errorLog().write(0, -1, -1, QStringLiteral("C_10000"), line);
    return result;
}

QString ImportResult::skippedText() const
{
    if (skippedRows.isEmpty())
        return {};
    // Rows 4 and 9 give "已跳过空行：第 4、9 行".
    QStringList rows;
    for (int row : skippedRows)
        rows << QString::number(row);
    return QStringLiteral("已跳过空行：第 %1 行").arg(rows.join(QStringLiteral("、")));
}

Outcome WriteImportResultFile(const QString& path, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    const auto failed = [&] {
        return Outcome::failed(QStringLiteral("文件写入失败：") + path + QStringLiteral("（") + file.errorString()
                               + QStringLiteral("）"));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // The UTF-8 byte order mark lets editors and spreadsheet programs recognise the encoding of
    // the Chinese text.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failed();
    return Outcome::ok();
}
