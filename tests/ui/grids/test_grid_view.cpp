/*
 * Checks the grid from its inputs to what a user sees: rows and a column layout go in, and cell
 * text, flags, footers, groups, editors and painted images are read back. Lines() makes the rows
 * and LineLayout() the columns, joined by column name. The first tests wire a GridTableModel to a
 * QTableView with BuildGrid; the later ones use DataGrid, which brings its own model, footer and
 * delegate. Rows are handed over by pointer, so edits made through a model are asserted on the row
 * set itself. Column positions depend on layout and options, hence the columnOf() lookups.
 */
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "ui/grids/grid_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Both captions get the same text, so a test that needs a renamed column overwrites caption alone.
// The order argument, not the place in the vector, decides where the column lands. Decimals,
// display format and footer settings keep their defaults until the caller fills them in.
GridColumnLayout Col(const QString& caption, const QString& column, int width, int order, EditorKind kind = EditorKind::Text,
                     bool readOnly = false)
{
    GridColumnLayout c;
    c.systemCaption = caption;
    c.caption = caption;
    c.trueColumn = column;
    c.width = width;
    c.order = order;
    c.editorCode = int(kind);
    c.readOnly = readOnly;
    return c;
}

// Receipt lines: code, name, quantity, price, amount, remark, a flag, a date, a status.
RowSet Lines(int count)
{
    // Values follow from the row index so that expected results can be worked out by hand. Row 1
    // has code CP00002, quantity 1 % 7 + 1 = 2, price 12.5 + 1 = 13.5 and amount 27. Quantities
    // repeat after seven rows and prices after three; the status is 2 in rows 0, 5, 10 and so on,
    // otherwise 0. A count of 0 gives a table with columns but no rows.
    RowSet rows;
    QVector<QVector<QVariant>> data;
    for (int i = 0; i < count; ++i)
        data.push_back({i + 1, QStringLiteral("CP%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                        QStringLiteral("产品名称%1").arg(i + 1), double(i % 7 + 1), 12.5 + i % 3, (i % 7 + 1) * (12.5 + i % 3),
                        QStringLiteral("说明"), i % 2, QStringLiteral("2024-03-%1 10:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        i % 5 == 0 ? 2 : 0});
    // Only position links these ten columns to the ten values pushed per row, so both lists must
    // change together.
    rows.assign({{"saledetailid", ColumnType::Integer},
                 {"tablecode", ColumnType::Text},
                 {"name", ColumnType::Text},
                 {"qty", ColumnType::Float},
                 {"price", ColumnType::Float},
                 {"amt", ColumnType::Float},
                 {"d_remark", ColumnType::Text},
                 {"useflag", ColumnType::Integer},
                 {"billdate", ColumnType::DateTime},
                 {"billstate", ColumnType::Integer}},
                data);
    return rows;
}

QVector<GridColumnLayout> LineLayout()
{
    // Kind 5 is a sum and kind 0 an average, so quantity and amount are totalled while price is
    // averaged.
    auto qty = Col("数量", "qty", 70, 3, EditorKind::Money);
    qty.decimals = 2;
    qty.displayFormat = "#,##0.##";
    qty.footer = true;
    qty.footerKind = 5;
    qty.groupFooter = true;
    qty.groupFooterKind = 5;
    auto price = Col("单价", "price", 80, 4, EditorKind::Money);
    price.decimals = 2;
    price.displayFormat = "#,##0.00";
    price.footer = true;
    price.footerKind = 0;
    auto amt = Col("金额", "amt", 100, 5, EditorKind::Money, true);
    amt.decimals = 2;
    amt.displayFormat = "#,##0.00";
    amt.footer = true;
    amt.footerKind = 5;
    amt.groupFooter = true;
    amt.groupFooterKind = 5;
    // Position 1 puts the amount summary in the group's heading row. Quantity keeps the default
    // position and lands in the group's footer row, so one layout covers both places.
    amt.groupFooterPosition = 1;
    // Callers rely on the index of each entry: GridFooters changes the price as layout[3] and
    // GridGroups removes entries by index. A column inserted before the end shifts what those
    // tests touch.
    return {Col("产品编号", "tablecode", 100, 1, EditorKind::Popup), Col("产品名称", "name", 160, 2), qty, price, amt,
            Col("说明", "d_remark", 120, 6, EditorKind::Combo), Col("停用", "useflag", 50, 7, EditorKind::CheckBox),
            Col("开单日期", "billdate", 90, 8, EditorKind::Date), Col("状态", "billstate", 80, 9, EditorKind::ValueList)};
}

QStringList HeaderCaptions(QTableView* view)
{
    // A column that is hidden in the layout or lacking in the table has no section in the model,
    // so this list shows in one comparison which columns were built and in what order.
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

QString ShotDir()
{
    // mkpath() also succeeds when the folder exists, so repeated runs write to the same place and
    // replace images of the same name.
    const QString dir = QDir::temp().filePath(QStringLiteral("grid_shots"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST(GridModel, EditsGoThroughTheRowSetAndAreTracked)
{
    RowSet rows = Lines(3);
    GridTableModel model;
    QTableView view;
    // The columns are built while the model has no rows yet; attaching the row set afterwards must
    // still give working columns.
    static_cast<void>(BuildGrid(&view, LineLayout(), &model, {.checkColumn = true}));
    model.setRowSet(&rows);
    const int name = model.columnOf("name");
    const int qty = model.columnOf("qty");
    const int amt = model.columnOf("amt");
    const int flag = model.columnOf("useflag");
    ASSERT_EQ(name, 2); // after the check column and the code

    EXPECT_TRUE(model.setData(model.index(1, name), QStringLiteral("新名称"), Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(1, qty), QStringLiteral("4.5"), Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(2, flag), Qt::Checked, Qt::CheckStateRole));
    // A refused edit must leave no trace. Quantity stays at the 4.5 accepted before, and amount
    // stays at 2 * 13.5 = 27. The latter also shows that the model does not recompute the amount
    // from its neighbours, since 4.5 * 13.5 would be 60.75.
    EXPECT_FALSE(model.setData(model.index(1, amt), 1.0, Qt::EditRole)); // read-only column
    EXPECT_FALSE(model.setData(model.index(1, qty), QStringLiteral("abc"), Qt::EditRole));

    EXPECT_EQ(rows.text(1, "name"), QStringLiteral("新名称"));
    // The row set keeps the loaded value beside the edited one, so both can be read after the
    // change.
    EXPECT_EQ(rows.storedValue(1, "name").toString(), QStringLiteral("产品名称2"));
    EXPECT_DOUBLE_EQ(rows.number(1, "qty"), 4.5);
    EXPECT_EQ(rows.integer(2, "useflag"), 1);
    EXPECT_DOUBLE_EQ(rows.number(1, "amt"), 2 * 13.5);
    // Row 1 was edited twice but is listed once.
    EXPECT_EQ(rows.modifiedRows(), (QVector<int>{1, 2}));
    EXPECT_EQ(rows.rowState(0), RowState::Unchanged);

    // The check column selects rows without touching the table.
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.checkedRows(), QVector<int>{0});
    EXPECT_EQ(rows.rowState(0), RowState::Unchanged);

    // Three rows, one appended and one removed leave three. The removed row was a loaded one, so
    // it is remembered in removedRows(), and the vertical header is renumbered from 1, which makes
    // the last row read 3.
    const int added = model.appendRow();
    EXPECT_EQ(rows.rowState(added), RowState::Inserted);
    model.removeRows({0});
    EXPECT_EQ(rows.removedRows().size(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);

    // A number pasted as a Chinese input method typed it.
    EXPECT_TRUE(model.setData(model.index(0, qty), QStringLiteral("１２。５"), Qt::EditRole));
    // Index 0 now means the former row 1, as the first row is gone. The full-width digits and the
    // ideographic full stop are converted before parsing, so the edit value is the number 12.5 and
    // not the typed text.
    EXPECT_DOUBLE_EQ(model.data(model.index(0, qty), Qt::EditRole).toDouble(), 12.5);
}

TEST(GridBuild, AppliesOrderCaptionsWidthsHiddenAndReadOnly)
{
    RowSet rows = Lines(2);
    // The entries are listed out of order: 30, 10, 20, 25 and 5. The entry with order 5 has no
    // column in the table and the one with 20 is hidden below, which leaves name, price and amount
    // at positions 0, 1 and 2.
    QVector<GridColumnLayout> layout{Col("金额", "amt", 111, 30, EditorKind::Money, true), Col("产品名称", "name", 222, 10),
                                     Col("说明", "d_remark", 90, 20), Col("单价", "price", 80, 25),
                                     Col("不存在", "no_such_column", 70, 5)};
    layout[2].shown = false;
    layout[3].caption = QStringLiteral("自定义单价");
    layout[0].decimals = 2;
    GridTableModel model;
    QTableView view;
    view.resize(800, 300);
    model.setRowSet(&rows);
    const GridBuildResult result = BuildGrid(&view, layout, &model);
    EXPECT_EQ(result.skippedColumns, QStringList{"no_such_column"});
    // A layout entry without a matching column is reported through skippedColumns alone; it does
    // not produce a message, and the other columns are still built.
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(HeaderCaptions(&view), (QStringList{"产品名称", "自定义单价", "金额"}));
    EXPECT_EQ(view.columnWidth(0), 222);
    EXPECT_EQ(view.columnWidth(1), 80);
    EXPECT_EQ(view.columnWidth(2), 111);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    // Row 0 has the amount 1 * 12.5. This entry sets no display format, only two decimals, and
    // those alone pad the text to 12.50.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("12.50"));
    // Widths survive a reload of the table.
    rows = Lines(5);
    // The assignment replaced the contents of the same object, so the model's pointer still leads
    // to the new rows; reload() is what tells the model that they changed.
    model.reload();
    EXPECT_EQ(view.columnWidth(0), 222);
    EXPECT_EQ(model.rowCount(), 5);
    // Read-only grid.
    static_cast<void>(BuildGrid(&view, layout, &model, {.readOnly = true}));
    // The same name column was editable after the previous build, so the grid-wide option takes
    // precedence over the column's own setting.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(GridBuild, DisplayFormatsValueListsAndDates)
{
    RowSet rows = Lines(6);
    rows.setValue(0, "amt", 1234567.891);
    GridTableModel model;
    QTableView view;
    model.setRowSet(&rows);
    static_cast<void>(BuildGrid(&view, LineLayout(), &model, {.statusLists = true}));
    const int amt = model.columnOf("amt");
    const int state = model.columnOf("billstate");
    const int date = model.columnOf("billdate");
    EXPECT_EQ(model.data(model.index(0, amt), Qt::DisplayRole).toString(), QStringLiteral("1,234,567.89"));
    // Row 0 carries status 2, which the status list turns into a caption and an icon. Row 1
    // carries 0 and shows as empty text instead of the raw number.
    EXPECT_EQ(model.data(model.index(0, state), Qt::DisplayRole).toString(), QStringLiteral("已作废"));
    EXPECT_FALSE(model.data(model.index(0, state), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(model.data(model.index(1, state), Qt::DisplayRole).toString(), QString());
    // The cell holds 2024-03-01 10:00:00; the date column leaves the time out of the display.
    EXPECT_EQ(model.data(model.index(0, date), Qt::DisplayRole).toString(), QStringLiteral("2024-03-01"));
    // Without status lists a value list has no entries and shows nothing.
    static_cast<void>(BuildGrid(&view, LineLayout(), &model, {}));
    EXPECT_EQ(model.data(model.index(0, model.columnOf("billstate")), Qt::DisplayRole).toString(), QString());
}

TEST(GridFooters, SummariesAndTheTotalRule)
{
    // Ten rows give a quantity total of 34 and a price total of 134, so the price average is 13.4.
    // Expected texts go through FormatDisplayNumber(), so this test is about the figures; literal
    // formatted text is checked in the display format test above.
    RowSet rows = Lines(10);
    DataGrid grid;
    grid.setRows(&rows);
    static_cast<void>(grid.build(LineLayout(), {.footers = true, .totalRule = true}));
    GridTableModel* model = grid.model();
    double qty = 0, amt = 0, price = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        qty += rows.number(r, "qty");
        amt += rows.number(r, "amt");
        price += rows.number(r, "price");
    }
    // The code column has no summary of its own and takes the total label. The name column has
    // none either and stays blank.
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("tablecode")), QStringLiteral("合计"));
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("qty")), FormatDisplayNumber(qty, "#,##0.##"));
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("amt")), FormatDisplayNumber(amt, "#,##0.00"));
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("price")), FormatDisplayNumber(price / 10, "#,##0.00"));
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("name")), QString());
    // The grid is never shown in this test, so isVisible() would be false whatever the footer's
    // state. isVisibleTo() asks whether the footer would show along with its parent.
    EXPECT_TRUE(grid.footer()->isVisibleTo(&grid));

    // An edit changes the footer.
    model->setData(model->index(0, model->columnOf("qty")), rows.number(0, "qty") + 100, Qt::EditRole);
    // Row 0 goes from 1 to 101 and the total from 34 to 134, without a rebuild or reload.
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("qty")), FormatDisplayNumber(qty + 100, "#,##0.##"));

    // Each summary kind over the same column.
    struct Case {
        int kind;
        double expected;
    } cases[] = {{0, price / 10}, {1, 10}, {2, 14.5}, {3, 12.5}, {5, price}};
    // Prices run 12.5, 13.5, 14.5 and repeat, so the kinds give average 13.4, count 10, largest
    // 14.5, smallest 12.5 and sum 134. The kind is part of the layout, hence a rebuild per case.
    // The model pointer taken earlier stays in use, because build() refills the same model.
    for (const Case& c : cases) {
        auto layout = LineLayout();
        layout[3].footerKind = c.kind;
        layout[3].displayFormat = "0.00";
        static_cast<void>(grid.build(layout, {.footers = true}));
        EXPECT_EQ(grid.footer()->textAt(model->columnOf("price")), FormatDisplayNumber(c.expected, "0.00")) << c.kind;
    }
    // A total wider than its column widens the column: no digit is dropped.
    static_cast<void>(grid.build(LineLayout(), {.footers = true}));
    const int qtyColumn = model->columnOf("qty");
    // The other nine rows add up to 33, so the total becomes 123,456,789,045.
    ASSERT_TRUE(model->setData(model->index(0, qtyColumn), 123456789012.0, Qt::EditRole));
    const QString total = grid.footer()->textAt(qtyColumn);
    EXPECT_TRUE(total.startsWith("123,456,789,")) << total.toStdString();
    EXPECT_GE(grid.view()->columnWidth(qtyColumn), grid.footer()->widthNeeded(qtyColumn));
    // The comparison before this one would also pass if widthNeeded() were zero. This lower bound
    // shows that the long text was really measured.
    EXPECT_GT(grid.footer()->widthNeeded(qtyColumn), QFontMetrics(grid.footer()->font()).horizontalAdvance("3,456,789"));

    // No footers wanted: none computed and the footer row hidden.
    static_cast<void>(grid.build(LineLayout(), {}));
    EXPECT_EQ(grid.footer()->textAt(model->columnOf("amt")), QString());
    EXPECT_FALSE(grid.footer()->isVisibleTo(&grid));
}

TEST(GridGroups, GroupRowsAndGroupSummaries)
{
    RowSet rows;
    // Both A rows are separated by the B row. Starting a new group at each change of code would
    // give four groups; gathering equal codes gives the three expected below.
    rows.assign({{"tablecode", ColumnType::Text}, {"name", ColumnType::Text}, {"qty", ColumnType::Float}, {"amt", ColumnType::Float}},
                {{"A", "甲", 1.0, 10.0}, {"B", "乙", 2.0, 20.0}, {"A", "甲", 3.0, 30.0}, {"C", "丙", 4.0, 40.0}});
    auto layout = LineLayout();
    // Removing from the back first keeps index 3 pointing at the price when the second call runs.
    layout.remove(5, 4); // keep code, name, qty, price, amt
    layout.remove(3);    // no price column in this table
    DataGrid grid;
    grid.setRows(&rows);
    static_cast<void>(grid.build(layout, {.footers = true, .totalRule = true, .groupColumn = "tablecode", .groupSummaries = true}));
    // With a group column the view shows a GroupedGridModel on top of the base model. Row numbers
    // of the two then differ, and sourceRow() leads from a view row to its row in the row set.
    auto* grouped = qobject_cast<GroupedGridModel*>(grid.view()->model());
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->groupCount(), 3);
    GridTableModel* base = grid.model();
    const int code = base->columnOf("tablecode");
    const int qty = base->columnOf("qty");
    const int amt = base->columnOf("amt");
    // Group A: group row, two data rows, footer row.
    using K = GroupedGridModel::RowKind;
    // Three group rows, four data rows and three footers make ten view rows, with the groups in
    // the order A, B, C.
    const QVector<K> kinds{K::Group, K::Data, K::Data, K::GroupFooter, K::Group, K::Data, K::GroupFooter,
                           K::Group, K::Data, K::GroupFooter};
    ASSERT_EQ(grouped->rowCount(), kinds.size());
    for (int r = 0; r < kinds.size(); ++r)
        EXPECT_EQ(grouped->rowKind(r), kinds[r]) << r;
    auto text = [&](int row, int column) { return grouped->data(grouped->index(row, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(text(0, code), QStringLiteral("▾ 产品编号：A"));
    // Group A holds amounts 10 and 30 and quantities 1 and 3, which gives 40 in the heading row
    // and 4 in the footer row.
    EXPECT_EQ(text(0, amt), FormatDisplayNumber(40, "#,##0.00")); // position 1: in the group row
    EXPECT_EQ(text(3, qty), QStringLiteral("4"));                  // position 0: in the group footer
    EXPECT_EQ(text(3, code), QStringLiteral("小计"));
    EXPECT_EQ(grouped->sourceRow(2), 2);
    // Numbering counts data rows in grouped order. The second A line is therefore number 2,
    // although it is the third row of the row set, and group rows get no number.
    EXPECT_EQ(grouped->headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 2);
    EXPECT_EQ(grouped->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(grid.footer()->textAt(code), QStringLiteral("合计"));
    // 10 + 20 + 30 + 40 = 100: group headings and subtotals are not counted in again.
    EXPECT_EQ(grid.footer()->textAt(amt), FormatDisplayNumber(100, "#,##0.00"));

    // "收拢" leaves the group rows; one group opened again shows its rows and
    // footer, numbered as they were; "展开" shows everything.
    grouped->setAllCollapsed(true);
    ASSERT_EQ(grouped->rowCount(), 3);
    EXPECT_EQ(text(1, code), QStringLiteral("▸ 产品编号：B"));
    // With all groups collapsed each takes one view row, so row 2 is group C. Opening it adds its
    // single data row and its footer, 3 + 2 = 5.
    grouped->toggleGroupAt(2);
    ASSERT_EQ(grouped->rowCount(), 5);
    EXPECT_EQ(grouped->rowKind(3), K::Data);
    // The C line keeps number 4, so the three data rows hidden above it still count.
    EXPECT_EQ(grouped->headerData(3, Qt::Vertical, Qt::DisplayRole).toInt(), 4);
    EXPECT_FALSE(grouped->isGroupCollapsed(2));
    grouped->toggleGroupAt(3); // a data row toggles nothing
    EXPECT_EQ(grouped->rowCount(), 5);
    grouped->setAllCollapsed(false);
    EXPECT_EQ(grouped->rowCount(), kinds.size());
    EXPECT_EQ(grid.footer()->textAt(amt), FormatDisplayNumber(100, "#,##0.00"));
}

TEST(GridEmpty, NoticeOverAnEmptyGridAndMessageForAnEmptyLayout)
{
    RowSet rows = Lines(0);
    DataGrid grid;
    grid.resize(600, 300);
    grid.setRows(&rows);
    static_cast<void>(grid.build(LineLayout()));
    // The notice is checked with isVisible(), which is false for a child of a widget that was not
    // shown, so show() has to come first.
    grid.show();
    QLabel* notice = EmptyGridNotice(grid.view());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("提示：当前没有可显示的数据！"));
    grid.model()->appendRow();
    // Appending through the model is enough to hide the notice; no reload is needed.
    EXPECT_FALSE(notice->isVisible());

    // A layout without rows: no columns, a message, the table still usable.
    const GridBuildResult result = grid.build({});
    EXPECT_EQ(result.columnCount, 0);
    EXPECT_EQ(grid.model()->columnCount(), 0);
    EXPECT_EQ(result.message, EmptyLayoutMessage());
    // The row appended above is still there, so the row set is closed and the grid reloaded before
    // the notice is expected back. Its text then speaks of the missing layout and no longer of
    // missing data.
    rows.close();
    grid.reload();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), EmptyLayoutMessage());
    // Painting without columns has no result to compare; it just has to complete.
    grid.repaint();
}

TEST(GridEditors, EachKindGetsItsEditor)
{
    RowSet rows = Lines(2);
    // LineLayout() has no picture or calculator column, so two are added over columns already in
    // use. From here d_remark is both Combo and Picture, and qty both Money and Calculator.
    GridColumnLayout pic = Col("图片", "d_remark", 60, 10, EditorKind::Picture);
    GridColumnLayout calc = Col("数量计算", "qty", 60, 11, EditorKind::Calculator);
    auto layout = LineLayout();
    layout << pic << calc;
    DataGrid grid;
    grid.setRows(&rows);
    static_cast<void>(grid.build(layout, {.statusLists = true}));
    GridItemDelegate* delegate = grid.delegate();
    ASSERT_NE(delegate, nullptr);
    QVector<GridPopupRequest> requests;
    delegate->setPopupHook([&](const GridPopupRequest& r) { requests << r; });
    delegate->setProposals("d_remark", {"加急", "含税"});
    QWidget parent;
    QStyleOptionViewItem option;
    struct Case {
        EditorKind kind;
        const char* className; // nullptr: no editor widget
    } cases[] = {
        {EditorKind::Text, "QLineEdit"},      {EditorKind::Picture, nullptr},          {EditorKind::CheckBox, nullptr},
        {EditorKind::ValueList, "QComboBox"}, {EditorKind::Money, "GridNumberEdit"}  ,   {EditorKind::Popup, "GridPopupEdit"},
        {EditorKind::Date, "QDateEdit"},      {EditorKind::Calculator, "GridCalcEdit"}, {EditorKind::Combo, "QComboBox"},
    };
    GridTableModel* model = grid.model();
    for (const Case& c : cases) {
        int column = -1;
        // There is no break, so the last column of a kind wins: Money is tried on the amount, not
        // the quantity. The values typed there stay in the editor, as no setModelData() follows
        // for that kind.
        for (int i = 0; i < model->columnCount(); ++i)
            if (model->def(i) && model->def(i)->kind == c.kind)
                column = i;
        ASSERT_GE(column, 0) << int(c.kind);
        const QModelIndex index = model->index(0, column);
        QWidget* editor = delegate->createEditor(&parent, option, index);
        if (!c.className) {
            // Null is the right answer for these kinds, and leaving the pass here keeps the null
            // pointer away from setEditorData().
            EXPECT_EQ(editor, nullptr) << int(c.kind);
            continue;
        }
        ASSERT_NE(editor, nullptr) << int(c.kind);
        // className() names the most derived class that has Q_OBJECT. A grid editor without that
        // macro would report its Qt base class and fail here.
        EXPECT_STREQ(editor->metaObject()->className(), c.className);
        delegate->setEditorData(editor, index);
        if (c.kind == EditorKind::Combo) {
            auto* box = static_cast<QComboBox*>(editor);
            EXPECT_TRUE(box->isEditable());
            EXPECT_EQ(box->count(), 2);
        }
        if (c.kind == EditorKind::ValueList) {
            EXPECT_EQ(static_cast<QComboBox*>(editor)->itemText(0), QStringLiteral("已作废"));
        }
        if (c.kind == EditorKind::Money) {
            // The layout shows two decimals; the editor keeps what is typed.
            auto* number = static_cast<GridNumberEdit*>(editor);
            number->setValue(3.337);
            EXPECT_EQ(number->text(), QStringLiteral("3.337"));
            number->setValue(100);
            EXPECT_EQ(number->text(), QStringLiteral("100"));
        }
        if (c.kind == EditorKind::Popup) {
            // Emitted by hand in place of a user's press. The delegate has to turn it into exactly
            // one request that names the column and the editor it came from.
            emit static_cast<GridPopupEdit*>(editor)->popupRequested();
            ASSERT_EQ(requests.size(), 1);
            EXPECT_EQ(requests[0].column, QStringLiteral("tablecode"));
            EXPECT_EQ(requests[0].editor, editor);
        }
        if (c.kind == EditorKind::Calculator) {
            // The expression is evaluated when the editor is committed: 2*(3+4) replaces the
            // quantity 1 with 14. The unfinished 2* cannot be evaluated and leaves 14 in place,
            // instead of writing 0 or a partial result.
            static_cast<GridCalcEdit*>(editor)->setText("2*(3+4)");
            delegate->setModelData(editor, model, index);
            EXPECT_DOUBLE_EQ(rows.number(0, "qty"), 14.0);
            static_cast<GridCalcEdit*>(editor)->setText("2*");
            delegate->setModelData(editor, model, index);
            EXPECT_DOUBLE_EQ(rows.number(0, "qty"), 14.0);
        }
        if (c.kind == EditorKind::Date) {
            static_cast<QDateEdit*>(editor)->setDate(QDate(2024, 5, 31));
            delegate->setModelData(editor, model, index);
            // Row 0 started with a time of 10:00:00; committing the editor writes the date alone.
            EXPECT_EQ(rows.text(0, "billdate"), QStringLiteral("2024-05-31"));
        }
        // Deleting the child also takes it off the parent's list, so the parent does not free it a
        // second time.
        delete editor;
    }
    // Kind 8 built as plain text where the window says so.
    static_cast<void>(grid.build(layout, {.comboAsText = true}));
    // Two columns show d_remark at this point, so the check relies on columnOf() finding the
    // former combo column and not the picture one.
    EXPECT_EQ(grid.model()->def(grid.model()->columnOf("d_remark"))->kind, EditorKind::Text);
}

TEST(GridScreens, HundredRowsWithFootersAndLargeTablesScroll)
{
    RowSet rows = Lines(100);
    DataGrid grid;
    grid.resize(1000, 420);
    grid.setRows(&rows);
    static_cast<void>(grid.build(LineLayout(), {.statusLists = true, .footers = true, .totalRule = true, .checkColumn = true}));
    grid.show();
    grid.view()->selectRow(2);
    grid.view()->selectRow(3);
    // Lets pending layout and paint events run, so that the image shows the settled grid.
    QApplication::processEvents();
    const QImage shot = grid.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QDir(ShotDir()).filePath("grid_100_rows.png"));

    // A large table: models only, so building, scrolling to the end and painting stay quick.
    RowSet big = Lines(100000);
    // The clock starts after the 100,000 rows exist and is read before the image is saved. The
    // 3000 ms thus cover handing over the rows, scrolling and painting with footers on, but not
    // making test data or writing the file.
    QElapsedTimer clock;
    clock.start();
    grid.setRows(&big);
    grid.view()->scrollToBottom();
    QApplication::processEvents();
    const QImage bottom = grid.grab().toImage();
    const qint64 elapsed = clock.elapsed();
    bottom.save(QDir(ShotDir()).filePath("grid_100000_rows_bottom.png"));
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(grid.model()->rowCount(), 100000);
}
