#pragma once
// The catalogue of print styles (pr_printcfg): a template file in the print
// folder with a name, a header text and a default mark, kept separately for
// receipts with detail lines (kind 0) and without (kind 1).
#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/row_set.h"

#include <QString>

namespace printing {

// "有明细收据" for kind 0, "无明细收据" for kind 1.
QString StyleKindName(int kind);

// The shipped sample of a kind, read from the installation:
// sharedFolder + "/Print_bak/Sample_Receipt_Y.fr3" (0) or "..._N.fr3" (1).
QString SampleTemplatePath(const QString& sharedFolder, int kind);

// "ss_receipt_y" / "ss_receipt_n" + number + ".fr3".
QString StyleFileName(int kind, int number);

// The filter of the list of one kind: " 1=1 and flag=" + kind.
QString StyleListFilter(int kind);

// The order of every style list: the default styles first, then by number.
QString StyleListOrder();

// Loads the styles of one kind into rows; false when the load failed.
bool LoadStyleList(const Database& db, RowSet& rows, int kind);
// The styles of both kinds for the print menu: names and keys, the default first.
bool LoadPrintMenuStyles(const Database& db, RowSet& rows);
// The stored row of one style; no row when it is gone.
bool LoadStyle(const Database& db, RowSet& row, int key);

// One more than the highest curno of the kind (1 when there is none).
int NextStyleNumber(const Database& db, int kind);

// What the edit dialog saves.
struct StyleFields {
    QString name;
    QString header;
    QString remark;
    bool isDefault = false;
};

// Adds a style: copies the template (sourcePath, or the sample of the kind
// in sharedFolder when empty) to the print folder under fileName, overwriting a file of that
// name, then inserts the row. Refused: "模板报表文件不存在或丢失！",
// "样式名称不能为空，请重新输入！", "样式名称重复！"; failed: "保存失败！"
// (copy or database).
// reload receives the new row.
Outcome AddStyle(const Database& db, const QString& sharedFolder, int kind, const QString& sourcePath,
                 const StyleFields& fields, const QString& fileName, int number, RowSet* reload = nullptr);

// Changes name, header text, remark and default mark of a stored style.
// stored is the row as loaded (first row used). Nothing to do when nothing
// changed; refused ("保存失败！样式名称重复！", "保存失败！该样式不存在！")
// or failed otherwise. reload receives the saved row.
Outcome EditStyle(const Database& db, int key, int kind, const RowSet& stored, const StyleFields& fields, RowSet* reload = nullptr);

// Deletes the row and then its file when it exists.
Outcome DeleteStyle(const Database& db, int key, const QString& printFile);

// Replaces the style's template with the sample of the kind (in sharedFolder). The old file is
// replaced only once the copy is complete, so a failed copy keeps it.
// Refused: "请选择您要恢复的样式！", "样式文件不存在或丢失！"; failed: "恢复失败！".
Outcome RestoreStyle(const QString& programFolder, const QString& sharedFolder, int kind, const QString& printFile);

// Copies the style's template to target (an existing file is replaced).
// Refused: "样式文件不存在或丢失！"; failed: "导出失败！…" naming the target.
Outcome ExportStyle(const QString& programFolder, const QString& printFile, const QString& target);

// Copies source to target, replacing target only when the copy is complete.
bool ReplaceFile(const QString& source, const QString& target);

} // namespace printing
