/*
 * Feeds arbitrary bytes to the parsers and readers of the program and drops their answers, since
 * only a crash, a hang or a sanitizer report matters. RunTarget() looks a harness up by name and
 * calls it with the input. The workbook and compound-file harnesses first put the bytes into a
 * temporary file, because those readers open a path. The sample receipt, the function registry and
 * the SQLite database are built once per process and shared by all later inputs.
 */
#include "fuzz_harnesses.h"

#include "core/db/connection.h"
#include "core/db/jet_sql.h"
#include "core/master/name_code.h"
#include "core/common/amounts.h"
#include "core/sheets/compound_file.h"
#include "core/sheets/workbook_reader.h"
#include "report/expression.h"
#include "report/report_data.h"
#include "report/template_xml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstring>
#include <iterator>
#include <sqlite3.h>
#include <zip.h>

namespace fuzz {

namespace {

// A file with the input, in memory-backed /dev/shm when there is one.
class InputFile {
public:
    // The suffix follows the random part of the name, so the file keeps the extension the harness
    // asks for. The file is deleted with this object, which therefore has to live as long as a
    // reader uses its path.
    InputFile(const QByteArray& bytes, const QString& suffix)
        : file_((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                + QStringLiteral("/veltrim-fuzz-XXXXXX") + suffix)
    {
        if (file_.open()) {
            file_.write(bytes);
            // The reader opens the file by name while this handle is still open, so buffered bytes
            // must reach it first.
            file_.flush();
        }
    }
    QString path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

// One receipt with three lines of 10.5, 21 and 31.5, made on the first call. Fields that are not
// set stay invalid QVariants, so expressions meet missing values too.
const report::ReportData& SampleReceipt()
{
    static const report::ReportData data = [] {
        const QStringList masterNames = report::ReceiptMasterFields();
        const QStringList lineNames = report::ReceiptDetailFields();
        QVector<QVariant> master(masterNames.size());
        // Fields are found by name, so their order may change. A name that left the list would
        // give index -1, outside the vector.
        master[masterNames.indexOf(QStringLiteral("总金额"))] = 123.45;
        master[masterNames.indexOf(QStringLiteral("客户名称"))] = QStringLiteral("示例客户");
        QVector<QVector<QVariant>> lines;
        for (int i = 0; i < 3; ++i) {
            QVector<QVariant> row(lineNames.size());
            row[lineNames.indexOf(QStringLiteral("金额"))] = 10.5 * (i + 1);
            row[lineNames.indexOf(QStringLiteral("名称"))] = QStringLiteral("产品%1").arg(i);
            lines.append(row);
        }
        return report::ReceiptData(RowSet::withRows(masterNames, {master}), RowSet::withRows(lineNames, lines));
    }();
    return data;
}

// Opens the file and reads each sheet into fresh data. A file that does not open ends the run
// quietly, as most mutated inputs may.
void ReadWholeWorkbook(const QString& path)
{
    Workbook book;
    if (!book.open(path).isOk())
        return;
    for (const QString& sheet : book.sheetNames()) {
        SheetData data;
        static_cast<void>(book.readSheet(sheet, data)); // any answer will do; a crash will not
    }
}

} // namespace

void Template(const QByteArray& input)
{
    report::Template t;
    static_cast<void>(report::ParseTemplate(input, t)); // any answer will do; a crash will not
}

void Expression(const QByteArray& input)
{
    static const report::FunctionRegistry functions = report::ReceiptFunctions();
    // The context is new for each input, while the registry and the receipt it points to are
    // static and outlive it.
    report::EvalContext ctx;
    ctx.data = &SampleReceipt();
    ctx.functions = &functions;
    ctx.bandDataSets.insert(QStringLiteral("masterdata2"), QStringLiteral("frxdbdataset2"));
    const report::CompiledText text = report::CompiledText::compile(QString::fromUtf8(input), true);
    text.evaluate(ctx, report::DisplayFormat(), false);
}

void JetSql(const QByteArray& input)
{
    // The in-memory database stays open for the whole process. Its table gives statements some
    // names that resolve, so that more of them get past preparing.
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        sqlite3_exec(handle, "create table t(a, b, billdate, name)", nullptr, nullptr, nullptr);
        RegisterJetFunctions(handle);
        return handle;
    }();
    const QByteArray translated = TranslateJetSql(QString::fromUtf8(input)).toUtf8();
    sqlite3_stmt* statement = nullptr;
    // Preparing can succeed and still give no statement, as for text that holds only a comment,
    // hence the null test. An insert into t is prepared but not stepped, because it is not
    // read-only.
    if (sqlite3_prepare_v2(db, translated.constData(), int(translated.size()), &statement, nullptr) == SQLITE_OK
        && statement && sqlite3_stmt_readonly(statement)) {
        // Read-only statements run a few steps: the Jet functions see values.
        for (int step = 0; step < 16 && sqlite3_step(statement) == SQLITE_ROW; ++step) {
        }
    }
    sqlite3_finalize(statement);
}

void Xls(const QByteArray& input)
{
    InputFile file(input, QStringLiteral(".xls"));
    ReadWholeWorkbook(file.path());
}

void CompoundFile(const QByteArray& input)
{
    InputFile file(input, QStringLiteral(".cfb"));
    sheets_detail::CompoundFileReader reader;
    if (!reader.open(file.path()))
        return;
    // The names come from the input's own directory. Size and content are both asked for, and
    // neither answer is checked.
    for (const QString& name : reader.entryNames()) {
        reader.streamSize(name);
        reader.readStream(name, 1 << 20);
    }
}

void XlsxParts(const QByteArray& input)
{
    // Part i of the input is stored under name i, so this order is the order of the parts in every
    // stored input.
    static const char* const names[] = {"[Content_Types].xml", "xl/workbook.xml",  "xl/_rels/workbook.xml.rels",
                                        "xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml"};
    constexpr int kParts = int(std::size(names));
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int i = 0; i < kParts; ++i) {
        // The last part takes all that is left, further separators included. An input with fewer
        // parts gives a smaller archive: for "A", separator, "B" the separator is found at 1, the
        // next search starts at 8, and only the first two names are written.
        const qsizetype at = i < kParts - 1 ? input.indexOf(kPartSeparator, from) : -1;
        parts.append(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        from = at + qsizetype(std::strlen(kPartSeparator));
    }
    // The empty file only provides a name. ZIP_TRUNCATE makes libzip start a new archive there.
    InputFile file({}, QStringLiteral(".xlsx"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(file.path()).constData(), ZIP_TRUNCATE, &error);
    if (!archive)
        return;
    for (int i = 0; i < parts.size(); ++i) {
        // The final 0 leaves the buffer with us: libzip neither copies nor frees it, and reads it
        // only in zip_close(). parts must therefore stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        // Once added, the source belongs to the archive. It is ours to free only when adding
        // failed.
        if (source && zip_file_add(archive, names[i], source, ZIP_FL_OVERWRITE) < 0)
            zip_source_free(source);
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so it has to be discarded to release it.
        zip_discard(archive);
        return;
    }
    ReadWholeWorkbook(file.path());
}

void Amounts(const QByteArray& input)
{
    NameCode(QString::fromUtf8(input));
    double number = 0;
    // A short input is padded with zero bytes to the size of a double: three bytes get five more.
    // Any bit pattern can result, NaN and infinities included.
    std::memcpy(&number, input.leftJustified(sizeof number, '\0').constData(), sizeof number);
    CapitalAmount(number);
    // The second argument runs from 0 to 5 with the input's length, so eight bytes give 2.
    AmountText(number, int(input.size() % 6));
    bool ok = false;
    // Text such as "12.5" reaches the amount as an ordinary decimal, which raw bytes seldom form.
    const double typed = QString::fromUtf8(input).toDouble(&ok);
    if (ok)
        CapitalAmount(typed);
}

// These names must match the keys in RunTarget(). The replay test fails for a name that
// RunTarget() does not know or that has no stored input.
QStringList TargetNames()
{
    return {QStringLiteral("template"), QStringLiteral("expression"), QStringLiteral("jet_sql"),
            QStringLiteral("xls"),      QStringLiteral("compound_file"), QStringLiteral("xlsx_parts"),
            QStringLiteral("amounts")};
}

bool RunTarget(const QString& name, const QByteArray& input)
{
    using Harness = void (*)(const QByteArray&);
    static const QHash<QString, Harness> harnesses{
        {QStringLiteral("template"), &Template},    {QStringLiteral("expression"), &Expression},
        {QStringLiteral("jet_sql"), &JetSql},       {QStringLiteral("xls"), &Xls},
        {QStringLiteral("compound_file"), &CompoundFile}, {QStringLiteral("xlsx_parts"), &XlsxParts},
        {QStringLiteral("amounts"), &Amounts}};
    // value() gives a null pointer for a name that is not in the table.
    const Harness harness = harnesses.value(name);
    if (!harness)
        return false;
    harness(input);
    return true;
}

} // namespace fuzz
