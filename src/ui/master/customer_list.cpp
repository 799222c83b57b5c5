/*
 * Sets up the shared list window and record form for customers. The list window hands its grid to
 * the dialog it creates, and the dialog moves data between form fields and a CustomerRecord:
 * showRecord() fills the fields from the loaded row, input() reads them back. Saving goes through
 * prepareSave(), which turns that input into an insert or update packed in a function for the
 * caller to run. List and dialog name the same source, layout and authority module, so a change to
 * one of these belongs in both configurations.
 */
#include "ui/master/customer_list.h"

#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/master/lookup_box.h"
#include "ui/master/record_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

MasterListConfig CustomerListConfig()
{
    MasterListConfig c;
    c.caption = QStringLiteral("客户目录");
    c.source = CustomerSource();
    // Columns come from the same source definition as the data, so the list has no column set of
    // its own to keep in step.
    c.columns = CustomerSource().columns;
    c.layoutName = GridLayoutName::Customers;
    c.module = AuthModule::Customers;
    c.searchItems = CustomerSearchItems();
    c.searchCondition = CustomerSearchCondition;
    c.batchUpdates = CustomerBatchUpdates();
    return c;
}

MasterEditConfig CustomerEditConfig()
{
    MasterEditConfig c;
    c.caption = QStringLiteral("客户资料");
    c.source = CustomerSource();
    c.layoutName = GridLayoutName::Customers;
    c.module = AuthModule::Customers;
    return c;
}

// ---------------------------------------------------------------- list

CustomerListWindow::CustomerListWindow(QWidget* parent) : MasterListWindow(CustomerListConfig(), parent)
{
    setObjectName(QStringLiteral("TFrm_AA_CompanyList"));
}

// Only mode 0 takes over the category chosen in the list; other modes pass id 0 and an empty name.
// With category 7 selected, mode 0 starts the dialog with 7 and its name, and mode 2 with 0.
std::unique_ptr<MasterEditDialog> CustomerListWindow::createEditor(int openMode)
{
    return std::make_unique<CustomerDialog>(openMode, grid(), openMode == 0 ? categoryId() : 0,
                                                  openMode == 0 ? categoryName() : QString(), this);
}

// ---------------------------------------------------------------- dialog

CustomerDialog::CustomerDialog(int openMode, DataGrid* listGrid, int defaultCategoryId,
                                           const QString& defaultCategoryName, QWidget* parent)
    : RecordFormDialog(CustomerEditConfig(), openMode, listGrid, defaultCategoryId, defaultCategoryName, parent)
{
    setObjectName(QStringLiteral("TFrm_AA_CompanyEdit1"));
    RecordForm* f = form();
    // Added in the order Enter walks through them.
    addNameAndCode(QStringLiteral("客户名称："), QStringLiteral("客户编号"));
    phoneEdit_ = f->addField("Edit4", "联系电话：", 1, 1, 100);
    categoryBox_ = f->addCategoryBox("Box_Goodstype", "类别：", 2, 0, CustomerCategories());
    linkmanEdit_ = f->addField("Edit5", "联系人：", 2, 1, 50);
    wechatEdit_ = f->addField("Edit6", "微信：", 3, 0, 50);
    zipEdit_ = f->addField("Edit7", "邮编：", 3, 1, 10);
    addressEdit_ = f->addField("Edit8", "地址：", 4, 0, 100);
    websiteEdit_ = f->addField("Edit9", "网址：", 4, 1, 50);
    emailEdit_ = f->addField("Edit10", "邮箱：", 5, 0, 50);
    qqEdit_ = f->addField("Edit11", "QQ：", 5, 1, 50);
    f->addRemark(6, 255);
    f->addStatus(7);
    resize(720, 400);
}

// Collects the form as it stands, without checking it. Upper-casing touches the returned name
// only: with the setting on, "Acme" in the field gives "ACME" in the record while the field keeps
// showing "Acme".
CustomerRecord CustomerDialog::input() const
{
    CustomerRecord r;
    // With the setting "lower2upper" customer names are kept in upper case.
    r.name = App().settings.lower2Upper ? nameEdit()->text().toUpper() : nameEdit()->text();
    r.namecode = initialsEdit()->text();
    r.tablecode = codeEdit()->text();
    r.phone = phoneEdit_->text();
    // The category travels as an id and a display name, read from two places; showRecord() sets
    // both in one call so that they agree.
    r.companytypeid = form()->categoryId();
    r.companytypeName = categoryBox_->text();
    r.linkman = linkmanEdit_->text();
    r.wxcode = wechatEdit_->text();
    r.zip = zipEdit_->text();
    r.adr = addressEdit_->text();
    r.url = websiteEdit_->text();
    r.email = emailEdit_->text();
    r.qq = qqEdit_->text();
    r.remark = form()->remark()->toPlainText();
    r.stopped = form()->status()->isChecked();
    return r;
}

bool CustomerDialog::validate()
{
    return requireNameAndCode(QStringLiteral("客户名称不能为空！"), QStringLiteral("客户编号不能为空！"));
}

// Fields, time, operator and database are read here, before the returned function exists. That
// function captures copies and not the dialog, so later typing can't change what it saves.
std::function<Outcome()> CustomerDialog::prepareSave(int saveMode, RowSet* target)
{
    const CustomerRecord edited = input();
    const QDateTime now = QDateTime::currentDateTime();
    const ActingOperator actor = App().session.acting();
    const Database db = App().database;
    // Mode 2 updates the record under recordKey(); any other mode inserts. The update also
    // receives the record as loaded, next to the edited one, so row 0 of record() must be present.
    if (saveMode == 2) {
        const UpdateRecordArgs args =
            CustomerUpdateArgs(recordKey(), edited, CustomerRecord::FromRow(record(), 0), now, actor.name, target);
        return [db, args] { return UpdateRecord(db, args); };
    }
    const InsertRecordArgs args = CustomerInsertArgs(edited, now, actor, target);
    return [db, args] { return InsertRecord(db, args); };
}

// Counterpart of input(): a field added to one must be added to the other, or an edit would save
// something the user never saw.
void CustomerDialog::showRecord()
{
    const RowSet& rows = record();
    const CustomerRecord r = CustomerRecord::FromRow(rows, 0);
    nameEdit()->setText(r.name);
    initialsEdit()->setText(r.namecode);
    codeEdit()->setText(r.tablecode);
    phoneEdit_->setText(r.phone);
    form()->setCategory(r.companytypeid, r.companytypeName);
    linkmanEdit_->setText(r.linkman);
    wechatEdit_->setText(r.wxcode);
    zipEdit_->setText(r.zip);
    addressEdit_->setText(r.adr);
    websiteEdit_->setText(r.url);
    emailEdit_->setText(r.email);
    qqEdit_->setText(r.qq);
    form()->remark()->setPlainText(r.remark);
    form()->status()->setChecked(r.stopped);
    // The stamp is taken straight from the row and is display only; input() doesn't return it.
    form()->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}
