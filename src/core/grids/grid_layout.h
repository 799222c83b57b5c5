#pragma once
// Column layouts of the grids. Every grid has a layout name; its columns are
// rows of a layout table: the delivered defaults in xt_gridcfg (grid-layout
// database) and the operator's own copy in aa_stafflvcfg (data database),
// written by the column layout editor. The operator's rows win when he has any.

#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/row_set.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The layout names of the delivered grids.
namespace GridLayoutName {
inline const QString Customers = QStringLiteral("客户目录主项");
inline const QString Goods = QStringLiteral("产品目录主项");
inline const QString Staff = QStringLiteral("员工目录主项");
inline const QString BillMaster = QStringLiteral("单据查询主项");
inline const QString BillLines = QStringLiteral("单据查询明细1");
inline const QString DetailStatistics = QStringLiteral("单据明细统计");
inline const QString SummaryStatistics = QStringLiteral("单据统计汇总0");
inline const QString GoodsPicking = QStringLiteral("选择产品主项");
inline const QString PriceHistory = QStringLiteral("历史价格主项");
} // namespace GridLayoutName

// Every delivered layout name, in the order of the windows.
const QStringList& DeliveredGridLayoutNames();

// Editor kinds of d_colproperties.
enum class EditorKind {
    Text = 0,       // plain text
    Picture = 1,    // picture
    CheckBox = 2,   // check box
    ValueList = 3,  // value list with pictures and descriptions
    Money = 4,      // amount with fixed decimals
    Popup = 5,      // text with a drop-down lookup panel
    Date = 6,       // date
    Calculator = 7, // number with calculator
    Combo = 8,      // text with a drop-down list of proposals
    Default = -1,   // any other code: the grid's default editor
};
EditorKind EditorKindOf(int code);
// The editor class name the grid platform gave each kind ("" for other codes).
QString EditorClassName(int code);

// Summary kind codes of d_totalfooterkind and d_groupfooterkind.
enum class SummaryKind { Average = 0, Count = 1, Max = 2, Min = 3, None = 4, Sum = 5 };
// Summary position codes: 0 in the footer row (of the grid or the group), 1 in the group's own row.
enum class SummaryPosition { Footer = 0, GroupRow = 1 };

// One layout row: one grid column.
struct GridColumnLayout {
    int key = 0;              // gridcfgid or stafflvcfgid
    QString gridName;
    QString systemCaption;    // d_colcaption: fixed, key of label renaming
    QString trueColumn;       // s_truecolname: the data column shown
    QString extraColumn;      // s_bycolname: a further column read with it, may be empty
    QString caption;          // m_colcaption
    int width = 0;            // m_colwidth, pixels
    int order = 0;            // m_colno
    bool shown = true;        // m_showflag
    int editorCode = 0;       // d_colproperties
    bool readOnly = false;    // d_readonly
    int decimals = 0;         // d_decimalplaces (kind 4)
    QString displayFormat;    // d_coldisplayformat (kind 4 and summaries)
    int popupFlag = 0;        // d_popupcontrolflag (kind 5): 0 one-list, 1 two-list lookup
    bool footer = false;      // d_footer
    int footerKind = 4;       // d_totalfooterkind
    int footerPosition = 0;   // d_totalfooterposition
    bool groupFooter = false; // d_groupfooter
    int groupFooterKind = 4;  // d_groupfooterkind
    int groupFooterPosition = 0;

    EditorKind editorKind() const { return EditorKindOf(editorCode); }
};

// Whether a column shows unit prices (the data column "price"): a price keeps
// the decimals it has, up to six, whatever the decimals of its format.
bool ShowsPrice(const GridColumnLayout& column);

// A layout written in code, for the grids that have no stored layout
// (lookup lists, the dictionary window): the columns in the given order.
struct FixedColumn {
    QString column;
    QString caption;
    int width = 100;
    int editorCode = 0;
    bool readOnly = true;
};
QVector<GridColumnLayout> FixedLayout(const QVector<FixedColumn>& columns);

// The layout rows as records, in the order of the table.
QVector<GridColumnLayout> LayoutColumns(const RowSet& rows);

// The layout rows of a name for the logged-in operator: his rows of
// aa_stafflvcfg when he has any, else the delivered rows of xt_gridcfg.
// visibleOnly keeps the shown rows ordered by m_colno; otherwise all rows,
// hidden ones first, each part by m_colno. A failing default read leaves the
// result empty (the grid then has no columns).
struct LoadedLayout {
    RowSet rows;
    bool operatorOwn = false; // the rows are the operator's
};
LoadedLayout LoadGridLayoutRows(const Database& db, int operatorId, const QString& layoutName, bool visibleOnly);
QVector<GridColumnLayout> LoadGridLayout(const Database& db, int operatorId, const QString& layoutName, bool visibleOnly = true);

// The rows that rename the labels of edit dialogs: the operator's rows, else
// the delivered rows, shown or hidden.
QVector<GridColumnLayout> LoadLabelLayout(const Database& db, int operatorId, const QString& layoutName);
// Labels that keep their text whatever the layout says.
bool LabelKeepsCaption(const QString& labelName);
// The new caption of a label: the first row whose system caption + "：" equals
// the caption gives its own caption + "：" when the row is shown and the empty
// text when it is hidden (the field is hidden); a label that no row names
// keeps its caption.
QString RenamedLabelCaption(const QVector<GridColumnLayout>& labels, const QString& caption);

// The select list of a grid's query: the initial list followed by each
// column's data column and, when given, its extra column. When available is
// not empty, columns it does not contain (compared without case) are left out.
QString GridSelectList(const QString& initialList, const QVector<GridColumnLayout>& columns,
                       const QStringList& available = {});

// The result column names of "select columns from table" (no row is read);
// empty when the statement fails.
QStringList QueryColumnNames(const Database& db, const QString& table, const QString& columns);

// Replaces the operator's layout of a name by rows (in their order), in one
// transaction on the data database; failed: "保存失败！".
Outcome SaveOperatorLayout(const Database& db, int operatorId, const QString& layoutName, const RowSet& rows);
// Deletes the operator's layout of a name, so the defaults apply again.
Outcome ResetOperatorLayout(const Database& db, int operatorId, const QString& layoutName);
