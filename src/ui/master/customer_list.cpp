#include "ui/master/customer_list.h"

#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/master/record_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

MasterListConfig CustomerListConfig()
{
    MasterListConfig c;
    c.caption = QStringLiteral("客户目录");
    c.source = CustomerSource();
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

TFrm_AA_CompanyList::TFrm_AA_CompanyList(QWidget* parent) : MasterListWindow(CustomerListConfig(), parent)
{
    setObjectName(QStringLiteral("TFrm_AA_CompanyList"));
}

std::unique_ptr<MasterEditDialog> TFrm_AA_CompanyList::createEditor(int openMode)
{
    return std::make_unique<TFrm_AA_CompanyEdit1>(openMode, grid(), openMode == 0 ? categoryId() : 0,
                                                  openMode == 0 ? categoryName() : QString(), this);
}

// ---------------------------------------------------------------- dialog

TFrm_AA_CompanyEdit1::TFrm_AA_CompanyEdit1(int openMode, DataGrid* listGrid, int defaultCategoryId,
                                           const QString& defaultCategoryName, QWidget* parent)
    : RecordFormDialog(CustomerEditConfig(), openMode, listGrid, defaultCategoryId, defaultCategoryName, parent)
{
    setObjectName(QStringLiteral("TFrm_AA_CompanyEdit1"));
    RecordForm* f = form();
    // Added in the order Enter walks through them.
    f->addField("Edit1", "客户名称：", 0, 0, 200);
    f->addField("Edit2", "助记码：", 0, 1, 200);
    QLineEdit* code = f->addField("Edit3", "客户编号：", 1, 0, 50);
    code->setPlaceholderText(QStringLiteral("客户编号为空，保存新增时系统自动编号"));
    code->setToolTip(code->placeholderText());
    f->addField("Edit4", "联系电话：", 1, 1, 100);
    f->addCategoryBox("Box_Goodstype", "类别：", 2, 0, CustomerCategories(), "Edit5");
    f->addField("Edit5", "联系人：", 2, 1, 50);
    f->addField("Edit6", "微信：", 3, 0, 50);
    f->addField("Edit7", "邮编：", 3, 1, 10);
    f->addField("Edit8", "地址：", 4, 0, 100);
    f->addField("Edit9", "网址：", 4, 1, 50);
    f->addField("Edit10", "邮箱：", 5, 0, 50);
    f->addField("Edit11", "QQ：", 5, 1, 50);
    f->addRemark(6, 255);
    f->addStatus(7);
    f->fillInitialsFrom("Edit1", "Edit2", 200);
    resize(720, 400);
}

CustomerRecord TFrm_AA_CompanyEdit1::input() const
{
    CustomerRecord r;
    auto text = [this](const char* name) { return form()->field(QString::fromLatin1(name))->text(); };
    // With the setting "lower2upper" customer names are kept in upper case.
    r.name = App().settings.lower2Upper ? text("Edit1").toUpper() : text("Edit1");
    r.namecode = text("Edit2");
    r.tablecode = text("Edit3");
    r.phone = text("Edit4");
    r.companytypeid = form()->categoryId();
    r.companytypeName = text("Box_Goodstype");
    r.linkman = text("Edit5");
    r.wxcode = text("Edit6");
    r.zip = text("Edit7");
    r.adr = text("Edit8");
    r.url = text("Edit9");
    r.email = text("Edit10");
    r.qq = text("Edit11");
    r.remark = form()->remark()->toPlainText();
    r.stopped = form()->status()->isChecked();
    return r;
}

bool TFrm_AA_CompanyEdit1::validate()
{
    return requireNameAndCode(QStringLiteral("客户名称不能为空！"), QStringLiteral("客户编号不能为空！"));
}

std::function<Outcome()> TFrm_AA_CompanyEdit1::prepareSave(int saveMode, RowSet* target)
{
    const CustomerRecord edited = input();
    const QDateTime now = QDateTime::currentDateTime();
    const ActingOperator actor = App().session.acting();
    const Database db = App().database;
    if (saveMode == 2) {
        const UpdateRecordArgs args =
            CustomerUpdateArgs(recordKey(), edited, CustomerRecord::FromRow(record(), 0), now, actor.name, target);
        return [db, args] { return UpdateRecord(db, args); };
    }
    const InsertRecordArgs args = CustomerInsertArgs(edited, now, actor, target);
    return [db, args] { return InsertRecord(db, args); };
}

void TFrm_AA_CompanyEdit1::showRecord()
{
    const RowSet& rows = record();
    const CustomerRecord r = CustomerRecord::FromRow(rows, 0);
    const auto set = [this](const char* name, const QString& text) {
        form()->field(QString::fromLatin1(name))->setText(text);
    };
    set("Edit1", r.name);
    set("Edit2", r.namecode);
    set("Edit3", r.tablecode);
    set("Edit4", r.phone);
    form()->setCategory(r.companytypeid, r.companytypeName);
    set("Edit5", r.linkman);
    set("Edit6", r.wxcode);
    set("Edit7", r.zip);
    set("Edit8", r.adr);
    set("Edit9", r.url);
    set("Edit10", r.email);
    set("Edit11", r.qq);
    form()->remark()->setPlainText(r.remark);
    form()->status()->setChecked(r.stopped);
    form()->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}
