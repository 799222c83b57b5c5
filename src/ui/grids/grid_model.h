#pragma once
// The table model of every grid: the columns of a layout over an in-memory
// table (RowSet). Edits go through RowSet::setValue, so the table remembers
// them for the writers. An optional first column of check boxes selects rows;
// the vertical header carries the 1-based row numbers of the "序号" indicator.
// Footer summaries are computed here over all rows of the table.

#include "core/db/row_set.h"
#include "core/grids/grid_layout.h"
#include "core/grids/summaries.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

// One entry of a value list: a stored value shown as a picture and a description.
struct ValueListEntry {
    QVariant value;
    QIcon icon;
    QString description;
};

// A grid column as built from its layout row.
struct GridColumnDef {
    GridColumnLayout layout;
    EditorKind kind = EditorKind::Text;  // the editor built (kind 8 may be built as kind 0)
    QVector<ValueListEntry> valueList;   // kind 3
};

struct GridFooterDef {
    int column = -1;        // index into the model's column defs
    SummaryKind kind = SummaryKind::None;
    QString format;         // display format; a text without placeholders is shown as it stands
};

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra data role: the GridColumnDef index of a model column (-1 for the check column).
    static constexpr int DefRole = Qt::UserRole + 1;

    explicit GridTableModel(QObject* parent = nullptr);

    // The table shown; not owned. Columns whose data column the table lacks are left out.
    void setRowSet(RowSet* rows);
    RowSet* rowSet() const { return rows_; }
    // Call after the table was reloaded or changed behind the model's back.
    void reload();

    void setColumns(QVector<GridColumnDef> defs);
    const QVector<GridColumnDef>& defs() const { return defs_; }
    // The def index of a model column, -1 for the check column or out of range.
    int defIndex(int column) const;
    const GridColumnDef* def(int column) const;
    // The model column showing a def, -1 when it is left out.
    int columnOfDef(int defIndex) const;
    // The model column bound to a data column (case ignored), -1 when none.
    int columnOf(const QString& dataColumn) const;
    // Data columns of the layout the table does not have (left out).
    QStringList missingColumns() const;

    // Check-box row selection column in front of the layout columns.
    void setCheckColumn(bool on);
    bool hasCheckColumn() const { return checkColumn_; }
    bool isRowChecked(int row) const;
    void setRowChecked(int row, bool checked);
    void setAllChecked(bool checked);
    QVector<int> checkedRows() const;

    // The whole grid read-only (lists and query windows).
    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }

    void setFooters(QVector<GridFooterDef> footers);
    const QVector<GridFooterDef>& footers() const { return footers_; }
    // The footer text under a model column (empty when it has none).
    QString footerText(int column) const;

    // Row editing through the model keeps views and footers in step.
    int appendRow();
    // Appends the rows `sourceRows` of source, column by name (columns the table
    // lacks are dropped); they count as added rows of the table.
    void appendRowsFrom(const RowSet& source, const QVector<int>& sourceRows);
    // Inserts a row before `before` (appends when out of range); returns its index.
    int insertRow(int before);
    void removeRows(QVector<int> rows);
    // Writes a value of the table straight through (any column, shown or not,
    // whatever its editor) and redraws the row; false when row or column is absent.
    bool setCellValue(int row, const QString& column, const QVariant& value);
    // Redraws a row whose values were changed in the table behind the model.
    void refreshRow(int row);

    // The text a cell shows (display formats, value-list descriptions, dates).
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void footersChanged();

private:
    void resolveColumns();
    void invalidateFooters();

    RowSet* rows_ = nullptr;
    QVector<GridColumnDef> defs_;
    QVector<int> visible_; // model column (after the check column) -> def index
    QVector<int> source_;  // def index -> RowSet column, -1 when absent
    bool checkColumn_ = false;
    QVector<bool> checked_;
    bool readOnly_ = false;
    QVector<GridFooterDef> footers_;
    mutable bool footersDirty_ = true;
    mutable QVector<QString> footerTexts_;
};
