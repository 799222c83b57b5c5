#pragma once
// The column layout editor "表格列配置": the operator renames, resizes,
// reorders, shows and hides the columns of one grid. It edits his own rows in
// the operators' layouts and can throw them away to return to the delivered layout.

#include "core/common/outcome.h"
#include "core/db/row_set.h"

#include <QDialog>
#include <functional>

class DataGrid;
class QPushButton;

class GridLayoutEditor : public QDialog {
    Q_OBJECT
public:
    explicit GridLayoutEditor(const QString& layoutName, QWidget* parent = nullptr);

    // True once a save or a restore was started.
    bool changed() const { return changed_; }
    QString layoutName() const { return layoutName_; }
    // The rows being edited (all rows of the layout, hidden ones included).
    RowSet& rows() { return rows_; }
    DataGrid* grid() const { return grid_; }
    bool busy() const { return busy_; }

    // Messages and questions; tests replace them.
    void setMessageHandlers(std::function<void(const QString&)> info, std::function<bool(const QString&)> ask);

public slots:
    void load();
    void save();
    void restoreDefaults();

signals:
    // A load, save or restore has finished (its message, if any, shown).
    void taskFinished();

private:
    void showRows();

    QString layoutName_;
    RowSet rows_;
    bool changed_ = false;
    bool busy_ = false;
    DataGrid* grid_;
    QPushButton* restoreButton_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
    std::function<void(const QString&)> info_;
    std::function<bool(const QString&)> ask_;
};

// Ok when the operator may change column layouts, else refused with the refusal text.
Outcome CheckGridLayoutEditor();

// Checks the authority, opens the editor modally for a layout and returns
// whether the layout changed (the caller then rebuilds its grid).
bool EditGridLayout(const QString& layoutName, QWidget* parent = nullptr);
