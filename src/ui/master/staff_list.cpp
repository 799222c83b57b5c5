/*
 * Provides the staff list window and the dialog that edits one staff record with its authorities.
 * The dialog moves data between its controls and a StaffRecord: showRecord() fills the controls,
 * input() reads them back, and prepareSave() turns the difference into a save packet. Authorities
 * travel separately: startExtraLoads() fetches their rows in the background, the grid on the
 * second tab holds the marks, and prepareSave() merges the marks into those rows. A new staff
 * field therefore needs a control in the constructor and a line in both showRecord() and input().
 */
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
#include <QDateEdit>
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
    // Same column names as the rows a change works with, but only the code gets a value: a new
    // record has no staff key until it has been saved.
    rows.assign({{QStringLiteral("authoritydetailid"), ColumnType::Integer},
                 {QStringLiteral("staffid"), ColumnType::Integer},
                 {QStringLiteral("tablecode"), ColumnType::Text}},
                {});
    for (const QString& code : codes)
        rows.setValue(rows.appendRow(), QStringLiteral("tablecode"), code);
    return rows;
}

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
    // Source, layout name and module match StaffListConfig(); change them in both places.
    MasterEditConfig c;
    c.caption = QStringLiteral("员工资料");
    c.source = StaffSource();
    c.layoutName = GridLayoutName::Staff;
    c.module = AuthModule::Staff;
    return c;
}

// ---------------------------------------------------------------- list

StaffListWindow::StaffListWindow(QWidget* parent) : MasterListWindow(StaffListConfig(), parent)
{
    setObjectName(QStringLiteral("TFrm_AA_StaffList"));
}

std::unique_ptr<MasterEditDialog> StaffListWindow::createEditor(int openMode)
{
    // Only open mode 0 hands over the list's current categoryName(), which clearForNew() puts into
    // the department box; other modes pass an empty default.
    return std::make_unique<StaffDialog>(openMode, grid(), openMode == 0 ? categoryName() : QString(), this);
}

// ---------------------------------------------------------------- dialog

StaffDialog::StaffDialog(int openMode, DataGrid* listGrid, const QString& defaultDepartment,
                                       QWidget* parent)
    : RecordFormDialog(StaffEditConfig(), openMode, listGrid, 0, QString(), parent)
    , defaultDepartment_(defaultDepartment)
{
    setObjectName(QStringLiteral("TFrm_AA_StaffEdit1"));
    // The base class was given category 0 with no name because staff have no category box; their
    // default is a department name, kept here instead.
    RecordForm* f = form();
    // Added in the order Enter walks through them.
    addNameAndCode(QStringLiteral("员工姓名："), QStringLiteral("员工编号"));
    phoneEdit_ = f->addField("Edit4", "联系电话：", 1, 1, 100);
    birthdayEdit_ = f->addDate("Edit_D1", "出生日期：", 2, 0);
    // Editable, so a stored value outside the offered choices can still be shown; showRecord()
    // relies on this, as setEditText() does nothing on a fixed list.
    sexChoice_ = f->addChoice("Box_Sex", "性别：", 2, 1, SexChoices(), true);
    nativePlaceEdit_ = f->addField("Edit5", "籍贯：", 3, 0, 50);
    educationChoice_ = f->addChoice("Box_EDU", "学历：", 3, 1, EducationChoices(), true);
    majorEdit_ = f->addField("Edit6", "专业：", 4, 0, 50);
    schoolEdit_ = f->addField("Edit7", "毕业院校：", 4, 1, 50);
    jobEdit_ = f->addField("Edit8", "职务：", 5, 0, 50);
    departmentBox_ = f->addDictionaryBox("Box_Department", "部门：", 5, 1, DepartmentLookup());
    // Replaces the hint set by addBox(); the tooltip keeps the longer text.
    departmentBox_->setPlaceholderText(QStringLiteral("下拉选择"));
    entryDateEdit_ = f->addDate("Edit_D2", "入职日期：", 6, 0);
    leaveDateEdit_ = f->addDate("Edit_D3", "离职日期：", 6, 1);
    idCardEdit_ = f->addField("Edit9", "身份证号：", 7, 0, 50);
    zipEdit_ = f->addField("Edit10", "邮编：", 7, 1, 50);
    addressEdit_ = f->addField("Edit11", "地址：", 8, 0, 50);
    wechatEdit_ = f->addField("Edit12", "微信：", 8, 1, 50);
    emailEdit_ = f->addField("Edit13", "邮箱：", 9, 0, 50);
    qqEdit_ = f->addField("Edit14", "QQ：", 9, 1, 50);
    f->addRemark(10, 255);
    // Staff use their own check boxes instead of addStatus(), so stoppedBox() returns null for
    // this dialog.
    leftFlag_ = f->addCheck("CB_LZ", "离职标志", 11, 0);
    loginFlag_ = f->addCheck("CB_DL", "登陆标志", 11, 1);
    supervisorFlag_ = f->addCheck("CB_ZG", "主管标志", 12, 0);
    accountantFlag_ = f->addCheck("CB_KJ", "会计标志", 12, 1);
    payeeFlag_ = f->addCheck("CB_SKR", "收款人标志", 13, 0);
    salespersonFlag_ = f->addCheck("CB_YWY", "业务员标志", 13, 1);
    administratorFlag_ = f->addCheck("CB_GLY", "管理员标志", 14, 0);
    // The stamp alone, since addStatus(), which would have brought it along, is not used.
    f->addStamp(15);
    // Leaving the ID card field sets the birthday whenever a date can be read from the number,
    // replacing one already entered. A number that yields no date leaves the birthday untouched.
    connect(idCardEdit_, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<QDate> birthday = BirthDateFromIdCard(idCardEdit_->text()))
            RecordForm::setDate(birthdayEdit_, *birthday);
    });

    auto* rightsPage = new QWidget(tabs());
    auto* rightsLayout = new QVBoxLayout(rightsPage);
    authorities_ = new AuthorityGrid(rightsPage);
    activity_ = new QProgressBar(rightsPage);
    activity_->setObjectName(QStringLiteral("AID_Right"));
    // A range of 0 to 0 makes Qt show a moving busy bar without a percentage, as the length of the
    // load is unknown.
    activity_->setRange(0, 0);
    activity_->setTextVisible(false);
    activity_->setFixedHeight(8);
    activity_->hide();
    rightsLayout->addWidget(activity_);
    rightsLayout->addWidget(authorities_, 1);
    tabs()->addTab(rightsPage, QStringLiteral("权限设置"));
    // Only operators who may set authorities see the tab and the administrator flag.
    const bool mayGrant = HasAuthority(QStringLiteral("0102003"));
    // Index 1 is the authority page, because the base class added the form as tab 0;
    // authorityTabShown() uses the same index. Hiding the tab does not take the grid out of play:
    // prepareSave() still reads its marks, and input() still reads the disabled administrator
    // flag, so both must hold the loaded values.
    tabs()->setTabVisible(1, mayGrant);
    administratorFlag_->setEnabled(mayGrant);
    resize(760, 620);
}

QComboBox* StaffDialog::choice(const QString& name) const
{
    // Finds the control by the object name given in the constructor, such as "Box_Sex"; an unknown
    // name gives null.
    return form()->findChild<QComboBox*>(name);
}

QCheckBox* StaffDialog::flag(const QString& name) const
{
    return form()->findChild<QCheckBox*>(name);
}

QDate StaffDialog::date(const QString& name) const
{
    // An unknown name gives a null date, the same answer as an empty field, because
    // RecordForm::date() accepts null.
    return RecordForm::date(form()->findChild<QDateEdit*>(name));
}

bool StaffDialog::authorityTabShown() const
{
    return tabs()->isTabVisible(1);
}

StaffRecord StaffDialog::input() const
{
    // Text is taken as typed, without trimming, and the department is stored by its name rather
    // than a key.
    StaffRecord r;
    r.name = nameEdit()->text();
    r.namecode = initialsEdit()->text();
    r.tablecode = codeEdit()->text();
    r.phone = phoneEdit_->text();
    r.birthday = RecordForm::date(birthdayEdit_);
    r.sex = sexChoice_->currentText();
    r.place = nativePlaceEdit_->text();
    r.education = educationChoice_->currentText();
    r.professional = majorEdit_->text();
    r.school = schoolEdit_->text();
    r.job = jobEdit_->text();
    r.department = departmentBox_->text();
    r.entrydate = RecordForm::date(entryDateEdit_);
    r.leavedate = RecordForm::date(leaveDateEdit_);
    r.idcard = idCardEdit_->text();
    r.zip = zipEdit_->text();
    r.adr = addressEdit_->text();
    r.wxcode = wechatEdit_->text();
    r.email = emailEdit_->text();
    r.qq = qqEdit_->text();
    r.remark = remarkField()->toPlainText();
    r.left = leftFlag_->isChecked();
    r.login = loginFlag_->isChecked();
    r.supervisor = supervisorFlag_->isChecked();
    r.accountant = accountantFlag_->isChecked();
    r.payee = payeeFlag_->isChecked();
    r.salesperson = salespersonFlag_->isChecked();
    r.administrator = administratorFlag_->isChecked();
    return r;
}

bool StaffDialog::validate()
{
    // Name and code are the only fields that can stop a save here.
    return requireNameAndCode(QStringLiteral("员工姓名不能为空！"), QStringLiteral("员工编号不能为空！"));
}

std::function<Outcome()> StaffDialog::prepareSave(int saveMode, RowSet* target)
{
    // Everything on screen is read now, and the returned function works on copies, touching no
    // widget. The exception is target, a plain pointer that must stay valid until that function
    // has run.
    const StaffRecord edited = input();
    // Save mode 2 changes the opened record; any other mode adds one, with key 0 and a blank
    // record to compare against, even if the dialog was opened on an existing record.
    const bool isNew = saveMode != 2;
    const int key = isNew ? 0 : recordKey();
    const StaffRecord loaded = isNew ? StaffRecord{} : StaffRecord::FromRow(record(), 0);
    // A new record (also a copy of an opened one) receives every granted mark;
    // a change sends what changed against the rows it holds.
    RowSet rights;
    if (isNew) {
        rights = NewAuthorityRows(authorities_->marks().grantedCodes());
    } else {
        // Writes the marks into the member rows themselves, which were kept from the load for this
        // purpose; the packet gets a copy.
        authorities_->marks().applyTo(authorityRows_);
        rights = authorityRows_;
    }
    const ActingOperator actor = App().session.acting();
    const SavePacket packet = StaffSavePacket(key, edited, loaded, rights, QDateTime::currentDateTime(), actor.name);
    return [packet, actor, key, target] {
        const SaveResult result = ExecuteSavePacket(packet, actor);
        if (!result.outcome.isOk())
            return result.outcome;
        // A change keeps its key, a new record takes the one the save returned: key 42 stays 42,
        // while key 0 with result.key 57 gives 57.
        const int saved = key > 0 ? key : int(result.key);
        // Reads the record back by that key, so target receives the stored row instead of what was
        // typed.
        LoadMasterRecord(App().database, *target, StaffSource(), saved);
        return Outcome::ok();
    };
}

void StaffDialog::showRecord()
{
    // Mirror of input(): a field missing here would keep its old text on screen, and the next save
    // would write that text to this record.
    const RowSet& rows = record();
    const StaffRecord r = StaffRecord::FromRow(rows, 0);
    nameEdit()->setText(r.name);
    initialsEdit()->setText(r.namecode);
    codeEdit()->setText(r.tablecode);
    phoneEdit_->setText(r.phone);
    RecordForm::setDate(birthdayEdit_, r.birthday);
    // Set as text rather than by index, so a value that is not among the choices appears
    // unchanged.
    sexChoice_->setEditText(r.sex);
    nativePlaceEdit_->setText(r.place);
    educationChoice_->setEditText(r.education);
    majorEdit_->setText(r.professional);
    schoolEdit_->setText(r.school);
    jobEdit_->setText(r.job);
    departmentBox_->setText(r.department);
    RecordForm::setDate(entryDateEdit_, r.entrydate);
    RecordForm::setDate(leaveDateEdit_, r.leavedate);
    idCardEdit_->setText(r.idcard);
    zipEdit_->setText(r.zip);
    addressEdit_->setText(r.adr);
    wechatEdit_->setText(r.wxcode);
    emailEdit_->setText(r.email);
    qqEdit_->setText(r.qq);
    remarkField()->setPlainText(r.remark);
    leftFlag_->setChecked(r.left);
    loginFlag_->setChecked(r.login);
    supervisorFlag_->setChecked(r.supervisor);
    accountantFlag_->setChecked(r.accountant);
    payeeFlag_->setChecked(r.payee);
    salespersonFlag_->setChecked(r.salesperson);
    administratorFlag_->setChecked(r.administrator);
    // The operator and time come straight from the row, as they are not part of what the user
    // edits.
    form()->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}

void StaffDialog::clearForNew()
{
    // Must come first, since it empties all line edits and unticks every check box on the form,
    // which would wipe the defaults set below.
    RecordFormDialog::clearForNew();
    departmentBox_->setText(defaultDepartment_);
    // A new staff member starts with the login and payee marks ticked; the other marks start off.
    loginFlag_->setChecked(true);
    payeeFlag_->setChecked(true);
}

void StaffDialog::startExtraLoads()
{
    // Paired with endExtraLoad() in the UI-thread step below; an early exit added there while the
    // dialog is still alive would leave the load open.
    beginExtraLoad();
    activity_->show();
    auto rows = std::make_shared<RowSet>();
    // The key is read here, on the UI thread, so the background step needs nothing from the
    // dialog.
    const int key = recordKey();
    QPointer<StaffDialog> self(this);
    RunInBackground([rows, key, self] {
        LoadAuthorityRows(App().database, *rows, key);
        RunOnUiThread([rows, self] {
            // Tested on the UI thread, where the dialog is also destroyed, so it cannot vanish
            // between this test and the lines that use it.
            if (!self)
                return;
            // Kept as the base that prepareSave() applies the marks to when an existing record is
            // changed.
            self->authorityRows_ = *rows;
            QStringList codes;
            for (int r = 0; r < rows->rowCount(); ++r)
                codes << rows->text(r, QStringLiteral("tablecode"));
            // Without any rows the list is empty, and the grid is loaded with no codes granted.
            self->authorities_->marks().load(codes);
            self->authorities_->showMarks();
            self->activity_->hide();
            self->endExtraLoad();
        });
    });
}
