/*
 * Carries out the command-line work on a data folder: backup, restore, check, receipt export,
 * printing and import. Each command takes the database and the two text streams from CliContext
 * and returns kExitOk or kExitFailed. Most steps answer with an Outcome or a result struct, and
 * the first one that fails ends the command through Fail(). Export and PDF printing send their
 * file through OutputFile, which keeps data on standard output apart from messages. The order is
 * to write, then deliver, then tell.
 */
#include "cli/cli_commands.h"

#include "cli/cli_messages.h"

#include "core/admin/backup.h"
#include "core/admin/database_check.h"
#include "core/import/import_runner.h"
#include "core/printing/receipt_printing.h"
#include "core/receipts/receipt_range.h"
#include "core/sheets/sheet_export.h"
#include "core/state/data_folder.h"
#include "report/receipt_batch.h"
#include "report/report_render.h"
#include "report/streamed_pdf.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Returns the exit code so that a command can report and leave in one statement.
int Fail(const CliContext& context, const QString& message)
{
    WriteCliError(context.err, message);
    return kExitFailed;
}

// Where a command writes its file: the file itself, or for "-" a work file
// that goes to standard output once complete (what the command says about it
// then goes to standard error).
class OutputFile {
public:
    explicit OutputFile(const QString& file) : file_(file) {}

    bool toStandardOutput() const { return IsStandardOutput(file_); }
    // Each call gives the same path, so the writer and deliver() work on the same file. The work
    // file lies in a temporary folder that goes with this object, so it must be delivered before
    // the object ends.
    QString path() const { return toStandardOutput() ? work_.filePath(QStringLiteral("output")) : file_; }
    QString shownName() const
    {
        return toStandardOutput() ? QStringLiteral("标准输出") : QDir::toNativeSeparators(file_);
    }
    // Hands a work file to standard output; failed with the reason.
    Outcome deliver(QTextStream& out) const
    {
        // A named file is already in its place once written, so there is nothing to hand over.
        if (!toStandardOutput())
            return Outcome::ok();
        const QString error = CopyFileToStandardOutput(path(), out);
        return error.isEmpty() ? Outcome::ok() : Outcome::failed(QStringLiteral("不能写入标准输出：") + error);
    }
    // What the command says it did: on standard output, or beside the data on standard error.
    void tell(const CliContext& context, const QString& text) const
    {
        // A message on standard output would end up inside the exported data.
        if (toStandardOutput())
            context.err << QStringLiteral("veltrim-cli: ") << text << Qt::endl;
        else
            context.out << text << Qt::endl;
    }

private:
    QString file_;
    QTemporaryDir work_;
};

// The printer a --printer names (its default queue when empty); null, with
// the reason, when the system has none such.
QPrinterInfo FindPrinter(const PrintTarget& target, QString& problem)
{
    // An empty name asks for the system's default printer, which may be null as well. problem is
    // set only when the result is null.
    const QPrinterInfo info = target.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                            : QPrinterInfo::printerInfo(target.printerName);
    if (info.isNull())
        problem = target.printerName.isEmpty()
            ? report::NoPrinterText() + QStringLiteral("，请用 --printer 打印机名称 指定。")
            : QStringLiteral("没有名为“%1”的打印机。").arg(target.printerName);
    return info;
}

// Only Refused and Failed count as failure. Any other kind exits with kExitOk, and the outcome's
// own message takes precedence over doneText.
int Report(const CliContext& context, const Outcome& outcome, const QString& doneText)
{
    if (outcome.kind() == Outcome::Kind::Refused || outcome.kind() == Outcome::Kind::Failed)
        return Fail(context, outcome.message());
    context.out << (outcome.message().isEmpty() ? doneText : outcome.message()) << Qt::endl;
    return kExitOk;
}

} // namespace

// Writes a backup into the given folder, or into the data folder's usual backup place when none is
// given, and then thins out the older scheduled ones.
int BackupCommand(const CliContext& context, const QString& targetFolder, int keep)
{
    const QString folder = targetFolder.isEmpty() ? BackupFolder(context.dataFolder) : targetFolder;
    // A plain file in the folder's place gets its own message here. mkpath() below would only
    // answer false, while for a folder that exists it answers true.
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        return Fail(context, QStringLiteral("备份位置不是文件夹：") + QDir::toNativeSeparators(folder));
    if (!QDir().mkpath(folder))
        return Fail(context, QStringLiteral("不能创建备份文件夹：") + QDir::toNativeSeparators(folder));
    const StorageEngine engine = context.database.engine();
    const QString target = FreeBackupPath(
        folder, BackupFileName(BackupKind::Scheduled, context.operatorName, QDateTime::currentDateTime(), engine));
    try {
        // Pruning comes second on purpose: when the backup throws, the older backups are left
        // alone.
        BackupDataDatabase(context.database, target);
        PruneBackups(folder, BackupKind::Scheduled, keep, engine);
    } catch (const std::exception& e) {
        return Fail(context, QStringLiteral("备份失败：") + QString::fromUtf8(e.what()));
    }
    context.out << kBackupSucceeded << ' ' << QDir::toNativeSeparators(target) << Qt::endl;
    return kExitOk;
}

int RestoreCommand(const CliContext& context, const QString& backupFile, const QString& backupPassword)
{
    // Tested before the restore starts, so a mistyped path leaves the current data untouched.
    if (!QFileInfo(backupFile).isFile())
        return Fail(context, QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(backupFile));
    // No other process works on the folder: main() holds its access lock exclusively.
    const RestoreResult result = RestoreDataDatabase(context.database, backupFile, context.operatorName, QDateTime::currentDateTime(),
                                                     kDefaultBackupsKept, backupPassword);
    if (!result.restored) {
        // The message has up to three parts: the reason or a general text, a hint at the password
        // option when the passwords may differ, and the detail on a line of its own.
        QString message = result.message.isEmpty() ? kRestoreFailed : result.message;
        if (result.passwordMayDiffer)
            message += QStringLiteral("\n备份的数据库密码与当前不同时，请用 --backup-password-file 指定 / "
                                      "give a backup with another password with --backup-password-file");
        if (!result.detail.isEmpty())
            message += QLatin1Char('\n') + result.detail;
        return Fail(context, message);
    }
    context.out << QStringLiteral("恢复成功！原有数据已保存到：") << QDir::toNativeSeparators(result.replacedCopy)
                << Qt::endl;
    return kExitOk;
}

// Prints the whole report to one stream, chosen by the overall result. If one database has a
// problem, the lines about the others go to standard error with it.
int CheckCommand(const CliContext& context)
{
    const DatabaseCheckReport report = CheckDatabases(context.dataFolder, context.database.password(), context.sharedDir);
    for (const QString& line : report.lines) {
        if (report.healthy)
            context.out << line << Qt::endl;
        else
            WriteCliError(context.err, line);
    }
    if (!report.healthy)
        return Fail(context, QStringLiteral("检查发现问题：") + QDir::toNativeSeparators(context.dataFolder));
    context.out << QStringLiteral("检查通过：") << QDir::toNativeSeparators(context.dataFolder) << Qt::endl;
    return kExitOk;
}

int ExportReceiptsCommand(const CliContext& context, const QDate& first, const QDate& last, const QString& format,
                          const QString& file)
{
    SheetTable table;
    const Outcome loaded = LoadReceiptRangeTable(context.database, first, last, table);
    // Only Failed stops the export. With any other kind the table is written as it was loaded.
    if (loaded.kind() == Outcome::Kind::Failed)
        return Fail(context, loaded.message());
    const OutputFile output(file);
    // Any format other than "csv" is written as a workbook.
    const Outcome written =
        format == QLatin1String("csv") ? WriteCsv(output.path(), table) : WriteXlsx(output.path(), table);
    if (!written.isOk())
        return Fail(context, written.message());
    // The writer has to be done before this, because deliver() copies the finished work file. The
    // closing message waits for delivery, so it is not shown for data that did not arrive.
    if (const Outcome delivered = output.deliver(context.out); !delivered.isOk())
        return Fail(context, delivered.message());
    output.tell(context, QStringLiteral("导出 %1 张收据到：%2").arg(table.rows.size()).arg(output.shownName()));
    return kExitOk;
}

// Prints the receipts of a date range to a printer or into a PDF and then records the prints. All
// choices are checked first, then the batch is laid out, then the output is made, and only then
// are the receipts counted.
int PrintCommand(const CliContext& context, const QDate& first, const QDate& last, const QString& styleName,
                 const PrintTarget& target)
{
    // The printer is looked up before any receipt is loaded, so a wrong name fails at once. For a
    // PDF this stays null and is not used.
    QPrinterInfo printerInfo;
    if (target.toPrinter) {
        QString problem;
        printerInfo = FindPrinter(target, problem);
        if (printerInfo.isNull())
            return Fail(context, problem);
    }
    const int styleKey = printing::FindPrintStyleKey(context.database, styleName);
    // Key 0 means that no style has this name.
    if (styleKey == 0)
        return Fail(context, QStringLiteral("没有名为“%1”的打印样式。").arg(styleName));
    QVector<qint64> keys;
    const Outcome found = LoadPrintableReceiptKeys(context.database, first, last, keys);
    // Anything but Ok ends the command here, but not always as a failure: Report() returns kExitOk
    // for a kind that is neither Refused nor Failed, and prints its message.
    if (found.kind() != Outcome::Kind::Ok)
        return Report(context, found, {});
    // The batch walks its keys from the last to the first: hand them over
    // reversed so that the pages follow the date order.
    std::reverse(keys.begin(), keys.end());
    // Pages go into the file as they are laid out; a printer takes the whole job.
    const OutputFile output(target.pdfFile);
    // From here on a null pdf means printer output. It selects the page sink, the way the job is
    // finished and the wording of a late failure.
    std::unique_ptr<report::StreamedPdf> pdf;
    if (!target.toPrinter)
        pdf = std::make_unique<report::StreamedPdf>(output.path(), QStringLiteral("收据"));
    // With a PDF, the sink passes pages to the file during layout. The empty sink leaves them in
    // the job, which PrintReport() reads further down.
    BatchPrintResult batch =
        PrintReceiptBatch(context.database, keys, styleKey, context.settings.companyName, pdf ? pdf->sink() : report::ReportJob::PageSink{});
    if (!batch.problems.isEmpty()) {
        // Nothing was counted, and the file is not written: the blank objects
        // must not pass for a printout.
        for (const report::TemplateProblem& problem : batch.problems)
            WriteCliError(context.err, problem.text());
        return Fail(context, QStringLiteral("打印样式“%1”的模板有 %2 处错误，没有打印，也没有写 PDF。")
                                 .arg(styleName)
                                 .arg(batch.problems.size()));
    }
    // The template problems are handled above, so a missing job here has its reason in
    // batch.error.
    if (!batch.job)
        return Fail(context, QStringLiteral("打印失败：") + batch.error);
    // The receipts count once their file is written or the printer took them.
    QString destination;
    if (pdf) {
        // finish() completes the file, so it must come before deliver(), which copies it.
        if (const Outcome written = pdf->finish(*batch.job); !written.isOk())
            return Fail(context, written.message());
        if (const Outcome delivered = output.deliver(context.out); !delivered.isOk())
            return Fail(context, delivered.message());
        destination = output.shownName();
    } else {
        QPrinter printer(printerInfo, QPrinter::HighResolution);
        // The same name serves as the document name, the report's job name and part of the closing
        // message, so the operator can find the job in the queue.
        const QString jobName = PrintJobName(batch.receipts);
        printer.setDocName(jobName);
        if (const Outcome printed = report::PrintReport(batch.job->prepared(), printer, jobName); !printed.isOk())
            return Fail(context, printed.message());
        destination = QStringLiteral("打印机 %1（作业 %2）").arg(printerInfo.printerName(), jobName);
    }
    // By now the pages are out and cannot be taken back. The message therefore says that the PDF
    // or the printout exists and that only the count is missing, so that nobody prints again
    // without need.
    if (const Outcome recorded = RecordBatchPrints(context.database, batch, context.operatorName); !recorded.isOk())
        return Fail(context, (pdf ? QStringLiteral("PDF 已生成") : QStringLiteral("已打印"))
                                 + QStringLiteral("，但打印次数未能记录：") + recorded.message());
    output.tell(context, QStringLiteral("打印 %1 张收据，共 %2 页，到：%3")
                             .arg(keys.size())
                             .arg(batch.job->pageCount())
                             .arg(destination));
    return kExitOk;
}

// Imports one sheet of a workbook without asking anything: the sheet and the column mapping are
// settled from the arguments and the headings. Nothing is imported until the file, the sheet and
// the required fields have all been accepted.
int ImportCommand(const CliContext& context, const QString& kindName, const QString& file, const QString& sheetName)
{
    static const QHash<QString, ImportKind> kinds{{QStringLiteral("goods"), ImportKind::Goods},
                                                  {QStringLiteral("customers"), ImportKind::Customers},
                                                  {QStringLiteral("receipts"), ImportKind::ReceiptLines},
                                                  {QStringLiteral("receipt-items"), ImportKind::ReceiptItems}};
    // A name outside the table would give the enum's zero value and no error, so the caller must
    // pass one of these four.
    const ImportKind kind = kinds.value(kindName);
    Workbook workbook;
    if (const Outcome opened = workbook.open(file); !opened.isOk())
        return Fail(context, QStringLiteral("不能导入 %1：%2").arg(QDir::toNativeSeparators(file), opened.message()));
    // Without a sheet name the first sheet is taken. A workbook with no sheets gives an empty name
    // here, which the next test turns away.
    const QString sheetToRead = sheetName.isEmpty() ? workbook.sheetNames().value(0) : sheetName;
    if (!workbook.sheetNames().contains(sheetToRead))
        return Fail(context, QStringLiteral("工作簿中没有工作表“%1”。现有工作表：%2")
                                 .arg(sheetToRead, workbook.sheetNames().join(QStringLiteral("、"))));
    SheetData sheet;
    if (const Outcome read = workbook.readSheet(sheetToRead, sheet); !read.isOk())
        return Fail(context, read.message());
    // The mapping is guessed from the column headings. Nobody can correct it here, so a required
    // field without a column ends the command before any row is imported.
    const QStringList mapping = ProposeImportMapping(kind, sheet.columnNames);
    if (const QString missing = MissingRequiredFieldText(kind, mapping); !missing.isEmpty())
        return Fail(context, missing);

    ImportSettings settings;

    // The import gets its database, operator and amount rules from the context, so it follows the
    // settings the command was started with.
    settings.database = context.database;
    settings.operatorName = context.operatorName;
    settings.lower2Upper = context.settings.lower2Upper;
    settings.amtMinus = context.settings.amtMinus;
    settings.amountFormat = context.settings.amountFormat();
    // Failed rows do not hide the others: failures go to standard error, while the rows filled
    // with defaults, the skipped ones and the totals go to standard output.
    const ImportResult result = RunImport(kind, sheet, mapping, settings);
    for (const QString& line : result.failures)
        WriteCliError(context.err, line);
    for (const QString& line : result.withDefaults)
        context.out << line << Qt::endl;
    if (const QString skipped = result.skippedText(); !skipped.isEmpty())
        context.out << skipped << Qt::endl;
    context.out << QStringLiteral("导入成功 %1 条，失败 %2 条。").arg(result.successes.size()).arg(result.failures.size())
                << Qt::endl;
    // A single failed row is enough for kExitFailed. With 98 rows imported and 2 failed, both
    // counts are printed and a script still sees a failure.
    return result.failures.isEmpty() ? kExitOk : kExitFailed;
}
