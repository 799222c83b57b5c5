#pragma once
// The staff list "员工目录" and the staff dialog "员工资料" with its tabs
// "基本信息" and "权限设置".

#include "core/master/staff_record.h"
#include "ui/master/master_list.h"
#include "ui/master/record_form_dialog.h"

class AuthorityGrid;
class LookupBox;
class QComboBox;
class QDateEdit;
class QProgressBar;

MasterListConfig StaffListConfig();
MasterEditConfig StaffEditConfig();

class StaffListWindow : public MasterListWindow {
    Q_OBJECT
public:
    explicit StaffListWindow(QWidget* parent = nullptr);

protected:
    std::unique_ptr<MasterEditDialog> createEditor(int openMode) override;
};

// The fields' control names: Edit1 … Edit14, Box_Department (line edits);
// Box_Sex, Box_EDU (choices); Edit_D1 … Edit_D3 (dates); CB_LZ, CB_DL, CB_ZG,
// CB_KJ, CB_SKR, CB_YWY, CB_GLY (flags).
class StaffDialog : public RecordFormDialog {
    Q_OBJECT
public:
    // defaultDepartment presets the department of a new record ("" for none).
    StaffDialog(int openMode, DataGrid* listGrid, const QString& defaultDepartment, QWidget* parent = nullptr);

    // Controls by their control names, for callers that find controls by name.
    QComboBox* choice(const QString& name) const;
    QCheckBox* flag(const QString& name) const;
    QDate date(const QString& name) const;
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
    QLineEdit* phoneEdit_;
    QDateEdit* birthdayEdit_;
    QComboBox* sexChoice_;
    QLineEdit* nativePlaceEdit_;
    QComboBox* educationChoice_;
    QLineEdit* majorEdit_;
    QLineEdit* schoolEdit_;
    QLineEdit* jobEdit_;
    LookupBox* departmentBox_;
    QDateEdit* entryDateEdit_;
    QDateEdit* leaveDateEdit_;
    QLineEdit* idCardEdit_;
    QLineEdit* zipEdit_;
    QLineEdit* addressEdit_;
    QLineEdit* wechatEdit_;
    QLineEdit* emailEdit_;
    QLineEdit* qqEdit_;
    QCheckBox* leftFlag_;
    QCheckBox* loginFlag_;
    QCheckBox* supervisorFlag_;
    QCheckBox* accountantFlag_;
    QCheckBox* payeeFlag_;
    QCheckBox* salespersonFlag_;
    QCheckBox* administratorFlag_;
    QString defaultDepartment_;
    AuthorityGrid* authorities_;
    QProgressBar* activity_;
    RowSet authorityRows_;
};
