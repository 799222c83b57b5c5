#include "ui/receipts/receipt_frame.h"

#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/master/dictionaries.h"
#include "core/receipts/numbering.h"
#include "core/state/app_state.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/master/grid_export.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/printing/receipt_print.h"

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
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kLinesLayout = QStringLiteral("单据查询明细1");
const QString kHeaderLayout = QStringLiteral("单据查询主项");

struct HeaderBox {
    const char* name;
    const char* table;
    const char* key;
    const char* columns;
    const char* filter;
    bool twoList;
};

// The lookup of each header box.
const HeaderBox kHeaderBoxes[] = {
    {"Box_Company", "aa_company", "companyid", "companyid,tablecode,name,linkman,phone,adr", "", true},
    {"Box_ZG", "aa_staff", "staffid", "staffid,tablecode,name,namecode,department_name", "zg_flag=1", true},
    {"Box_KJ", "aa_staff", "staffid", "staffid,tablecode,name,namecode,department_name", "kj_flag=1", true},
    {"Box_SKR", "aa_staff", "staffid", "staffid,tablecode,name,namecode,department_name", "sk_flag=1", true},
    {"Box_YWY", "aa_staff", "staffid", "staffid,tablecode,name,namecode,department_name", "ywy_flag=1", true},
    {"Box_Department", "aa_department", "departmentid", "*", "", false},
    {"Box_SKFS", "aa_chargetype", "chargetypeid", "*", "", false},
};

// The dictionary of each lookup column of the lines (tablecode: goods).
const QHash<QString, QString>& LineDictionaries()
{
    static const QHash<QString, QString> tables{{"texture_name", "aa_texture"}, {"parea_name", "aa_parea"},
                                                {"unit_name", "aa_unit"},       {"brand_name", "aa_brand"},
                                                {"color_name", "aa_color"}};
    return tables;
}

QStringList Names(const RowSet& rows)
{
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, QStringLiteral("name"));
    return names;
}

void LoadLines(RowSet& lines, int key)
{
    LoadRows(lines, QueryMode::Plain, QStringLiteral("ss_saledetail a"), QStringLiteral("*"),
             QStringLiteral("saledetailid asc"), false, {}, 1, "saleid=" + QString::number(key));
}

} // namespace

TFrm_SS_SaleInfo1::TFrm_SS_SaleInfo1(bool editMode, int receiptKey, bool readOnly, QWidget* parent)
    : QWidget(parent)
    , editMode_(editMode)
    , key_(editMode ? receiptKey : 0)
    , readOnly_(readOnly)
{
    setObjectName(QStringLiteral("TFrm_SS_SaleInfo1"));
    oneQuery_ = new TFrm_AA_OneQuery(this);
    twoQuery_ = new TFrm_AA_TwoQuery(this);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("收款收据"), this);
    title->setObjectName(QStringLiteral("LB_BillTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    buildHeader();
    layout->addWidget(headerBox_);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGDBTV_D1"));
    grid_->setRows(&lines_);
    layout->addWidget(grid_, 1);
    connect(grid_->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    postLine(row);
            });
    buildCommands();

    // The header captions follow the operator's layout of the receipt list.
    beginTask();
    auto labels = std::make_shared<QVector<GridColumnLayout>>();
    QPointer<TFrm_SS_SaleInfo1> self(this);
    RunInBackground([labels, self] {
        *labels = LoadLabelLayout(kHeaderLayout);
        RunOnUiThread([labels, self] {
            if (!self)
                return;
            ApplyLabelCaptions(self->headerBox_, *labels);
            self->endTask();
        });
    });
}

void TFrm_SS_SaleInfo1::buildHeader()
{
    headerBox_ = new QWidget(this);
    auto* grid = new QGridLayout(headerBox_);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto label = [this, grid](const char* caption, int row, int column) {
        auto* l = new QLabel(QString::fromUtf8(caption), headerBox_);
        grid->addWidget(l, row, column * 2, Qt::AlignRight);
        return l;
    };
    const auto place = [this, grid](QWidget* w, const char* name, int row, int column, int span = 1) {
        w->setObjectName(QString::fromLatin1(name));
        w->installEventFilter(this);
        grid->addWidget(w, row, column * 2 + 1, 1, span * 2 - 1);
        enterOrder_.append(w);
    };
    const auto line = [this, &place](const char* name, int row, int column, int span = 1) {
        auto* edit = new QLineEdit(headerBox_);
        place(edit, name, row, column, span);
        fields_.insert(QString::fromLatin1(name), edit);
        return edit;
    };
    const auto box = [this, &place](const char* name, int row, int column, int span = 1) {
        auto* b = new LookupBox(headerBox_);
        place(b, name, row, column, span);
        fields_.insert(QString::fromLatin1(name), b);
        connect(b, &LookupBox::dropDownRequested, this, [this, b] { dropDown(b); });
        return b;
    };

    label("开单日期：", 0, 0);
    date_ = new QDateEdit(headerBox_);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    place(date_, "DateTimePicker1", 0, 0);
    label("单据编号：", 0, 1);
    line("Edit1", 0, 1);
    label("开单人：", 0, 2);
    line("EditOP", 0, 2)->setReadOnly(true);
    label("客户名称：", 1, 0);
    box("Box_Company", 1, 0);
    label("联系人：", 1, 1);
    line("Edit5", 1, 1);
    label("联系电话：", 1, 2);
    line("Edit3", 1, 2);
    label("地址：", 2, 0);
    line("Edit4", 2, 0, 3);
    label("主管：", 3, 0);
    box("Box_ZG", 3, 0);
    label("会计：", 3, 1);
    box("Box_KJ", 3, 1);
    label("收款人：", 3, 2);
    box("Box_SKR", 3, 2);
    label("业务员：", 4, 0);
    box("Box_YWY", 4, 0);
    label("业务部门：", 4, 1);
    box("Box_Department", 4, 1);
    label("收款方式：", 4, 2);
    box("Box_SKFS", 4, 2);
    label("备注：", 5, 0);
    remark_ = new QComboBox(headerBox_);
    remark_->setEditable(true);
    place(remark_, "Edit2", 5, 0, 3);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
}

void TFrm_SS_SaleInfo1::buildCommands()
{
    lineMenu_ = new QMenu(this);
    lineMenu_->setObjectName(QStringLiteral("DetailPop1"));
    const auto notYet = [this](const QString& caption) {
        return [this, caption] { MasterInfo(TFrm_Main::NotYetAvailableText(caption), this); };
    };
    const struct {
        const char* caption;
        std::function<void()> run;
    } items[] = {
        {"表格列配置", [this] { editLayout(); }},
        {"产品历史价格", notYet(QStringLiteral("产品历史价格"))},
        {"新增一行", [this] { addLine(); }},
        {"插入一行", [this] { insertLine(); }},
        {"删除一行", [this] { deleteLine(); }},
        {"删除全部行", [this] { deleteAllLines(); }},
        {"批量选择产品", notYet(QStringLiteral("批量选择产品"))},
        {"扫描编号条码", notYet(QStringLiteral("扫描编号条码"))},
        {"导出明细到文件", [this] { exportLines(); }},
        {"导出收款信息到粘贴板", [this] { copyCollectionText(); }},
    };
    for (const auto& item : items)
        lineMenu_->addAction(QString::fromUtf8(item.caption), this, item.run);
    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { lineMenu_->popup(grid_->view()->viewport()->mapToGlobal(at)); });

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto* bar = new QHBoxLayout;
    QPushButton* add = button("SpBtAdd", "添加(&A)");
    QPushButton* remove = button("SpBtDelete", "删除(&D)");
    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("SpdOperator"));
    more->setText(QStringLiteral("其它操作"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(lineMenu_);
    auto* hint = new QLabel(QStringLiteral("<a href=\"#\">提示：表格中的产品字段可以自定义配置</a>"), this);
    hint->setObjectName(QStringLiteral("LB_Hint"));
    hint->setToolTip(QStringLiteral("点我进行配置"));
    connect(hint, &QLabel::linkActivated, this, &TFrm_SS_SaleInfo1::editLayout);
    print_ = new QCheckBox(QStringLiteral("打印单据"), this);
    print_->setObjectName(QStringLiteral("CheckBox1"));
    printLabel_ = new QLabel(QStringLiteral("打印样式："), this);
    printLabel_->setObjectName(QStringLiteral("Label29"));
    printStyle_ = new QComboBox(this);
    printStyle_->setObjectName(QStringLiteral("BoxPrintStyle"));
    printStyle_->setMinimumWidth(180);
    QPushButton* next = button("BitBtn4", "新单(&N)");
    QPushButton* save = button("BitBtn1", "保存(&S)");
    QPushButton* close = button("BitBtn3", "退出(&C)");
    connect(add, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::addLine);
    connect(remove, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::deleteLine);
    connect(next, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::newReceipt);
    connect(save, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::saveReceipt);
    connect(close, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::closeRequested);
    for (QWidget* w : std::initializer_list<QWidget*>{add, remove, more, hint})
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{print_, printLabel_, printStyle_, next, save, close})
        bar->addWidget(w);
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);
}

QLineEdit* TFrm_SS_SaleInfo1::field(const QString& name) const
{
    return fields_.value(name);
}

QPushButton* TFrm_SS_SaleInfo1::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

QAction* TFrm_SS_SaleInfo1::menuAction(const QString& text) const
{
    for (QAction* action : lineMenu_->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void TFrm_SS_SaleInfo1::endTask()
{
    --pending_;
    emit taskFinished();
}

ReceiptHeader TFrm_SS_SaleInfo1::header() const
{
    ReceiptHeader h;
    const auto text = [this](const char* name) { return field(QString::fromLatin1(name))->text(); };
    h.billdate = date_->date();
    h.billcode = text("Edit1");
    h.opName = text("EditOP");
    h.khName = text("Box_Company");
    h.linkman = text("Edit5");
    h.phone = text("Edit3");
    h.adr = text("Edit4");
    h.zgName = text("Box_ZG");
    h.kjName = text("Box_KJ");
    h.skrName = text("Box_SKR");
    h.ywyName = text("Box_YWY");
    h.department = text("Box_Department");
    h.skfsName = text("Box_SKFS");
    h.remark = remark_->currentText();
    return h;
}

void TFrm_SS_SaleInfo1::fillHeader(const ReceiptHeader& h, bool withDateCodeOperator)
{
    if (withDateCodeOperator) {
        date_->setDate(h.billdate);
        field("Edit1")->setText(h.billcode);
        field("EditOP")->setText(h.opName);
    }
    const QPair<const char*, QString> texts[] = {
        {"Box_Company", h.khName}, {"Edit5", h.linkman},     {"Edit3", h.phone},
        {"Edit4", h.adr},          {"Box_ZG", h.zgName},     {"Box_KJ", h.kjName},
        {"Box_SKR", h.skrName},    {"Box_YWY", h.ywyName},   {"Box_Department", h.department},
        {"Box_SKFS", h.skfsName}};
    for (const auto& [name, text] : texts)
        field(QString::fromLatin1(name))->setText(text);
    remark_->setEditText(h.remark);
}

void TFrm_SS_SaleInfo1::prepareReceipt()
{
    const bool mayPrint = HasAuthority(QStringLiteral("0101007"));
    print_->setEnabled(mayPrint);
    print_->setChecked(mayPrint && App().printAfterSave);
    date_->setEnabled(App().editBillDate);
    field("Edit1")->setReadOnly(!App().editBillCode);
    const QString grey = QStringLiteral("color: gray;");
    field("Edit1")->setStyleSheet(App().editBillCode ? QString() : grey);

    QPointer<TFrm_SS_SaleInfo1> self(this);
    beginTask();
    if (!editMode_) {
        key_ = 0;
        stored_.close();
        const int copyFrom = App().copyHeaderFrom;
        App().copyHeaderFrom = 0;
        RunInBackground([self, copyFrom] {
            const QString code = ProposeBillCode(4);
            RowSet styles, copied;
            LoadRows(styles, QueryMode::Plain, QStringLiteral("pr_printcfg"), QStringLiteral("printcfgid,stylename"),
                     QStringLiteral("defaultstyle,curno asc"), false, {}, 1, QStringLiteral("flag=0"));
            if (copyFrom > 0)
                LoadRows(copied, QueryMode::Plain, QStringLiteral("ss_sale a"), QStringLiteral("*"),
                         QStringLiteral("saleid asc"), false, {}, 1, "saleid=" + QString::number(copyFrom));
            RunOnUiThread([&] {
                if (!self)
                    return;
                TFrm_SS_SaleInfo1& f = *self;
                ReceiptHeader h;
                h.billdate = QDate::currentDate();
                h.billcode = code;
                h.opName = App().operatorName;
                h.zgName = App().defaultSupervisor;
                h.kjName = App().defaultAccountant;
                h.skrName = App().defaultPayee;
                h.ywyName = App().operatorName;
                h.department = App().operatorDept;
                h.skfsName = App().defaultPayMethod;
                f.fillHeader(h, true);
                if (copied.rowCount() > 0)
                    f.fillHeader(ReceiptHeader::FromRow(copied, 0), false);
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
        RunInBackground([self, key] {
            RowSet stored;
            LoadRows(stored, QueryMode::Plain, QStringLiteral("ss_sale a"), QStringLiteral("*"),
                     QStringLiteral("saleid asc"), false, {}, 1, "saleid=" + QString::number(key));
            RunOnUiThread([&] {
                if (!self)
                    return;
                TFrm_SS_SaleInfo1& f = *self;
                f.stored_ = stored;
                f.fillHeader(ReceiptHeader::FromRow(stored, 0), true);
                const bool saveable = !f.readOnly_ && stored.rowCount() > 0
                    && stored.integer(0, QStringLiteral("billstate")) == 0;
                f.button(QStringLiteral("BitBtn1"))->setEnabled(saveable);
                f.setLinesEditable(saveable);
                f.endTask();
            });
        });
        for (QWidget* w : std::initializer_list<QWidget*>{printLabel_, printStyle_, print_, button("BitBtn4")})
            w->hide();
    }
    loadGridAndLines();
}

void TFrm_SS_SaleInfo1::setLinesEditable(bool editable)
{
    linesEditable_ = editable;
    for (const char* caption : {"表格列配置", "新增一行", "插入一行", "删除一行", "删除全部行", "批量选择产品", "扫描编号条码"})
        menuAction(QString::fromUtf8(caption))->setEnabled(editable);
    button(QStringLiteral("SpBtAdd"))->setEnabled(editable);
    button(QStringLiteral("SpBtDelete"))->setEnabled(editable);
    grid_->model()->setReadOnly(!editable);
}

void TFrm_SS_SaleInfo1::loadGridAndLines()
{
    beginTask();
    auto layout = std::make_shared<QVector<GridColumnLayout>>();
    auto lines = std::make_shared<RowSet>();
    auto copied = std::make_shared<RowSet>();
    auto lineRemarks = std::make_shared<RowSet>();
    auto headerRemarks = std::make_shared<RowSet>();
    const int key = key_;
    const int copyFrom = editMode_ ? 0 : App().copyLinesFrom;
    if (!editMode_)
        App().copyLinesFrom = 0;
    QPointer<TFrm_SS_SaleInfo1> self(this);
    RunTask(
        this, App().msgGridCfg,
        [=] {
            *layout = LoadGridLayout(kLinesLayout);
            for (auto [target, type] : {std::pair{lineRemarks, 1}, std::pair{headerRemarks, 0}})
                LoadRows(*target, QueryMode::Plain, QStringLiteral("aa_remark a"), QStringLiteral("name"),
                         QStringLiteral("defaultflag asc,name asc"), false, {}, 1,
                         QStringLiteral("useflag=0 and typeflag=%1").arg(type));
            LoadLines(*lines, key);
            if (copyFrom > 0)
                LoadLines(*copied, copyFrom);
        },
        [=] {
            if (!self)
                return;
            TFrm_SS_SaleInfo1& f = *self;
            f.grid_->build(*layout,
                           GridBuildOptions{.footers = true, .totalRule = true, .readOnly = !f.linesEditable_});
            f.grid_->delegate()->setProposals(QStringLiteral("d_remark"), Names(*lineRemarks));
            f.grid_->delegate()->setPopupHook([self](const GridPopupRequest& request) {
                if (!self)
                    return;
                TFrm_SS_SaleInfo1& frame = *self;
                if (request.column.compare(QLatin1String("tablecode"), Qt::CaseInsensitive) == 0) {
                    DropDownLookup(*frame.twoQuery_,
                                   LineLookup(frame.grid_, &frame.lines_, request.column, request.editor,
                                              QStringLiteral("aa_goods"), QStringLiteral("goodsid")),
                                   request.editor);
                } else if (const QString table = LineDictionaries().value(request.column.toLower());
                           !table.isEmpty()) {
                    DropDownLookup(*frame.oneQuery_,
                                   LineLookup(frame.grid_, &frame.lines_, request.column, request.editor, table,
                                              DictionaryKindOf(table)->keyColumn),
                                   request.editor);
                }
            });
            const QString typed = f.remark_->currentText();
            f.remark_->clear();
            f.remark_->addItems(Names(*headerRemarks));
            f.remark_->setEditText(typed);
            f.lines_ = *lines;
            // Copied lines are new lines of this receipt with their own amounts.
            for (int r = 0; r < copied->rowCount(); ++r) {
                const int row = f.lines_.appendRow();
                for (const RowSetColumn& column : copied->columns()) {
                    if (column.name.compare(QLatin1String("saleid"), Qt::CaseInsensitive) == 0
                        || column.name.compare(QLatin1String("saledetailid"), Qt::CaseInsensitive) == 0)
                        continue;
                    f.lines_.setValue(row, column.name, copied->value(r, column.name));
                }
                PostReceiptLine(f.lines_, row);
            }
            f.grid_->reload();
            if (QLineEdit* company = f.field(QStringLiteral("Box_Company"))) {
                company->setFocus();
                company->end(false);
            }
            f.endTask();
        });
}

void TFrm_SS_SaleInfo1::postLine(int row)
{
    if (posting_ || row < 0 || row >= lines_.rowCount())
        return;
    posting_ = true;
    PostReceiptLine(lines_, row);
    grid_->model()->setCellValue(row, QStringLiteral("amt"), lines_.value(row, QStringLiteral("amt")));
    posting_ = false;
}

void TFrm_SS_SaleInfo1::commitLineEdit()
{
    // Moving the current cell commits an open editor.
    QTableView* view = grid_->view();
    const QModelIndex current = view->currentIndex();
    view->setCurrentIndex({});
    view->setCurrentIndex(current);
}

void TFrm_SS_SaleInfo1::addLine()
{
    if (!button(QStringLiteral("SpBtAdd"))->isEnabled() || !lines_.isOpen())
        return;
    commitLineEdit();
    const int row = grid_->model()->appendRow();
    grid_->model()->setCellValue(row, QStringLiteral("qty"), 1);
    grid_->model()->setCellValue(row, QStringLiteral("price"), 0);
    const QModelIndex first = grid_->model()->index(row, 0);
    grid_->view()->setFocus();
    grid_->view()->setCurrentIndex(first);
    grid_->view()->edit(first);
}

void TFrm_SS_SaleInfo1::insertLine()
{
    if (!button(QStringLiteral("SpBtAdd"))->isEnabled() || !lines_.isOpen())
        return;
    commitLineEdit();
    // Lines keep their order by key once stored, so an inserted line is added
    // at the end of the table and shown where it will be stored.
    addLine();
}

void TFrm_SS_SaleInfo1::deleteLine()
{
    if (!button(QStringLiteral("SpBtDelete"))->isEnabled() || lines_.rowCount() == 0)
        return;
    if (!MasterAsk(QStringLiteral("是否确定删除数据？"), this))
        return;
    const int row = std::max(0, grid_->view()->currentIndex().row());
    grid_->model()->removeRows({row});
}

void TFrm_SS_SaleInfo1::deleteAllLines()
{
    if (!button(QStringLiteral("SpBtDelete"))->isEnabled() || lines_.rowCount() == 0)
        return;
    if (!MasterAsk(QStringLiteral("是否确定删除数据？"), this))
        return;
    QVector<int> all;
    for (int r = 0; r < lines_.rowCount(); ++r)
        all.append(r);
    grid_->model()->removeRows(all);
}

bool TFrm_SS_SaleInfo1::allowedSave()
{
    const QString refusal = CheckAuthority(RefusalPath::StaffDirectory, AuthModule::ReceiptEntry,
                                           editMode_ ? AuthOp::Change : AuthOp::Add);
    if (refusal.isEmpty())
        return true;
    MasterInfo(refusal, this);
    return false;
}

void TFrm_SS_SaleInfo1::saveReceipt()
{
    if (busy() || !allowedSave())
        return;
    commitLineEdit();
    if (field(QStringLiteral("Box_Company"))->text().isEmpty()) {
        MasterInfo(QStringLiteral("客户名称不能为空，请重新选择！"), this);
        return;
    }
    if (lines_.rowCount() == 0) {
        MasterInfo(QStringLiteral("明细不能为空，请新增！"), this);
        return;
    }
    if (SumReceiptLines(lines_).amt < 0 && !App().amtMinus) {
        MasterInfo(QStringLiteral("总金额不能为负数！"), this);
        return;
    }
    beginTask();
    auto key = std::make_shared<int>(key_);
    auto answer = std::make_shared<QString>();
    const ReceiptHeader h = header();
    const RowSet stored = stored_;
    const RowSet lines = lines_;
    const QString op = App().operatorName;
    QPointer<TFrm_SS_SaleInfo1> self(this);
    RunTask(
        this, App().msgSaving, [=] { *answer = SaveReceiptDocument(*key, h, stored, lines, op); },
        [=] {
            if (!self)
                return;
            TFrm_SS_SaleInfo1& f = *self;
            f.endTask();
            if (!answer->isEmpty() && *answer != QLatin1String("no")) {
                MasterInfo(*answer, &f);
                return;
            }
            if (f.editMode_) {
                f.saved_ = true;
                emit f.receiptSaved();
                return;
            }
            f.key_ = *key;
            if (f.print_->isChecked() && f.printStyle_->count() > 0) {
                const int style = f.printStyle_->currentData().toInt();
                if (f.printHook)
                    f.printHook(f.key_, style);
                else
                    PrintReceipt(false, f.key_, nullptr, 0, style, &f);
            }
            f.prepareReceipt();
        });
}

void TFrm_SS_SaleInfo1::newReceipt()
{
    if (MasterAsk(QStringLiteral("是否重新开单？"), this))
        prepareReceipt();
}

void TFrm_SS_SaleInfo1::copyCollectionText()
{
    QApplication::clipboard()->setText(ReceiptCollectionText(header(), lines_));
    MasterInfo(QStringLiteral("导出成功！"), this);
}

void TFrm_SS_SaleInfo1::exportLines()
{
    ExportGrid(grid_->view(), grid_->model(), window()->windowTitle(), this);
}

void TFrm_SS_SaleInfo1::editLayout()
{
    if (const QString refusal = GridLayoutEditorRefusal(); !refusal.isEmpty()) {
        MasterInfo(refusal, this);
        return;
    }
    if (!EditGridLayout(kLinesLayout, this))
        return;
    // A new receipt starts its lines again; a stored receipt keeps its key and
    // shows its stored lines, so a later save still addresses it.
    if (!editMode_)
        key_ = 0;
    loadGridAndLines();
}

void TFrm_SS_SaleInfo1::dropDown(LookupBox* box)
{
    for (const HeaderBox& b : kHeaderBoxes) {
        if (box->objectName() != QLatin1String(b.name))
            continue;
        LookupParams params = HeaderLookup(box, QString::fromLatin1(b.table), QString::fromLatin1(b.key),
                                           QString::fromLatin1(b.columns), QString::fromLatin1(b.filter));
        if (box->objectName() == QLatin1String("Box_Company"))
            params.details = {field(QStringLiteral("Edit5")), field(QStringLiteral("Edit3")),
                              field(QStringLiteral("Edit4"))};
        if (b.twoList)
            DropDownLookup(*twoQuery_, params, box);
        else
            DropDownLookup(*oneQuery_, params, box);
        return;
    }
}

bool TFrm_SS_SaleInfo1::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event->type() == QEvent::KeyPress && enterOrder_.contains(widget)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int at = int(enterOrder_.indexOf(widget));
            if (at + 1 < enterOrder_.size()) {
                enterOrder_.at(at + 1)->setFocus();
            } else {
                QPushButton* save = button(QStringLiteral("BitBtn1"));
                (save->isEnabled() ? save : button(QStringLiteral("BitBtn3")))->setFocus();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
