/*
 * Supplies the department list and its edit dialog on top of the shared list and dialog classes.
 * The list creates the dialog with its own grid; the dialog fills a form from the loaded
 * DepartmentRecord, checks the name, and packs the save as a function for the caller to run.
 * Registering the command ties a modal list window to the main window.
 */
#include "ui/master/department_windows.h"

#include "core/state/app_state.h"
#include "core/grids/grid_layout.h"
#include "core/master/master_sources.h"
#include "ui/app/main_window.h"
#include "ui/master/master_prompts.h"
#include "ui/master/record_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

MasterEditConfig DepartmentEditConfig()
{
    MasterEditConfig c;
    c.caption = QStringLiteral("部门资料");
    c.source = DepartmentSource();
    c.module = AuthModule::Departments;
    return c;
}

} // namespace

DepartmentDialog::DepartmentDialog(int openMode, DataGrid* listGrid, QWidget* parent)
    : MasterEditDialog(DepartmentEditConfig(), openMode, listGrid, parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_DepartmentEdit1"));
    form_ = new RecordForm(this);
    // Added in the order Enter walks through them.
    nameEdit_ = form_->addField("Edit1", "名称：", 0, 0, 200);
    // The control numbers don't follow the Enter order: Edit5 comes second and Edit3 last. Moving
    // these calls changes how Enter walks, while renaming controls breaks lookups through field().
    initialsEdit_ = form_->addField("Edit5", "助记码：", 1, 0, 200);
    managerEdit_ = form_->addField("Edit2", "负责人：", 2, 0, 50);
    billMarkEdit_ = form_->addField("Edit4", "单据代号：", 3, 0, 10);
    remarkEdit_ = form_->addField("Edit3", "备注：", 4, 0, 255);
    form_->addStatus(5);
    form_->setButtons({saveNewButton(), saveExitButton(), cancelButton()});
    form_->fillInitialsFrom(nameEdit_, initialsEdit_, 200);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives extra height to the form, so the button bar keeps its size at the bottom.
    layout->addWidget(form_, 1);
    layout->addWidget(buttonBar());
    resize(440, 280);
}

QLineEdit* DepartmentDialog::field(const QString& name) const
{
    return form_->field(name);
}

QCheckBox* DepartmentDialog::stoppedBox() const
{
    return form_->status();
}

QWidget* DepartmentDialog::firstField() const
{
    return nameEdit_;
}

DepartmentRecord DepartmentDialog::input() const
{
    // The values are matched by position: name, namecode, controller, billmark, remark, stopped.
    // Five of them are strings, so two swapped entries would still compile and save into the wrong
    // columns.
    return {nameEdit_->text(),     initialsEdit_->text(), managerEdit_->text(),
            billMarkEdit_->text(), remarkEdit_->text(),   form_->status()->isChecked()};
}

// The name is the only required field. After the message the focus returns to it, and false
// reports the input as not acceptable.
bool DepartmentDialog::validate()
{
    if (nameEdit_->text().isEmpty()) {
        MasterInfo(QStringLiteral("名称不能为空，请重新输入！"), this);
        nameEdit_->setFocus();
        return false;
    }
    return true;
}

// Mode 2 updates, any other mode inserts. The input is read now, but App().database is looked up
// only when the returned function runs.
std::function<Outcome()> DepartmentDialog::prepareSave(int saveMode, RowSet* target)
{
    const DepartmentRecord edited = input();
    if (saveMode == 2) {
        const std::optional<UpdateRecordArgs> args =
            DepartmentUpdateArgs(recordKey(), edited, DepartmentRecord::FromRow(record(), 0), target);
        // No update arguments means there is nothing to write, so the function reports that
        // outcome without calling the database.
        if (!args)
            return [] { return Outcome::nothingToDo(); };
        // The arguments are copied out of the optional into the function, which therefore outlives
        // this call and doesn't depend on the dialog.
        return [args = *args] { return UpdateRecord(App().database, args); };
    }
    const InsertRecordArgs args = DepartmentInsertArgs(edited, target);
    return [args] { return InsertRecord(App().database, args); };
}

void DepartmentDialog::showRecord()
{
    const DepartmentRecord r = DepartmentRecord::FromRow(record(), 0);
    nameEdit_->setText(r.name);
    initialsEdit_->setText(r.namecode);
    managerEdit_->setText(r.controller);
    billMarkEdit_->setText(r.billmark);
    remarkEdit_->setText(r.remark);
    form_->status()->setChecked(r.stopped);
}

void DepartmentDialog::clearForNew()
{
    form_->clearAll();
}

// The column keys pick the row fields to show. Despite its name, useflag is shown under the
// heading for disabled, so a tick marks a department that is out of use.
DepartmentListWindow::DepartmentListWindow(QWidget* parent)
    : FixedListWindow(AuthModule::Departments,
                      {{"name", "名称", 160},
                       {"namecode", "助记码", 100},
                       {"controller", "负责人", 90},
                       {"billmark", "单据代号", 80},
                       {"remark", "备注", 200},
                       {"useflag", "停用标志", 70, int(EditorKind::CheckBox)}},
                      parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_DepartmentList"));
    setWindowTitle(QStringLiteral("部门目录"));
    setSource(DepartmentsByName());
}

std::unique_ptr<MasterEditDialog> DepartmentListWindow::createEditor(int openMode)
{
    return std::make_unique<DepartmentDialog>(openMode, grid(), this);
}

// The handler keeps a reference to main, which must outlive it. The window lives on the stack, and
// exec() holds the handler until it is closed.
void RegisterDepartmentCommand(MainWindow& main)
{
    main.registerHandler(QStringLiteral("B_B_DepartmentList"), [&main] {
        DepartmentListWindow window(&main);
        window.exec();
    });
}
