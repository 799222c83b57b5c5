#pragma once
// The staff list "员工目录" and the staff dialog "员工资料" with its tabs
// "基本信息" and "权限设置".

#include "core/master/staff_record.h"
#include "ui/master/master_list.h"
#include "ui/master/record_form_dialog.h"

class AuthorityGrid;
class QComboBox;
class QDateEdit;
class QProgressBar;

MasterListConfig StaffListConfig();
MasterEditConfig StaffEditConfig();

class TFrm_AA_StaffList : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_StaffList(QWidget* parent = nullptr);

protected:
    std::unique_ptr<MasterEditDialog> createEditor(int openMode) override;
};

// Fields by their control names: Edit1 … Edit14, Box_Department (line edits);
// Box_Sex, Box_EDU (choices); Edit_D1 … Edit_D3 (dates); CB_LZ, CB_DL, CB_ZG,
// CB_KJ, CB_SKR, CB_YWY, CB_GLY (flags).
class TFrm_AA_StaffEdit1 : public RecordFormDialog {
    Q_OBJECT
public:
    // defaultDepartment presets the department of a new record ("" for none).
    TFrm_AA_StaffEdit1(int openMode, DataGrid* listGrid, const QString& defaultDepartment, QWidget* parent = nullptr);

    QComboBox* choice(const QString& name) const;
    QCheckBox* flag(const QString& name) const;
    QDate date(const QString& name) const;
    void setDate(const QString& name, const QDate& date);
    AuthorityGrid* authorityGrid() const { return authorities_; }
    // Whether the tab "权限设置" is offered.
    bool authorityTabShown() const;
    StaffRecord input() const;

protected:
    bool validate() override;
    std::function<Outcome()> prepareSave(int saveMode, RowSet* target) override;
    void showRecord() override;
    void clearForNew() override;
    void startExtraLoads() override;

private:
    QString defaultDepartment_;
    AuthorityGrid* authorities_;
    QProgressBar* activity_;
    RowSet authorityRows_;
};
