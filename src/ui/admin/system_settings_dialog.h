#pragma once
// The system settings "系统设置": the function settings and the numbering
// rules, edited in two grids and saved together.

#include "core/db/row_set.h"

#include <QDialog>

class DataGrid;
class TFrm_Main;

class TFrm_Clt_SysCfg : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_SysCfg(QWidget* parent = nullptr);

    RowSet& settings() { return settings_; }
    RowSet& rules() { return rules_; }
    DataGrid* settingsGrid() const { return settingsGrid_; }
    DataGrid* rulesGrid() const { return rulesGrid_; }
    bool busy() const { return pending_ > 0; }
    bool saved() const { return saved_; }

public slots:
    // "保存(&S)".
    void save();

private:
    void load();
    void commitEdits();

    RowSet settings_;
    RowSet rules_;
    DataGrid* settingsGrid_;
    DataGrid* rulesGrid_;
    int pending_ = 0;
    bool saved_ = false;
    bool posting_ = false;
};

// Registers "系统设置": the dialog, then the application state read again after a save.
void RegisterSystemSettings(TFrm_Main& main);
