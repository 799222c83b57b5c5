/*
 * Finds the column settings of a grid for one operator, turns them into GridColumnLayout values
 * and stores or drops the operator's own version. LoadGridLayoutRows prefers the rows in
 * aa_stafflvcfg and falls back to those in xt_gridcfg; LayoutColumns reads either kind. The
 * resulting columns feed the select list of a query and the captions of labels. SaveOperatorLayout
 * replaces the operator's rows and ResetOperatorLayout deletes them, after which the next load
 * falls back again.
 */
#include "core/grids/grid_layout.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"

#include <QSet>
#include <array>

const QStringList& DeliveredGridLayoutNames()
{
    static const QStringList names{
        GridLayoutName::Customers,        GridLayoutName::Goods,        GridLayoutName::Staff,
        GridLayoutName::BillMaster,       GridLayoutName::BillLines,    GridLayoutName::DetailStatistics,
        GridLayoutName::SummaryStatistics, GridLayoutName::GoodsPicking, GridLayoutName::PriceHistory,
    };
    return names;
}

// Codes 0 to 8 are cast straight to the enum, so its values must keep these numbers; a code
// outside the range, such as 9 or -1, becomes Default.
EditorKind EditorKindOf(int code)
{
    if (code >= 0 && code <= 8)
        return static_cast<EditorKind>(code);
    return EditorKind::Default;
}

QString EditorClassName(int code)
{
    // The position is the code: 2 gives "TcxCheckBoxProperties". Reordering the list would change
    // the meaning of stored codes. Its nine entries cover the same range 0 to 8 that EditorKindOf
    // accepts.
    static const std::array<const char*, 9> names{
        "TcxTextEditProperties",     "TcxImageProperties",  "TcxCheckBoxProperties",
        "TcxImageComboBoxProperties", "TcxCurrencyEditProperties", "TcxPopupEditProperties",
        "TcxDateEditProperties",     "TcxCalcEditProperties", "TcxComboBoxProperties",
    };
    if (code < 0 || code >= int(names.size()))
        return {};
    return QString::fromLatin1(names[size_t(code)]);
}

namespace {

// The fallback serves three cases alike: the column is not in the row set (index -1), the value is
// null, or it does not convert to an int. A layout table lacking a column therefore still loads.
int IntOf(const RowSet& rows, int row, int column, int fallback = 0)
{
    if (column < 0)
        return fallback;
    const QVariant v = rows.value(row, column);
    if (v.isNull())
        return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

QString TextOf(const RowSet& rows, int row, int column)
{
    return column < 0 ? QString() : rows.value(row, column).toString();
}

// The name goes into the statement as a literal, so it is quoted here, in the one place the load,
// save and reset conditions share.
QString LayoutFilterName(const QString& layoutName)
{
    return "gridname='" + SqlQuote(layoutName) + "'";
}

} // namespace

// Looks up each column's index once and then reads the rows by index. An index of -1 is passed on
// as it is: IntOf and TextOf answer it with their default.
QVector<GridColumnLayout> LayoutColumns(const RowSet& rows)
{
    QVector<GridColumnLayout> result;
    if (!rows.isOpen())
        return result;
    // An operator's row is keyed by stafflvcfgid, a row of xt_gridcfg by gridcfgid; the operator's
    // key wins when both columns are there.
    int keyColumn = rows.columnIndex(QStringLiteral("stafflvcfgid"));
    if (keyColumn < 0)
        keyColumn = rows.columnIndex(QStringLiteral("gridcfgid"));
    const int gridname = rows.columnIndex(QStringLiteral("gridname"));
    const int dCaption = rows.columnIndex(QStringLiteral("d_colcaption"));
    const int trueCol = rows.columnIndex(QStringLiteral("s_truecolname"));
    const int byCol = rows.columnIndex(QStringLiteral("s_bycolname"));
    const int mCaption = rows.columnIndex(QStringLiteral("m_colcaption"));
    const int width = rows.columnIndex(QStringLiteral("m_colwidth"));
    const int colNo = rows.columnIndex(QStringLiteral("m_colno"));
    const int show = rows.columnIndex(QStringLiteral("m_showflag"));
    const int props = rows.columnIndex(QStringLiteral("d_colproperties"));
    const int readOnly = rows.columnIndex(QStringLiteral("d_readonly"));
    const int decimals = rows.columnIndex(QStringLiteral("d_decimalplaces"));
    const int format = rows.columnIndex(QStringLiteral("d_coldisplayformat"));
    const int popup = rows.columnIndex(QStringLiteral("d_popupcontrolflag"));
    const int footer = rows.columnIndex(QStringLiteral("d_footer"));
    const int footerKind = rows.columnIndex(QStringLiteral("d_totalfooterkind"));
    const int footerPos = rows.columnIndex(QStringLiteral("d_totalfooterposition"));
    const int group = rows.columnIndex(QStringLiteral("d_groupfooter"));
    const int groupKind = rows.columnIndex(QStringLiteral("d_groupfooterkind"));
    const int groupPos = rows.columnIndex(QStringLiteral("d_groupfooterposition"));
    result.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        GridColumnLayout c;
        c.key = IntOf(rows, r, keyColumn);
        c.gridName = TextOf(rows, r, gridname);
        c.systemCaption = TextOf(rows, r, dCaption);
        // Trimmed because GridSelectList puts these names into a statement and skips empty ones: a
        // name of blanks only has to count as empty.
        c.trueColumn = TextOf(rows, r, trueCol).trimmed();
        c.extraColumn = TextOf(rows, r, byCol).trimmed();
        c.caption = TextOf(rows, r, mCaption);
        c.width = IntOf(rows, r, width);
        c.order = IntOf(rows, r, colNo);
        // Without a flag the column is shown: a missing or null m_showflag reads as 1, unlike the
        // other flags, which read as 0.
        c.shown = IntOf(rows, r, show, 1) != 0;
        c.editorCode = IntOf(rows, r, props);
        c.readOnly = IntOf(rows, r, readOnly) != 0;
        c.decimals = IntOf(rows, r, decimals);
        c.displayFormat = TextOf(rows, r, format);
        c.popupFlag = IntOf(rows, r, popup);
        c.footer = IntOf(rows, r, footer) != 0;
        c.footerKind = IntOf(rows, r, footerKind, 4);
        c.footerPosition = IntOf(rows, r, footerPos);
        c.groupFooter = IntOf(rows, r, group) != 0;
        c.groupFooterKind = IntOf(rows, r, groupKind, 4);
        c.groupFooterPosition = IntOf(rows, r, groupPos);
        result.push_back(c);
    }
    return result;
}

// Both reads use the same name filter and the same order, so the caller gets rows arranged alike
// from either table and tells them apart by operatorOwn.
LoadedLayout LoadGridLayoutRows(const Database& db, int operatorId, const QString& layoutName, bool visibleOnly)
{
    LoadedLayout loaded;
    // When hidden rows are wanted too they come first, as flag 0 sorts before 1; within each group
    // m_colno decides.
    const QString order = visibleOnly ? QStringLiteral("m_colno asc") : QStringLiteral("m_showflag asc,m_colno asc");
    QString filter = "staffid=" + QString::number(operatorId) + " and " + LayoutFilterName(layoutName);
    if (visibleOnly)
        filter += QStringLiteral(" and m_showflag=1");
    // A failing read is logged by LoadRows and counts as "no own layout".
    static_cast<void>(LoadRows(db, loaded.rows, QueryMode::Plain, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"),
                               order, false, {}, 1, filter));
    if (loaded.rows.isOpen() && loaded.rows.rowCount() > 0) {
        loaded.operatorOwn = true;
        return loaded;
    }
    // The row set is used again for the second read, so whatever the first one left in it is
    // closed.
    loaded.rows.close();
    QString sql = "select * from xt_gridcfg where " + LayoutFilterName(layoutName);
    sql += visibleOnly ? QStringLiteral(" and m_showflag=1 order by m_colno asc")
                       : QStringLiteral(" order by m_showflag asc,m_colno asc");
    try {
        PooledConnection connection = db.grid();
        connection->query(sql, loaded.rows);
    } catch (const std::exception& e) {
        // The grid gets no columns; the cause is kept in the error log.
        loaded.rows.close();
        // The statement is logged with the error, since it differs by layout name and visibleOnly.
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()) + "(" + sql + ")");
    }
    return loaded;
}

// Drops the operatorOwn mark; a caller that must know whose layout it got uses LoadGridLayoutRows.
QVector<GridColumnLayout> LoadGridLayout(const Database& db, int operatorId, const QString& layoutName, bool visibleOnly)
{
    return LayoutColumns(LoadGridLayoutRows(db, operatorId, layoutName, visibleOnly).rows);
}

QVector<GridColumnLayout> LoadLabelLayout(const Database& db, int operatorId, const QString& layoutName)
{
    // Hidden rows too: a hidden field hides its label, a field the layout
    // does not name keeps it.
    return LayoutColumns(LoadGridLayoutRows(db, operatorId, layoutName, false).rows);
}

// Four labels are matched by their whole name, the others by "LB_Fixed" anywhere in it; both tests
// respect case.
bool LabelKeepsCaption(const QString& labelName)
{
    static const QStringList fixed{QStringLiteral("LB_UpdateLog"), QStringLiteral("LB_GoodsItem"),
                                   QStringLiteral("LB_BillTitle"), QStringLiteral("LB_RightMsg")};
    return fixed.contains(labelName) || labelName.contains(QStringLiteral("LB_Fixed"));
}

// Labels carry a full-width colon that the layout's captions lack, so it is added for the
// comparison and again for the result: with systemCaption "A" and caption "B", the label "A："
// becomes "B：". A hidden row gives an empty string, and a label no row matches keeps its text. The
// first matching row decides.
QString RenamedLabelCaption(const QVector<GridColumnLayout>& labels, const QString& caption)
{
    for (const GridColumnLayout& row : labels) {
        if (row.systemCaption + QStringLiteral("：") == caption)
            return row.shown ? row.caption + QStringLiteral("：") : QString();
    }
    return caption;
}

// Joins the initial list and the layout's columns in layout order: "id" with a column "unitid"
// whose extraColumn is "by_unit" gives "id,unitid,by_unit". An extra column is taken only along
// with its true column, so when the true column is unusable both are left out.
QString GridSelectList(const QString& initialList, const QVector<GridColumnLayout>& columns,
                       const QStringList& available)
{
    QSet<QString> known;
    for (const QString& name : available)
        known.insert(name.toLower());
    // An empty list of available names means they are not known, and then no name is filtered out.
    // Otherwise names are compared in lower case.
    auto usable = [&](const QString& name) { return known.isEmpty() || known.contains(name.toLower()); };

    QStringList parts;
    if (!initialList.trimmed().isEmpty())
        parts << initialList.trimmed();
    for (const GridColumnLayout& c : columns) {
        if (c.trueColumn.isEmpty() || !usable(c.trueColumn))
            continue;
        parts << c.trueColumn;
        if (!c.extraColumn.isEmpty() && usable(c.extraColumn))
            parts << c.extraColumn;
    }
    return parts.join(QLatin1Char(','));
}

// The condition 1=0 matches no row, so the query brings back only the column names. After a
// failure the list is empty, which GridSelectList, if given it, takes as "do not filter".
QStringList QueryColumnNames(const Database& db, const QString& table, const QString& columns)
{
    RowSet rows;
    try {
        PooledConnection connection = db.data();
        connection->query("select " + columns + " from " + table + " where 1=0", rows);
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()));
        return {};
    }
    QStringList names;
    for (const RowSetColumn& c : rows.columns())
        names << c.name;
    return names;
}

namespace {

// Writes a value as an SQL literal, chosen by the value's own type and then by the column's. A
// number bound for a text or date column leaves the switch and is quoted as text: 5 becomes '5'
// there and 5 in an integer column.
QString SqlValue(const QVariant& value, ColumnType type)
{
    if (value.isNull())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        if (type != ColumnType::Text && type != ColumnType::DateTime)
            return QString::number(value.toLongLong());
        break;
    case QMetaType::Double:
        // Fifteen digits drop the noise of binary fractions: 0.30000000000000004 is written as
        // 0.3.
        if (type != ColumnType::Text && type != ColumnType::DateTime)
            return QString::number(value.toDouble(), 'g', 15);
        break;
    default:
        break;
    }
    const QString text = value.toString();
    if (type == ColumnType::Integer || type == ColumnType::Float) {
        // A number column holding text (typed in an editor): written as a
        // number when it is one, else the database refuses the row.
        bool ok = false;
        const double n = text.trimmed().toDouble(&ok);
        if (ok)
            return QString::number(n, 'g', 15);
        // An emptied editor field clears the number; other text that is no number, such as "abc",
        // goes on to be quoted.
        if (text.trimmed().isEmpty())
            return QStringLiteral("null");
    }
    return "'" + SqlQuote(text) + "'";
}

} // namespace

// Replaces the operator's whole layout, so rows must hold the hidden columns too: those left out
// are deleted and not written again. With no rows at all only the deletion remains, and the next
// load falls back to xt_gridcfg.
Outcome SaveOperatorLayout(const Database& db, int operatorId, const QString& layoutName, const RowSet& rows)
{
    const QString staffId = QString::number(operatorId);
    // The owner and the layout name come from the arguments, and the keys of the source rows are
    // not carried over. So rows read from xt_gridcfg can be saved as the operator's own.
    static const QStringList skipped{QStringLiteral("gridcfgid"), QStringLiteral("stafflvcfgid"),
                                     QStringLiteral("staffid"), QStringLiteral("gridname")};
    // Indexes of the copied columns, in the order of columnList; the values of each insert are
    // built from it so that names and values stay paired.
    QVector<int> carried;
    QString columnList = QStringLiteral("staffid,gridname");
    for (int c = 0; c < rows.columnCount(); ++c) {
        const QString name = rows.columns().at(c).name;
        if (skipped.contains(name, Qt::CaseInsensitive))
            continue;
        carried << c;
        columnList += "," + name;
    }
    try {
        PooledConnection connection = db.data();
        // Deletion and inserts share one transaction, so a row the database refuses does not leave
        // the operator with half a layout.
        connection->inTransactionDo([&] {
            connection->exec("delete from aa_stafflvcfg where staffid=" + staffId + " and "
                             + LayoutFilterName(layoutName));
            for (int r = 0; r < rows.rowCount(); ++r) {
                QString values = staffId + ",'" + SqlQuote(layoutName) + "'";
                for (int c : carried)
                    values += "," + SqlValue(rows.value(r, c), rows.columns().at(c).type);
                connection->exec("insert into aa_stafflvcfg (" + columnList + ")values(" + values + ")");
            }
        });
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10001"), QString::fromUtf8(e.what()));
        return Outcome::failed(QStringLiteral("保存失败！"));
    }
    return Outcome::ok();
}

Outcome ResetOperatorLayout(const Database& db, int operatorId, const QString& layoutName)
{
    return DeleteRecord(db, QStringLiteral("aa_stafflvcfg"),
                        " staffid=" + QString::number(operatorId) + " and " + LayoutFilterName(layoutName));
}

// Builds a layout from columns given in code, without reading the database. Fields not set here
// keep the defaults of GridColumnLayout.
QVector<GridColumnLayout> FixedLayout(const QVector<FixedColumn>& columns)
{
    QVector<GridColumnLayout> layout;
    for (const FixedColumn& c : columns) {
        GridColumnLayout column;
        column.trueColumn = c.column;
        column.systemCaption = c.caption;
        column.caption = c.caption;
        column.width = c.width;
        // The size before appending plus one numbers the columns 1, 2, 3 in the order given.
        column.order = int(layout.size()) + 1;
        column.editorCode = c.editorCode;
        column.readOnly = c.readOnly;
        layout.append(column);
    }
    return layout;
}

// Goes by the data column, not the caption, which may have been renamed. The whole name must
// match: "Price" does, "saleprice" does not.
bool ShowsPrice(const GridColumnLayout& column)
{
    return column.trueColumn.compare(QLatin1String("price"), Qt::CaseInsensitive) == 0;
}
