/*
 * Common part of the receipt forms: header fields, commands, loading, saving and the check for
 * unsaved changes. A derived form adds its body and calls finishCommands() in its constructor;
 * prepareReceipt() or prepareCopyOf() may follow once it is fully built. prepare() starts a header
 * load and a body load that end in either order. pending_ counts running tasks, and when it
 * returns to 0 endTask() takes the snapshot against which hasUnsavedChanges() compares.
 * saveReceipt() checks on the UI thread, stores in the background, and then either reports the
 * change or prepares the next new receipt.
 */
#include "ui/receipts/receipt_frame.h"

#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/printing/print_styles.h"
#include "core/documents/numbering.h"
#include "ui/state/app.h"
#include "core/receipts/receipt_queries.h"
#include "ui/common/background.h"
#include "ui/grids/grid_view.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/printing/receipt_print.h"
#include "ui/common/ui_texts.h"
#include "ui/master/load_failures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Layout name of the header captions. The layout editor opened from a derived form must use the
// same name, or its changes would not show here.
const QString kHeaderLayout = QStringLiteral("单据查询主项");

} // namespace

// A key given without edit mode is dropped, so a new receipt starts with key 0. The body layout
// stays empty for the derived form, and the save and print controls do not exist until
// finishCommands() has run.
ReceiptFrame::ReceiptFrame(bool editMode, int receiptKey, bool readOnly, QWidget* parent)
    : QWidget(parent)
    , key_(editMode ? receiptKey : 0)
    , editMode_(editMode)
    , readOnly_(readOnly)
{
    oneQuery_ = new NameLookupFrame(this);
    twoQuery_ = new RecordLookupFrame(this);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("收款收据"), this);
    title->setObjectName(QStringLiteral("LB_BillTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    stateLabel_ = new QLabel(this);
    stateLabel_->setObjectName(QStringLiteral("LB_State"));
    stateLabel_->setAlignment(Qt::AlignCenter);
    stateLabel_->hide();
    layout->addWidget(stateLabel_);
    buildHeader();
    layout->addWidget(headerBox_);
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    commands_ = new QHBoxLayout;
    layout->addLayout(commands_);
    loadHeaderCaptions();
}

// Called by the constructor and again after the layout was edited. It counts as a task, so a
// snapshot waits for it. The frame may be gone when the labels arrive, hence the check of self
// before it is touched.
void ReceiptFrame::loadHeaderCaptions()
{
    beginTask();
    auto labels = std::make_shared<QVector<GridColumnLayout>>();
    QPointer<ReceiptFrame> self(this);
    const int operatorId = App().session.operatorId;
    RunInBackground([db = App().database, labels, self, operatorId] {
        *labels = LoadLabelLayout(db, operatorId, kHeaderLayout);
        RunOnUiThread([labels, self] {
            if (!self)
                return;
            ApplyLabelCaptions(self->headerBox_, *labels);
            self->endTask();
        });
    });
}

// Creates the box but does not put it into the Enter order; the caller does that at the position
// it wants. The object name has to be set before registerField(), which uses it as the key.
LookupBox* ReceiptFrame::addLookupBox(QWidget* parent, const QString& objectName, const LookupSource& source,
                                      bool twoList, std::function<void(LookupParams&)> adjust)
{
    auto* box = new LookupBox(parent);
    box->setObjectName(objectName);
    registerField(box);
    // source and adjust are captured by value because the box opens its list long after this call
    // has returned.
    connect(box, &LookupBox::dropDownRequested, this,
            [this, box, source, twoList, adjust] { dropDown(box, source, twoList, adjust); });
    return box;
}

// Fields are found by object name, so the name must be set beforehand and be unique in the form; a
// second field of the same name would replace the first in the map.
void ReceiptFrame::registerField(QLineEdit* edit)
{
    fields_.insert(edit->objectName(), edit);
}

// The order of the calls is the order in which Enter moves. The event filter is what lets
// eventFilter() see the keys of these widgets.
void ReceiptFrame::addToEnterOrder(QWidget* widget)
{
    widget->installEventFilter(this);
    enterOrder_.append(widget);
}

// Three pairs of label and field stand side by side. Pair n uses grid columns 2n and 2n+1, so pair
// 2 has its label in column 4 and its field in column 5.
void ReceiptFrame::buildHeader()
{
    headerBox_ = new QWidget(this);
    auto* grid = new QGridLayout(headerBox_);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto label = [this, grid](const char* caption, int row, int column) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), headerBox_), row, column * 2, Qt::AlignRight);
    };
    const auto place = [this, grid](QWidget* w, int row, int column, int span = 1) {
        // A field spanning s pairs also covers the label columns between them: the address with
        // span 3 starts in column 1 and takes 3 * 2 - 1 = 5 columns, up to column 5.
        grid->addWidget(w, row, column * 2 + 1, 1, span * 2 - 1);
        addToEnterOrder(w);
    };
    const auto line = [this, &place](const char* name, int row, int column, int span = 1) {
        auto* edit = new QLineEdit(headerBox_);
        edit->setObjectName(QString::fromLatin1(name));
        place(edit, row, column, span);
        registerField(edit);
        return edit;
    };
    const auto box = [this, &place](const char* name, int row, int column, const LookupSource& source, bool twoList,
                                    std::function<void(LookupParams&)> adjust = {}) {
        LookupBox* b = addLookupBox(headerBox_, QString::fromLatin1(name), source, twoList, std::move(adjust));
        place(b, row, column);
        return b;
    };

    label("开单日期：", 0, 0);
    date_ = new QDateEdit(headerBox_);
    date_->setCalendarPopup(true);
    date_->setObjectName(QStringLiteral("DateTimePicker1"));
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    place(date_, 0, 0);
    label("单据编号：", 0, 1);
    codeEdit_ = line("Edit1", 0, 1);
    label("开单人：", 0, 2);
    operatorEdit_ = line("EditOP", 0, 2);
    operatorEdit_->setReadOnly(true);
    label("客户名称：", 1, 0);
    // A picked customer also fills in the contact, the telephone and the address.
    customerBox_ = box("Box_Company", 1, 0, CustomerLookup(), true, [this](LookupParams& params) {
        params.details = {linkmanEdit_, phoneEdit_, addressEdit_};
    });
    label("联系人：", 1, 1);
    linkmanEdit_ = line("Edit5", 1, 1);
    label("联系电话：", 1, 2);
    phoneEdit_ = line("Edit3", 1, 2);
    label("地址：", 2, 0);
    addressEdit_ = line("Edit4", 2, 0, 3);
    label("主管：", 3, 0);
    supervisorBox_ = box("Box_ZG", 3, 0, StaffLookup(StaffRole::Supervisor), true);
    label("会计：", 3, 1);
    accountantBox_ = box("Box_KJ", 3, 1, StaffLookup(StaffRole::Accountant), true);
    label("收款人：", 3, 2);
    payeeBox_ = box("Box_SKR", 3, 2, StaffLookup(StaffRole::Payee), true);
    label("业务员：", 4, 0);
    salespersonBox_ = box("Box_YWY", 4, 0, StaffLookup(StaffRole::Salesman), true);
    label("业务部门：", 4, 1);
    departmentBox_ = box("Box_Department", 4, 1, DepartmentLookup(), false);
    label("收款方式：", 4, 2);
    payMethodBox_ = box("Box_SKFS", 4, 2, DictionaryLookup(DictionaryKindOf(Dictionary::PayMethod)), false);
    label("备注：", 5, 0);
    // The remark is a combo box, not a line edit, so field() does not find it; header() and
    // fillHeader() use it directly.
    remark_ = new QComboBox(headerBox_);
    remark_->setObjectName(QStringLiteral("Edit2"));
    remark_->setEditable(true);
    place(remark_, 5, 0, 3);
    // The odd columns hold the fields, so they share the extra width while the labels keep theirs.
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
}

// To be called once by the derived constructor, which knows the menu entries. The same menu serves
// the tool button and the right click on the form. prepare(), refuseSave() and saveReceipt() use
// the controls made here.
void ReceiptFrame::finishCommands(const QList<QPair<QString, std::function<void()>>>& menuItems)
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("DetailPop1"));
    for (const auto& [caption, run] : menuItems)
        menu_->addAction(caption, this, run);
    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("SpdOperator"));
    more->setText(QStringLiteral("其它操作"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(menu_);
    commands_->addWidget(more);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(mapToGlobal(at)); });

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    print_ = new QCheckBox(QStringLiteral("打印单据"), this);
    print_->setObjectName(QStringLiteral("CheckBox1"));
    printLabel_ = new QLabel(QStringLiteral("打印样式："), this);
    printLabel_->setObjectName(QStringLiteral("Label29"));
    printStyle_ = new QComboBox(this);
    printStyle_->setObjectName(QStringLiteral("BoxPrintStyle"));
    printStyle_->setMinimumWidth(180);
    newButton_ = button("BitBtn4", "新单(&N)");
    saveButton_ = button("BitBtn1", "保存(&S)");
    closeButton_ = button("BitBtn3", "退出(&C)");
    connect(newButton_, &QPushButton::clicked, this, &ReceiptFrame::newReceipt);
    connect(saveButton_, &QPushButton::clicked, this, &ReceiptFrame::saveReceipt);
    connect(closeButton_, &QPushButton::clicked, this, &ReceiptFrame::closeRequested);
    commands_->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{print_, printLabel_, printStyle_, newButton_, saveButton_,
                                                      closeButton_})
        commands_->addWidget(w);
}

// Returns null for a name that was not registered.
QLineEdit* ReceiptFrame::field(const QString& name) const
{
    return fields_.value(name);
}

QPushButton* ReceiptFrame::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

QAction* ReceiptFrame::menuAction(const QString& text) const
{
    for (QAction* action : menu_->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Counterpart of beginTask(); a path that skips it would leave the frame busy for good. prepare()
// starts two tasks: after the first ends one is left and nothing is recorded, after the second the
// snapshot is taken. This happens before taskFinished, so listeners already find it.
void ReceiptFrame::endTask()
{
    --pending_;
    if (pending_ == 0 && snapshotPending_) {
        snapshotPending_ = false;
        snapshot_ = fingerprint();
    }
    emit taskFinished();
}

// An empty text hides the label, which is how prepare() removes an old notice.
void ReceiptFrame::showNotice(const QString& text, bool warning)
{
    stateLabel_->setText(text);
    stateLabel_->setStyleSheet(warning ? QStringLiteral("color: #C00000; font-weight: bold;")
                                       : QStringLiteral("color: #1E7B34;"));
    stateLabel_->setVisible(!text.isEmpty());
}

// The reason stays in saveRefusal_ until prepare() clears it. Until then saveReceipt() repeats it,
// and hasUnsavedChanges() reports no changes, as nothing could be saved anyway.
void ReceiptFrame::refuseSave(const QString& reason)
{
    saveRefusal_ = reason;
    saveButton_->setEnabled(false);
    setBodyEditable(false);
    showNotice(reason, true);
}

// Joins the cells with a separator so that "ab", "c" and "a", "bc" give different texts, and puts
// the row count in front. A null cell and an empty text look alike here.
QString ReceiptFrame::bodyFingerprint() const
{
    QStringList values;
    for (int r = 0; r < lines_.rowCount(); ++r)
        for (int c = 0; c < lines_.columnCount(); ++c)
            values << lines_.value(r, c).toString();
    return QString::number(lines_.rowCount()) + QChar(0x1e) + values.join(QChar(0x1f));
}

// Covers the header texts and the body. The operator's name is left out; its field is read-only. A
// header field added to the form has to be added here too, or changes to it would go unnoticed.
QString ReceiptFrame::fingerprint() const
{
    const ReceiptHeader h = header();
    const QStringList texts{h.billdate.toString(Qt::ISODate), h.billcode, h.khName, h.linkman, h.phone, h.adr,
                            h.zgName, h.kjName, h.skrName, h.ywyName, h.department, h.skfsName, h.remark};
    return texts.join(QChar(0x1f)) + QChar(0x1d) + bodyFingerprint();
}

// Without a finished snapshot, or when the receipt cannot be saved, the answer is false.
// commitEdits() runs before the comparison just as it does before saving, so both look at the same
// state; this is also why the method is not const.
bool ReceiptFrame::hasUnsavedChanges()
{
    if (readOnly_ || busy() || snapshotPending_ || !saveRefusal_.isEmpty()
        || !saveButton_->isEnabled())
        return false;
    commitEdits();
    return fingerprint() != snapshot_;
}

// True means the caller may go on: either nothing was changed or the user agreed.
bool ReceiptFrame::confirmDiscard()
{
    return !hasUnsavedChanges() || MasterAsk(kDiscardReceiptQuestion, this);
}

ReceiptHeader ReceiptFrame::header() const
{
    ReceiptHeader h;
    h.billdate = date_->date();
    h.billcode = codeEdit_->text();
    h.opName = operatorEdit_->text();
    h.khName = customerBox_->text();
    h.linkman = linkmanEdit_->text();
    h.phone = phoneEdit_->text();
    h.adr = addressEdit_->text();
    h.zgName = supervisorBox_->text();
    h.kjName = accountantBox_->text();
    h.skrName = payeeBox_->text();
    h.ywyName = salespersonBox_->text();
    h.department = departmentBox_->text();
    h.skfsName = payMethodBox_->text();
    h.remark = remark_->currentText();
    // Tells the save whether the number is still the proposed one. If "A7" was proposed and "A8"
    // typed, this is false; typing "A7" again makes it true. For an existing receipt it is false.
    h.billcodeProposed = !editMode_ && !proposedCode_.isEmpty() && h.billcode == proposedCode_;
    return h;
}

// Without the flag, the date, number and operator stay as they are. A copy needs this, since it
// takes over the other fields but is a receipt of its own.
void ReceiptFrame::fillHeader(const ReceiptHeader& h, bool withDateCodeOperator)
{
    if (withDateCodeOperator) {
        date_->setDate(h.billdate);
        codeEdit_->setText(h.billcode);
        operatorEdit_->setText(h.opName);
    }
    customerBox_->setText(h.khName);
    linkmanEdit_->setText(h.linkman);
    phoneEdit_->setText(h.phone);
    addressEdit_->setText(h.adr);
    supervisorBox_->setText(h.zgName);
    accountantBox_->setText(h.kjName);
    payeeBox_->setText(h.skrName);
    salespersonBox_->setText(h.ywyName);
    departmentBox_->setText(h.department);
    payMethodBox_->setText(h.skfsName);
    remark_->setEditText(h.remark);
}

void ReceiptFrame::prepareReceipt()
{
    prepare(0);
}

void ReceiptFrame::prepareCopyOf(int saleId)
{
    prepare(saleId);
}

// Sets the form up for a blank receipt (copyOf 0), a copy, or in edit mode the stored receipt
// key_. Calls such as kind(), setBodyEditable() and loadBody() reach the derived form, so it must
// not run from this class's constructor.
void ReceiptFrame::prepare(int copyOf)
{
    const bool mayPrint = HasAuthority(QStringLiteral("0101007"));
    print_->setEnabled(mayPrint);
    // Without the authority the box is unticked as well as disabled, because saveReceipt() looks
    // just at the tick.
    print_->setChecked(mayPrint && App().session.printAfterSave);
    date_->setEnabled(App().settings.editBillDate);
    codeEdit_->setReadOnly(!App().settings.editBillCode);
    codeEdit_->setStyleSheet(App().settings.editBillCode ? QString() : QStringLiteral("color: gray;"));

    saveRefusal_.clear();
    showNotice({}, false);
    // Set before the tasks start, so the last one to end takes the snapshot. Until then
    // hasUnsavedChanges() answers false instead of comparing with the previous receipt.
    snapshotPending_ = true;
    // A new receipt can be edited at once, which also undoes an earlier refusal. In edit mode this
    // waits for the stored state.
    if (!editMode_) {
        saveButton_->setEnabled(!readOnly_);
        setBodyEditable(!readOnly_);
    }

    QPointer<ReceiptFrame> self(this);
    beginTask();
    const bool withLines = kind() == ReceiptKind::WithLines;
    if (!editMode_) {
        // After a save key_ still holds the receipt just stored. It goes back to 0, and the old
        // stored row is dropped, so that the next save does not refer to that receipt.
        key_ = 0;
        stored_.close();
        const QString department = App().session.operatorDept;
        RunInBackground([db = App().database, self, copyOf, withLines, department] {
            const QString code = ProposeBillCode(db, withLines ? 4 : 5, department);
            RowSet styles, copied;
            printing::LoadStyleList(db, styles, withLines ? 0 : 1);
            LoadFailures failures;
            if (copyOf > 0)
                failures.note(LoadStoredReceipt(db, copied, copyOf));
            // The lambda refers to the worker's local variables, so it depends on RunOnUiThread()
            // returning after the lambda has run.
            RunOnUiThread([&] {
                if (!self)
                    return;
                ReportLoadFailures(failures, self);
                ReceiptFrame& f = *self;
                ReceiptHeader h;
                h.billdate = QDate::currentDate();
                h.billcode = code;
                h.opName = App().session.operatorName;
                h.zgName = App().receiptDefaults.supervisor;
                h.kjName = App().receiptDefaults.accountant;
                h.skrName = App().receiptDefaults.payee;
                h.ywyName = App().session.operatorName;
                h.department = App().session.operatorDept;
                h.skfsName = App().receiptDefaults.payMethod;
                // The defaults go in first and a copied header then overwrites all but date,
                // number and operator. A copy whose source could not be read therefore keeps the
                // defaults.
                f.fillHeader(h, true);
                f.proposedCode_ = code;
                if (copied.rowCount() > 0)
                    f.fillHeader(ReceiptHeader::FromRow(copied, 0), false);
                f.prepareBody(true, copied);
                f.printStyle_->clear();
                for (int r = 0; r < styles.rowCount(); ++r)
                    f.printStyle_->addItem(styles.text(r, QStringLiteral("stylename")),
                                           styles.integer(r, QStringLiteral("printcfgid")));
                if (f.printStyle_->count() > 0)
                    f.printStyle_->setCurrentIndex(0);
                f.endTask();
            });
        });
    } else {
        const int key = key_;
        RunInBackground([db = App().database, self, key] {
            RowSet stored;
            LoadFailures failures;
            failures.note(LoadStoredReceipt(db, stored, key));
            RunOnUiThread([&] {
                if (!self)
                    return;
                ReportLoadFailures(failures, self);
                ReceiptFrame& f = *self;
                // Kept because SaveReceiptDocument() is given the receipt as it was loaded along
                // with the new values.
                f.stored_ = stored;
                // No row means there is nothing to edit. The early return needs its own endTask(),
                // otherwise busy() would stay true.
                if (stored.rowCount() == 0) {
                    f.refuseSave(kReceiptMissingText);
                    f.endTask();
                    return;
                }
                f.fillHeader(ReceiptHeader::FromRow(stored, 0), true);
                f.prepareBody(false, stored);
                const int state = stored.integer(0, QStringLiteral("billstate"));
                // The body load may have ended first and refused saving. Without the check of
                // saveRefusal_, the two calls below would switch the save button and the body on
                // again. A billstate other than 0 leaves the receipt for viewing.
                const bool saveable = !f.readOnly_ && state == 0 && f.saveRefusal_.isEmpty();
                f.saveButton_->setEnabled(saveable);
                f.setBodyEditable(saveable);
                if (state != 0)
                    f.showNotice(ReceiptStateNotice(state), true);
                f.endTask();
            });
        });
        // Edit mode offers neither printing after the save nor a next new receipt.
        for (QWidget* w : std::initializer_list<QWidget*>{printLabel_, printStyle_, print_, newButton_})
            w->hide();
    }
    // Comes after the branch because a new receipt has just had key_ set to 0. copyOf is ignored
    // in edit mode.
    loadBody(key_, editMode_ ? 0 : copyOf);
}

// Asks for the right to change in edit mode and for the right to add otherwise, and tells the user
// about a refusal.
bool ReceiptFrame::allowedSave()
{
    const Outcome allowed = CheckAuthority(RefusalPath::StaffDirectory, AuthModule::ReceiptEntry,
                                           editMode_ ? AuthOp::Change : AuthOp::Add);
    if (allowed.isOk())
        return true;
    MasterInfo(allowed.message(), this);
    return false;
}

// The checks go from the frame's state through the authority to the fields, and the first that
// fails ends the save with nothing stored. The stored key, the answer and the number come back
// through shared objects, since the worker must not touch the frame.
void ReceiptFrame::saveReceipt()
{
    if (busy())
        return;
    if (!saveRefusal_.isEmpty()) {
        MasterInfo(saveRefusal_, this);
        return;
    }
    if (!allowedSave())
        return;
    // Must precede the checks and the copies below, so that both see the committed values.
    commitEdits();
    if (customerBox_->text().isEmpty()) {
        MasterInfo(QStringLiteral("客户名称不能为空，请重新选择！"), this);
        return;
    }
    ReceiptAmounts amounts;
    if (!checkBody(amounts))
        return;
    // Set after checkBody(), which may assign the whole structure and would wipe a format set
    // earlier.
    amounts.format = App().settings.amountFormat();
    if (amounts.totals.amt < 0 && !App().settings.amtMinus) {
        MasterInfo(QStringLiteral("总金额不能为负数！"), this);
        return;
    }
    beginTask();
    auto key = std::make_shared<int>(key_);
    auto answer = std::make_shared<Outcome>();
    auto savedCode = std::make_shared<QString>();
    const ReceiptHeader h = header();
    const RowSet stored = stored_;
    // Copied after checkBody(), which may have written the price or appended a line. The worker
    // uses this copy, so later changes on the screen do not reach the running save.
    const RowSet lines = lines_;
    const ActingOperator actor = App().session.acting();
    const Database db = App().database;
    QPointer<ReceiptFrame> self(this);
    RunTask(
        this, kSavingText,
        [=] {
            *answer = SaveReceiptDocument(db, *key, h, amounts, stored, lines, actor);
            if (answer->isOk())
                *savedCode = StoredReceiptCode(db, *key);
        },
        [=] {
            ReceiptFrame& f = *self;
            // Ends the task before anything else, so the frame is no longer busy when messages
            // open or prepareReceipt() begins the next tasks.
            f.endTask();
            if (answer->isFailure()) {
                // What was typed stays on the screen (to copy, or to type
                // again after reopening); a refusal stays in sight above it.
                if (f.editMode_ && answer->kind() == Outcome::Kind::Refused)
                    f.showNotice(answer->message(), true);
                MasterInfo(answer->message(), &f);
                return;
            }
            // An edited receipt just reports its success. Nothing touches the frame after the
            // signal, whose receiver decides what becomes of it.
            if (f.editMode_) {
                f.saved_ = true;
                emit f.receiptSaved();
                return;
            }
            // Printing needs the new key, so it comes before prepareReceipt(), which sets key_
            // back to 0. printHook, when set, takes the place of the real printing.
            f.key_ = *key;
            if (f.print_->isChecked() && f.printStyle_->count() > 0) {
                const int style = f.printStyle_->currentData().toInt();
                if (f.printHook)
                    f.printHook(f.key_, style);
                else if (const Outcome printed = PrintReceipt(false, f.key_, nullptr, 0, style, &f);
                         printed.isFailure())
                    ShowPrintFailure(printed.message(), &f); // saved, but not on paper
            }
            f.prepareReceipt();
            // Has to follow prepareReceipt(), which clears the notice.
            f.showNotice(ReceiptSavedNotice(*savedCode), false);
            // The proposed number was taken by another writer: the receipt
            // carries another one, which the operator must know.
            if (!answer->message().isEmpty())
                MasterInfo(answer->message(), &f);
        },
        [=] {
            // The screen went while the save ran: the outcome is still told.
            if (answer->isFailure())
                MasterInfo(answer->message(), nullptr);
        });
}

// A new receipt may have been hidden for a while and its proposed number used elsewhere. A fresh
// one is asked for when the form appears again, provided the number was not edited and nothing is
// loading.
void ReceiptFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!editMode_ && key_ == 0 && !busy() && !proposedCode_.isEmpty() && codeEdit_->text() == proposedCode_)
        proposeAgain();
}

// Does not count as a task, so the user can type or save meanwhile. For that reason the answer
// checks the state again and compares the field with the number shown at the start.
void ReceiptFrame::proposeAgain()
{
    QPointer<ReceiptFrame> self(this);
    const QString department = App().session.operatorDept;
    const int rule = kind() == ReceiptKind::WithLines ? 4 : 5;
    const QString shown = proposedCode_;
    RunInBackground([db = App().database, self, department, rule, shown] {
        const QString code = ProposeBillCode(db, rule, department);
        RunOnUiThread([&] {
            // Only a number nobody typed over is replaced.
            if (!self || code.isEmpty() || code == shown || self->busy() || self->codeEdit_->text() != shown)
                return;
            ReceiptFrame& f = *self;
            // Decided before the new number is set, because the number is part of the fingerprint.
            // An untouched receipt gets a new snapshot and stays unchanged; one with changes keeps
            // the old snapshot and still counts as changed.
            const bool clean = !f.snapshotPending_ && !f.hasUnsavedChanges();
            f.codeEdit_->setText(code);
            f.proposedCode_ = code;
            if (clean)
                f.snapshot_ = f.fingerprint();
        });
    });
}

void ReceiptFrame::newReceipt()
{
    if (MasterAsk(QStringLiteral("是否重新开单？"), this))
        prepareReceipt();
}

void ReceiptFrame::copyCollectionText()
{
    QApplication::clipboard()->setText(collectionText());
    MasterInfo(QStringLiteral("导出成功！"), this);
}

void ReceiptFrame::dropDown(LookupBox* box, const LookupSource& source, bool twoList,
                            const std::function<void(LookupParams&)>& adjust)
{
    // A box that cannot be changed (a voided or only shown receipt) offers nothing.
    if (box->isReadOnly() || !box->isEnabled())
        return;
    // adjust runs after the standard parameters are made and can therefore add to them, as the
    // customer box does with its detail fields. All boxes share the two lookup frames: twoList
    // picks the record lookup, otherwise the name lookup opens.
    LookupParams params = HeaderLookup(box, source);
    if (adjust)
        adjust(params);
    if (twoList)
        DropDownLookup(*twoQuery_, params, box);
    else
        DropDownLookup(*oneQuery_, params, box);
}

// Enter goes to the next widget of enterOrder_. From the last one it goes to the save button, or
// to the close button when saving is disabled. In the amount form this leads from the remark to
// the goods, the total, the capitals and then the button.
bool ReceiptFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event->type() == QEvent::KeyPress && enterOrder_.contains(widget)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int at = int(enterOrder_.indexOf(widget));
            if (at + 1 < enterOrder_.size()) {
                enterOrder_.at(at + 1)->setFocus();
            } else {
                (saveButton_->isEnabled() ? saveButton_ : closeButton_)->setFocus();
            }
            // The key is consumed, so the field itself does not react to Enter as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
