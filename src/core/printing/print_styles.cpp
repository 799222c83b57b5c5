/*
 * Manages receipt print styles, each made of a pr_printcfg row and a template file in the print
 * folder. AddStyle writes the file before the row and DeleteStyle removes the row before the file,
 * so a failure between the two steps leaves a spare file rather than a row without its template.
 * EditStyle changes only the row, while RestoreStyle and ExportStyle copy only the file. All
 * template copies go through ReplaceFile, and results reach the user as Outcome messages.
 */
#include "core/printing/print_styles.h"

#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/printing/receipt_printing.h"
#include "core/state/app_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace printing {

QString StyleKindName(int kind)
{
    // Any kind other than 1 is treated as 0, as in the other helpers here. AddStyle stores this
    // text in DefaultName and NextStyleNumber filters on it, so changing it would hide existing
    // rows from the numbering.
    return kind == 1 ? QStringLiteral("无明细收据") : QStringLiteral("有明细收据");
}

QString SampleTemplatePath(const QString& sharedFolder, int kind)
{
    return sharedFolder
        + (kind == 1 ? QStringLiteral("/Print_bak/Sample_Receipt_N.fr3") : QStringLiteral("/Print_bak/Sample_Receipt_Y.fr3"));
}

QString StyleFileName(int kind, int number)
{
    return (kind == 1 ? QStringLiteral("ss_receipt_n") : QStringLiteral("ss_receipt_y")) + QString::number(number)
        + QStringLiteral(".fr3");
}

QString StyleListFilter(int kind)
{
    return " 1=1 and flag=" + QString::number(kind);
}

QString StyleListOrder()
{
    // The mark is stored as 1, so descending puts the default styles first.
    return QStringLiteral("defaultstyle desc,curno asc");
}

bool LoadStyleList(const Database& db, RowSet& rows, int kind)
{
    return LoadRows(db, rows, QueryMode::Plain, QStringLiteral("pr_printcfg"), QStringLiteral("*"), StyleListOrder(),
                    false, {}, 1, StyleListFilter(kind))
        .ok;
}

bool LoadPrintMenuStyles(const Database& db, RowSet& rows)
{
    // Without a kind filter, flag as the second sort key groups the kinds: defaults come first,
    // and within each group receipts with details precede those without, then by number.
    return LoadRows(db, rows, QueryMode::Plain, QStringLiteral("pr_printcfg"),
                    QStringLiteral("printcfgid,stylename"), QStringLiteral("defaultstyle desc,flag,curno asc"), false,
                    {}, 1, {})
        .ok;
}

bool LoadStyle(const Database& db, RowSet& row, int key)
{
    return LoadRows(db, row, QueryMode::Plain, QStringLiteral("pr_printcfg"), QStringLiteral("*"),
                    QStringLiteral("printcfgid asc"), false, {}, 1, "printcfgid=" + QString::number(key))
        .ok;
}

int NextStyleNumber(const Database& db, int kind)
{
    // Sorting by curno descending makes the single row fetched the highest one. Styles 1, 2 and 5
    // give 6: gaps are not refilled, but the number of a deleted last style comes up again.
    RowSet rows;
    // Unreadable (logged): the closed rows propose number 1, as for the first style.
    static_cast<void>(LoadRows(db, rows, QueryMode::Plain, QStringLiteral("pr_printcfg"), QStringLiteral("top 1 curno"),
                               QStringLiteral("curno desc"), false, {}, 1,
                               "DefaultName='" + SqlQuote(StyleKindName(kind)) + "' and flag=" + QString::number(kind)));
    if (!rows.isOpen() || rows.rowCount() == 0)
        return 1;
    return rows.integer(0, QStringLiteral("curno")) + 1;
}

bool ReplaceFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole source is in memory before the target is opened, so an unreadable source never
    // touches the target.
    const QByteArray bytes = in.readAll();
    // readAll has no failure result of its own and may return only part of the data; the error
    // state tells the difference.
    if (in.error() != QFileDevice::NoError)
        return false;
    // QSaveFile writes to a temporary file and puts it in the target's place on commit. Returning
    // without commit discards the temporary file and keeps the old target.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    // The target changes only here; errors while flushing or renaming also come back as false.
    return out.commit();
}

// Names are unique within a kind, so the two kinds may each have a style of the same name.
// SqlQuote supplies only the inner text; the surrounding quotes are written here.
static QString DuplicateCondition(const QString& name, int kind)
{
    return "stylename='" + SqlQuote(name) + "' and flag=" + QString::number(kind);
}

Outcome AddStyle(const Database& db, const QString& sharedFolder, int kind, const QString& sourcePath, const StyleFields& fields, const QString& fileName, int number,
                 RowSet* reload)
{
    // The template is checked before the name, so when both are wrong the user sees the message
    // about the template.
    const QString source = sourcePath.isEmpty() ? SampleTemplatePath(sharedFolder, kind) : sourcePath;
    if (!QFileInfo(source).isFile())
        return Outcome::refused(QStringLiteral("模板报表文件不存在或丢失！"));
    if (fields.name.isEmpty())
        return Outcome::refused(QStringLiteral("样式名称不能为空，请重新输入！"));
    const QString target = StyleFilePath(db.programFolder(), fileName);
    // An empty path means that no usable file path came from fileName; nothing has been written at
    // this point.
    if (target.isEmpty())
        return Outcome::failed(QStringLiteral("保存失败！"));
    // The result is not tested because a folder that could not be created makes the copy below
    // fail.
    QDir().mkpath(PrintFolder(db.programFolder()));
    // The copy must succeed before the insert, so that a new row has its template from the start.
    if (!ReplaceFile(source, target))
        return Outcome::failed(QStringLiteral("保存失败！"));

    InsertRecordArgs a;
    a.reloadFlag = reload ? 1 : 0;
    a.reloadTarget = reload;
    a.table = QStringLiteral("pr_printcfg");
    a.columns = QStringLiteral("stylename,DefaultName,MydefineName,remark,PrintFile,curno,flag,defaultstyle");
    // The values match the column list above by position: five quoted texts, then curno, flag and
    // defaultstyle as bare numbers. A change to one list needs the same change in the other.
    a.values = "'" + SqlQuote(fields.name) + "','" + SqlQuote(StyleKindName(kind)) + "','" + SqlQuote(fields.header)
        + "','" + SqlQuote(fields.remark) + "','" + SqlQuote(fileName) + "'," + QString::number(number) + ","
        + QString::number(kind) + "," + (fields.isDefault ? "1" : "0");
    a.duplicateCondition = DuplicateCondition(fields.name, kind);
    a.duplicateLabel = QStringLiteral("样式名称");
    a.keyColumn = QStringLiteral("printcfgid");
    a.reloadTable = QStringLiteral("pr_printcfg");
    a.reloadColumns = QStringLiteral("*");
    return InsertRecord(db, a);
}

Outcome EditStyle(const Database& db, int key, int kind, const RowSet& stored, const StyleFields& fields, RowSet* reload)
{
    if (fields.name.isEmpty())
        return Outcome::refused(QStringLiteral("样式名称不能为空，请重新输入！"));
    // Without a loaded row there is nothing to compare with, so all four fields count as changed
    // and are all assigned.
    const bool hasRow = stored.isOpen() && stored.rowCount() > 0;
    const QString oldName = hasRow ? stored.text(0, QStringLiteral("stylename")) : QString();
    const QString oldHeader = hasRow ? stored.text(0, QStringLiteral("MydefineName")) : QString();
    const QString oldRemark = hasRow ? stored.text(0, QStringLiteral("remark")) : QString();
    // Any non-zero mark counts as default here, although this code writes only 0 or 1.
    const bool oldDefault = hasRow && stored.integer(0, QStringLiteral("defaultstyle")) != 0;

    QStringList assignments;
    if (!hasRow || fields.name != oldName)
        assignments << "stylename='" + SqlQuote(fields.name) + "'";
    if (!hasRow || fields.header != oldHeader)
        assignments << "MydefineName='" + SqlQuote(fields.header) + "'";
    if (!hasRow || fields.remark != oldRemark)
        assignments << "remark='" + SqlQuote(fields.remark) + "'";
    if (!hasRow || fields.isDefault != oldDefault)
        assignments << (fields.isDefault ? QStringLiteral("defaultstyle=1") : QStringLiteral("defaultstyle=0"));
    // Leaves before any database call, so reload is not filled in this case.
    if (assignments.isEmpty())
        return Outcome::nothingToDo();

    UpdateRecordArgs a;
    a.reloadFlag = reload ? 1 : 0;
    a.reloadTarget = reload;
    a.table = QStringLiteral("pr_printcfg");
    a.assignments = assignments.join(',');
    // The same key condition serves to test that the style still exists and to select the row to
    // update.
    a.existCondition = "printcfgid=" + QString::number(key);
    a.updateCondition = a.existCondition;
    // With an unchanged name the real condition would find the very row being edited. The
    // replacement matches no row with a key of zero or more, so the check passes.
    a.duplicateCondition =
        (!hasRow || fields.name != oldName) ? DuplicateCondition(fields.name, kind) : QStringLiteral("printcfgid<0");
    a.reloadTable = QStringLiteral("pr_printcfg");
    a.keyColumn = QStringLiteral("printcfgid");
    a.reloadColumns = QStringLiteral("*");
    return UpdateRecord(db, a);
}

Outcome DeleteStyle(const Database& db, int key, const QString& printFile)
{
    const Outcome deleted = DeleteRecord(db, QStringLiteral("pr_printcfg"), "printcfgid=" + QString::number(key));
    // The file is kept when the row could not be deleted, as the style is then still in use.
    if (!deleted.isOk())
        return deleted;
    const QString path = StyleFilePath(db.programFolder(), printFile);
    // A file that is already gone is no error, and a failed removal does not change the outcome,
    // which reports on the row.
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
    return Outcome::ok();
}

Outcome RestoreStyle(const QString& programFolder, const QString& sharedFolder, int kind, const QString& printFile)
{
    const QString target = StyleFilePath(programFolder, printFile);
    // A blank name means that no style was chosen and gets its own message; a name that yields no
    // path shares the message for a missing sample below.
    if (printFile.trimmed().isEmpty())
        return Outcome::refused(QStringLiteral("请选择您要恢复的样式！"));
    const QString sample = SampleTemplatePath(sharedFolder, kind);
    if (target.isEmpty() || !QFileInfo(sample).isFile())
        return Outcome::refused(QStringLiteral("样式文件不存在或丢失！"));
    // Creates the print folder if it is missing, so a style can be restored even after the whole
    // folder was lost.
    QDir().mkpath(PrintFolder(programFolder));
    return ReplaceFile(sample, target) ? Outcome::ok() : Outcome::failed(QStringLiteral("恢复失败！"));
}

Outcome ExportStyle(const QString& programFolder, const QString& printFile, const QString& target)
{
    const QString source = StyleFilePath(programFolder, printFile);
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return Outcome::refused(QStringLiteral("样式文件不存在或丢失！"));
    // An empty target is reported like a write error. The path is shown with the platform's own
    // separators, backslashes on Windows.
    if (target.isEmpty() || !ReplaceFile(source, target))
        return Outcome::failed(QStringLiteral("导出失败！无法写入文件：") + QDir::toNativeSeparators(target));
    return Outcome::ok();
}

} // namespace printing
