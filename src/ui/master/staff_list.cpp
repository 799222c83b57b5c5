#include "ui/master/staff_list.h"

#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/master/authority_grid.h"
#include "ui/master/lookup_box.h"
#include "ui/master/record_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// Authority rows to save with a new record: one added row per granted code.
RowSet NewAuthorityRows(const QStringList& codes)
{
    RowSet rows;
    rows.assign({{QStringLiteral("authoritydetailid"), ColumnType::Integer},
                 {QStringLiteral("staffid"), ColumnType::Integer},
                 {QStringLiteral("tablecode"), ColumnType::Text}},
                {});
    for (const QString& code : codes)
        rows.setValue(rows.appendRow(), QStringLiteral("tablecode"), code);
    return rows;
}

const struct {
    const char* control;
    const char* caption;
} kFlags[] = {{"CB_LZ", "离职标志"},   {"CB_DL", "登陆标志"},     {"CB_ZG", "主管标志"},  {"CB_KJ", "会计标志"},
              {"CB_SKR", "收款人标志"}, {"CB_YWY", "业务员标志"}, {"CB_GLY", "管理员标志"}};

} // namespace

MasterListConfig StaffListConfig()
{
    MasterListConfig c;
    c.caption = QStringLiteral("员工目录");
    c.source = StaffSource();
    c.layoutName = GridLayoutName::Staff;
    c.module = AuthModule::Staff;
    c.searchItems = StaffSearchItems();
    c.searchCondition = StaffSearchCondition;
    c.departmentTree = true;
    c.statusCaptions = {QStringLiteral("全部"), QStringLiteral("在职"), QStringLiteral("离职")};
    return c;
}

MasterEditConfig StaffEditConfig()
{
    MasterEditConfig c;
    c.caption = QStringLiteral("员工资料");
    c.source = StaffSource();
    c.layoutName = GridLayoutName::Staff;
    c.module = AuthModule::Staff;
    return c;
}

// ---------------------------------------------------------------- list

TFrm_AA_StaffList::TFrm_AA_StaffList(QWidget* parent) : MasterListWindow(StaffListConfig(), parent)
{
    setObjectName(QStringLiteral("TFrm_AA_StaffList"));
}

std::unique_ptr<MasterEditDialog> TFrm_AA_StaffList::createEditor(int openMode)
{
    return std::make_unique<TFrm_AA_StaffEdit1>(openMode, grid(), openMode == 0 ? categoryName() : QString(), this);
}

// ---------------------------------------------------------------- dialog

TFrm_AA_StaffEdit1::TFrm_AA_StaffEdit1(int openMode, DataGrid* listGrid, const QString& defaultDepartment,
                                       QWidget* parent)
    : RecordFormDialog(StaffEditConfig(), openMode, listGrid, 0, QString(), parent)
    , defaultDepartment_(defaultDepartment)
{
    setObjectName(QStringLiteral("TFrm_AA_StaffEdit1"));
    RecordForm* f = form();
    // Added in the order Enter walks through them.
    f->addField("Edit1", "员工姓名：", 0, 0, 200);
    f->addField("Edit2", "助记码：", 0, 1, 200);
    QLineEdit* code = f->addField("Edit3", "员工编号：", 1, 0, 50);
    code->setPlaceholderText(QStringLiteral("员工编号为空，保存新增时系统自动编号"));
    code->setToolTip(code->placeholderText());
    f->addField("Edit4", "联系电话：", 1, 1, 100);
    f->addDate("Edit_D1", "出生日期：", 2, 0);
    f->addChoice("Box_Sex", "性别：", 2, 1, SexChoices(), true);
    f->addField("Edit5", "籍贯：", 3, 0, 50);
    f->addChoice("Box_EDU", "学历：", 3, 1, EducationChoices(), true);
    f->addField("Edit6", "专业：", 4, 0, 50);
    f->addField("Edit7", "毕业院校：", 4, 1, 50);
    f->addField("Edit8", "职务：", 5, 0, 50);
    LookupBox* department =
        f->addDictionaryBox("Box_Department", "部门：", 5, 1, DepartmentLookup());
    department->setPlaceholderText(QStringLiteral("下拉选择"));
    f->addDate("Edit_D2", "入职日期：", 6, 0);
    f->addDate("Edit_D3", "离职日期：", 6, 1);
    QLineEdit* idcard = f->addField("Edit9", "身份证号：", 7, 0, 50);
    f->addField("Edit10", "邮编：", 7, 1, 50);
    f->addField("Edit11", "地址：", 8, 0, 50);
    f->addField("Edit12", "微信：", 8, 1, 50);
    f->addField("Edit13", "邮箱：", 9, 0, 50);
    f->addField("Edit14", "QQ：", 9, 1, 50);
    f->addRemark(10, 255);
    for (int i = 0; i < int(std::size(kFlags)); ++i)
        f->addCheck(kFlags[i].control, QString::fromUtf8(kFlags[i].caption), 11 + i / 2, i % 2);
    f->addStamp(15);
    f->fillInitialsFrom("Edit1", "Edit2", 200);
    connect(idcard, &QLineEdit::editingFinished, this, [this, idcard] {
        if (const std::optional<QDate> birthday = BirthDateFromIdCard(idcard->text()))
            setDate(QStringLiteral("Edit_D1"), *birthday);
    });

    auto* rightsPage = new QWidget(tabs());
    auto* rightsLayout = new QVBoxLayout(rightsPage);
    authorities_ = new AuthorityGrid(rightsPage);
    activity_ = new QProgressBar(rightsPage);
    activity_->setObjectName(QStringLiteral("AID_Right"));
    activity_->setRange(0, 0);
    activity_->setTextVisible(false);
    activity_->setFixedHeight(8);
    activity_->hide();
    rightsLayout->addWidget(activity_);
    rightsLayout->addWidget(authorities_, 1);
    tabs()->addTab(rightsPage, QStringLiteral("权限设置"));
    // Only operators who may set authorities see the tab and the administrator flag.
    const bool mayGrant = HasAuthority(QStringLiteral("0102003"));
    tabs()->setTabVisible(1, mayGrant);
    flag(QStringLiteral("CB_GLY"))->setEnabled(mayGrant);
    resize(760, 620);
}

QComboBox* TFrm_AA_StaffEdit1::choice(const QString& name) const
{
    return form()->choice(name);
}

QCheckBox* TFrm_AA_StaffEdit1::flag(const QString& name) const
{
    return form()->check(name);
}

QDate TFrm_AA_StaffEdit1::date(const QString& name) const
{
    return form()->date(name);
}

void TFrm_AA_StaffEdit1::setDate(const QString& name, const QDate& date)
{
    form()->setDate(name, date);
}

bool TFrm_AA_StaffEdit1::authorityTabShown() const
{
    return tabs()->isTabVisible(1);
}

StaffRecord TFrm_AA_StaffEdit1::input() const
{
    StaffRecord r;
    auto text = [this](const char* name) { return field(QString::fromLatin1(name))->text(); };
    r.name = text("Edit1");
    r.namecode = text("Edit2");
    r.tablecode = text("Edit3");
    r.phone = text("Edit4");
    r.birthday = date("Edit_D1");
    r.sex = choice("Box_Sex")->currentText();
    r.place = text("Edit5");
    r.education = choice("Box_EDU")->currentText();
    r.professional = text("Edit6");
    r.school = text("Edit7");
    r.job = text("Edit8");
    r.department = text("Box_Department");
    r.entrydate = date("Edit_D2");
    r.leavedate = date("Edit_D3");
    r.idcard = text("Edit9");
    r.zip = text("Edit10");
    r.adr = text("Edit11");
    r.wxcode = text("Edit12");
    r.email = text("Edit13");
    r.qq = text("Edit14");
    r.remark = remarkField()->toPlainText();
    r.left = flag("CB_LZ")->isChecked();
    r.login = flag("CB_DL")->isChecked();
    r.supervisor = flag("CB_ZG")->isChecked();
    r.accountant = flag("CB_KJ")->isChecked();
    r.payee = flag("CB_SKR")->isChecked();
    r.salesperson = flag("CB_YWY")->isChecked();
    r.administrator = flag("CB_GLY")->isChecked();
    return r;
}

bool TFrm_AA_StaffEdit1::validate()
{
    return requireNameAndCode(QStringLiteral("员工姓名不能为空！"), QStringLiteral("员工编号不能为空！"));
}

std::function<Outcome()> TFrm_AA_StaffEdit1::prepareSave(int saveMode, RowSet* target)
{
    const StaffRecord edited = input();
    const bool isNew = saveMode != 2;
    const int key = isNew ? 0 : recordKey();
    const StaffRecord loaded = isNew ? StaffRecord{} : StaffRecord::FromRow(record(), 0);
    // A new record (also a copy of an opened one) receives every granted mark;
    // a change sends what changed against the rows it holds.
    RowSet rights;
    if (isNew) {
        rights = NewAuthorityRows(authorities_->marks().grantedCodes());
    } else {
        authorities_->marks().applyTo(authorityRows_);
        rights = authorityRows_;
    }
    const ActingOperator actor = App().session.acting();
    const SavePacket packet = StaffSavePacket(key, edited, loaded, rights, QDateTime::currentDateTime(), actor.name);
    return [packet, actor, key, target] {
        const SaveResult result = ExecuteSavePacket(packet, actor);
        if (!result.outcome.isOk())
            return result.outcome;
        const int saved = key > 0 ? key : int(result.key);
        LoadMasterRecord(App().database, *target, StaffSource(), saved);
        return Outcome::ok();
    };
}

void TFrm_AA_StaffEdit1::showRecord()
{
    const RowSet& rows = record();
    const StaffRecord r = StaffRecord::FromRow(rows, 0);
    const auto set = [this](const char* name, const QString& text) { field(QString::fromLatin1(name))->setText(text); };
    set("Edit1", r.name);
    set("Edit2", r.namecode);
    set("Edit3", r.tablecode);
    set("Edit4", r.phone);
    setDate("Edit_D1", r.birthday);
    choice("Box_Sex")->setEditText(r.sex);
    set("Edit5", r.place);
    choice("Box_EDU")->setEditText(r.education);
    set("Edit6", r.professional);
    set("Edit7", r.school);
    set("Edit8", r.job);
    set("Box_Department", r.department);
    setDate("Edit_D2", r.entrydate);
    setDate("Edit_D3", r.leavedate);
    set("Edit9", r.idcard);
    set("Edit10", r.zip);
    set("Edit11", r.adr);
    set("Edit12", r.wxcode);
    set("Edit13", r.email);
    set("Edit14", r.qq);
    remarkField()->setPlainText(r.remark);
    flag("CB_LZ")->setChecked(r.left);
    flag("CB_DL")->setChecked(r.login);
    flag("CB_ZG")->setChecked(r.supervisor);
    flag("CB_KJ")->setChecked(r.accountant);
    flag("CB_SKR")->setChecked(r.payee);
    flag("CB_YWY")->setChecked(r.salesperson);
    flag("CB_GLY")->setChecked(r.administrator);
    form()->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}

void TFrm_AA_StaffEdit1::clearForNew()
{
    RecordFormDialog::clearForNew();
    field("Box_Department")->setText(defaultDepartment_);
    flag("CB_DL")->setChecked(true);
    flag("CB_SKR")->setChecked(true);
}

void TFrm_AA_StaffEdit1::startExtraLoads()
{
    beginExtraLoad();
    activity_->show();
    auto rows = std::make_shared<RowSet>();
    const int key = recordKey();
    QPointer<TFrm_AA_StaffEdit1> self(this);
    RunInBackground([rows, key, self] {
        LoadAuthorityRows(App().database, *rows, key);
        RunOnUiThread([rows, self] {
            if (!self)
                return;
            self->authorityRows_ = *rows;
            QStringList codes;
            for (int r = 0; r < rows->rowCount(); ++r)
                codes << rows->text(r, QStringLiteral("tablecode"));
            self->authorities_->marks().load(codes);
            self->authorities_->showMarks();
            self->activity_->hide();
            self->endExtraLoad();
        });
    });
}
