#pragma once
// The department list "部门目录" and the department dialog "部门资料".

#include "core/master/department_record.h"
#include "ui/master/fixed_list_window.h"
#include "ui/master/master_edit_dialog.h"

class QCheckBox;
class QLineEdit;
class RecordForm;
class MainWindow;

// The fields' control names: Edit1 name, Edit5 initials, Edit2 person in
// charge, Edit4 bill code, Edit3 remark; CheckBox1 disabled.
class DepartmentDialog : public MasterEditDialog {
    Q_OBJECT
public:
    // listGrid receives the saved row (the list or a lookup's list).
    DepartmentDialog(int openMode, DataGrid* listGrid, QWidget* parent = nullptr);

    // A field by its control name, for callers that find controls by name.
    QLineEdit* field(const QString& name) const;
    QCheckBox* stoppedBox() const;
    DepartmentRecord input() const;

protected:
    bool validate() override;
    std::function<Outcome()> prepareSave(int saveMode, RowSet* target) override;
    void showRecord() override;
    void clearForNew() override;
    QWidget* firstField() const override;

private:
    RecordForm* form_;
    QLineEdit* nameEdit_;
    QLineEdit* initialsEdit_;
    QLineEdit* managerEdit_;
    QLineEdit* billMarkEdit_;
    QLineEdit* remarkEdit_;
};

class DepartmentListWindow : public FixedListWindow {
    Q_OBJECT
public:
    explicit DepartmentListWindow(QWidget* parent = nullptr);

protected:
    std::unique_ptr<MasterEditDialog> createEditor(int openMode) override;
    QString exportCaption() const override { return QStringLiteral("部门目录"); }
};

// Registers "部门目录" with the main window.
void RegisterDepartmentCommand(MainWindow& main);
