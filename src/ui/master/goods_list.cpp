#include "ui/master/goods_list.h"

#include "core/db/record_writes.h"
#include "core/grids/grid_layout.h"
#include "core/master/name_code.h"
#include "core/state/app_state.h"
#include "ui/app/main_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/category_drop_down.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

MasterListConfig GoodsListConfig()
{
    MasterListConfig c;
    c.caption = QStringLiteral("产品目录");
    c.source = App().goodsFrom;
    c.columns = App().goodsFields;
    c.table = QStringLiteral("aa_goods");
    c.keyColumn = QStringLiteral("goodsid");
    c.order = QStringLiteral("goodsid asc");
    c.layoutName = GridLayoutName::Goods;
    c.module = AuthModule::Goods;
    c.searchItems = GoodsSearchItems();
    c.searchCondition = GoodsSearchCondition;
    c.categoryTable = QStringLiteral("aa_goodstype");
    c.categoryKey = QStringLiteral("goodstypeid");
    return c;
}

MasterEditConfig GoodsEditConfig()
{
    MasterEditConfig c;
    c.caption = QStringLiteral("产品资料");
    c.source = App().goodsFrom;
    c.columns = App().goodsFields;
    c.keyColumn = QStringLiteral("goodsid");
    c.layoutName = GridLayoutName::Goods;
    c.module = AuthModule::Goods;
    c.copySkip = QStringList{QStringLiteral("picfile"), QStringLiteral("by_filename")};
    return c;
}

// ---------------------------------------------------------------- list

TFrm_AA_GoodsList::TFrm_AA_GoodsList(QWidget* parent)
    : MasterListWindow(GoodsListConfig(), parent)
{
    setObjectName(QStringLiteral("TFrm_AA_GoodsList"));
    auto* batch = new QPushButton(QStringLiteral("批量更新"), commandBar());
    batch->setAutoDefault(false);
    auto* menu = new QMenu(batch);
    for (const char* caption : {"更新产品类别", "更新产品材质", "更新产品产地", "更新产品单位", "更新产品品牌",
                                "更新产品颜色", "更新产品标志"}) {
        const QString text = QString::fromUtf8(caption);
        menu->addAction(text, this, [this, text] { batchUpdate(text); });
    }
    batch->setMenu(menu);
    commandBar()->layout()->addWidget(batch);
}

void TFrm_AA_GoodsList::batchUpdate(const QString& caption)
{
    const QString refusal = CheckAuthority(RefusalPath::MasterData, AuthModule::Goods, AuthOp::Change);
    MasterInfo(refusal.isEmpty() ? TFrm_Main::NotYetAvailableText(caption) : refusal, this);
}

void TFrm_AA_GoodsList::showEvent(QShowEvent* event)
{
    MasterListWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        start();
    }
}

void TFrm_AA_GoodsList::openEditor(int openMode)
{
    TFrm_AA_GoodsEdit1 dialog(openMode, grid(), openMode == 0 ? categoryId() : 0,
                              openMode == 0 ? categoryName() : QString(), this);
    dialog.start();
    if (beforeEdit && !beforeEdit(dialog))
        return;
    dialog.exec();
}

// ---------------------------------------------------------------- dialog

namespace {
const QString kBoxHint = QStringLiteral("下拉选择或双击删除");
}

TFrm_AA_GoodsEdit1::TFrm_AA_GoodsEdit1(int openMode, DataGrid* listGrid, int defaultCategoryId,
                                       const QString& defaultCategoryName, QWidget* parent)
    : MasterEditDialog(GoodsEditConfig(), openMode, listGrid, parent)
    , defaultCategoryId_(defaultCategoryId)
    , defaultCategoryName_(defaultCategoryName)
{
    setObjectName(QStringLiteral("TFrm_AA_GoodsEdit1"));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    page_ = new QWidget(tabs);
    tabs->addTab(page_, QStringLiteral("基本信息"));
    auto* grid = new QGridLayout(page_);
    grid->setHorizontalSpacing(8);

    addField("Edit1", "产品名称：", 0, 0, 200);
    addField("Edit2", "助记码：", 0, 1, 200);
    QLineEdit* code = addField("Edit3", "产品编号：", 1, 0, 50);
    code->setPlaceholderText(QStringLiteral("产品编号为空，保存新增时系统自动编号"));
    code->setToolTip(code->placeholderText());
    addField("Edit4", "规格型号：", 1, 1, 100);
    addField("Edit5", "原厂编号：", 2, 0, 50);
    addBox("Box_Goodstype", "类别：", 2, 1);
    addBox("Box_Texture", "材质：", 3, 0);
    addBox("Box_Parea", "产地：", 3, 1);
    addBox("Box_Unit", "单位：", 4, 0);
    addBox("Box_Brand", "品牌：", 4, 1);
    addBox("Box_Color", "颜色：", 5, 0);
    addField("Edit6", "保质期：", 5, 1, 50);
    addField("Edit10", "单价：", 6, 0, 200);
    addField("Edit7", "条码：", 6, 1, 50);
    for (int i = 0; i < 6; ++i)
        addField(QStringLiteral("Edit%1").arg(16 + i), QStringLiteral("自定义%1：").arg(i + 1), 7 + i / 2, i % 2, 50);

    auto* remarkLabel = new QLabel(QStringLiteral("备注："), page_);
    grid->addWidget(remarkLabel, 10, 0, Qt::AlignRight | Qt::AlignTop);
    remark_ = new QPlainTextEdit(page_);
    remark_->setObjectName(QStringLiteral("Memo1"));
    remark_->setMaximumHeight(70);
    remark_->setTabChangesFocus(true);
    grid->addWidget(remark_, 10, 1, 1, 3);
    connect(remark_, &QPlainTextEdit::textChanged, this, [this] {
        if (remark_->toPlainText().size() > 500) {
            remark_->setPlainText(remark_->toPlainText().left(500));
            remark_->moveCursor(QTextCursor::End);
        }
    });

    auto* stoppedLabel = new QLabel(QStringLiteral("停用标志："), page_);
    grid->addWidget(stoppedLabel, 11, 0, Qt::AlignRight);
    stopped_ = new QCheckBox(QStringLiteral("停用"), page_);
    stopped_->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(stopped_, 11, 1);
    stamp_ = new QLabel(page_);
    stamp_->setObjectName(QStringLiteral("LB_UpdateLog"));
    stamp_->setStyleSheet(QStringLiteral("color: gray;"));
    grid->addWidget(stamp_, 11, 2, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    outer->addWidget(tabs, 1);
    outer->addWidget(buttonBar());

    dictionaries_ = new TFrm_AA_OneQuery(this);
    categories_ = new CategoryDropDown(GoodsCategories(), this);
    connect(categories_, &CategoryDropDown::chosen, this, [this](const CategoryNodeData& node) {
        setCategory(node.id, node.name);
        fields_.value("Box_Texture")->setFocus();
    });
    connect(categories_, &CategoryDropDown::cleared, this, [this] { setCategory(0, {}); });
    connect(categories_, &CategoryDropDown::left, this, [this] {
        QLineEdit* box = fields_.value("Box_Goodstype");
        box->setFocus();
        box->end(false);
    });
    categories_->load();

    connect(fields_.value("Edit1"), &QLineEdit::editingFinished, this, &TFrm_AA_GoodsEdit1::fillNameCode);
    connect(fields_.value("Edit2"), &QLineEdit::editingFinished, this, &TFrm_AA_GoodsEdit1::fillNameCode);
    resize(760, 520);
}

QLineEdit* TFrm_AA_GoodsEdit1::addField(const QString& objectName, const QString& caption, int row, int column,
                                       int maxLength, QLineEdit* edit)
{
    auto* grid = static_cast<QGridLayout*>(page_->layout());
    auto* label = new QLabel(caption, page_);
    grid->addWidget(label, row, column * 2, Qt::AlignRight);
    if (!edit)
        edit = new QLineEdit(page_);
    edit->setObjectName(objectName);
    edit->setMaxLength(maxLength);
    edit->installEventFilter(this);
    grid->addWidget(edit, row, column * 2 + 1);
    fields_.insert(objectName, edit);
    order_.append(edit);
    return edit;
}

QLineEdit* TFrm_AA_GoodsEdit1::addBox(const QString& objectName, const QString& caption, int row, int column)
{
    auto* box = new LookupBox(page_);
    addField(objectName, caption, row, column, 32767, box);
    box->setReadOnly(true);
    box->setPlaceholderText(kBoxHint);
    box->setToolTip(kBoxHint);
    connect(box, &LookupBox::dropDownRequested, this, [this, box] { dropDown(box); });
    return box;
}

void TFrm_AA_GoodsEdit1::dropDown(LookupBox* box)
{
    if (box->objectName() == QLatin1String("Box_Goodstype")) {
        categories_->dropDown(box);
        return;
    }
    // The goods dictionaries: table and key of each box.
    static const QHash<QString, QPair<QString, QString>> dictionaries{
        {QStringLiteral("Box_Texture"), {QStringLiteral("aa_texture"), QStringLiteral("textureid")}},
        {QStringLiteral("Box_Parea"), {QStringLiteral("aa_parea"), QStringLiteral("pareaid")}},
        {QStringLiteral("Box_Unit"), {QStringLiteral("aa_unit"), QStringLiteral("unitid")}},
        {QStringLiteral("Box_Brand"), {QStringLiteral("aa_brand"), QStringLiteral("brandid")}},
        {QStringLiteral("Box_Color"), {QStringLiteral("aa_color"), QStringLiteral("colorid")}},
    };
    const auto dictionary = dictionaries.constFind(box->objectName());
    if (dictionary != dictionaries.cend())
        DropDownLookup(*dictionaries_, HeaderLookup(box, dictionary->first, dictionary->second), box);
}

QLineEdit* TFrm_AA_GoodsEdit1::field(const QString& name) const
{
    return fields_.value(name);
}

void TFrm_AA_GoodsEdit1::setCategory(int id, const QString& name)
{
    categoryId_ = id > 0 ? id : 0;
    auto* box = static_cast<LookupBox*>(fields_.value("Box_Goodstype"));
    box->setText(categoryId_ > 0 ? name : QString());
    box->setTag(categoryId_);
}

bool TFrm_AA_GoodsEdit1::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::MouseButtonDblClick && edit->isReadOnly()) {
        edit->clear();
        if (auto* box = qobject_cast<LookupBox*>(edit))
            box->setTag(0);
        if (edit->objectName() == QLatin1String("Box_Goodstype"))
            categoryId_ = 0;
        return true;
    }
    if (edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int at = int(order_.indexOf(edit));
            if (at >= 0 && at + 1 < order_.size()) {
                order_.at(at + 1)->setFocus();
            } else {
                for (QPushButton* b : {saveNewButton(), saveExitButton(), cancelButton()}) {
                    if (b->isEnabled()) {
                        b->setFocus();
                        break;
                    }
                }
            }
            return true;
        }
    }
    return MasterEditDialog::eventFilter(watched, event);
}

TFrm_AA_GoodsEdit1::~TFrm_AA_GoodsEdit1()
{
    // Closing a visible dialog moves the focus out of a field after this
    // object's members are gone: the fields must not call back any more.
    for (QLineEdit* field : std::as_const(fields_))
        field->disconnect(this);
}

void TFrm_AA_GoodsEdit1::fillNameCode()
{
    QLineEdit* name = fields_.value("Edit1");
    QLineEdit* initials = fields_.value("Edit2");
    if (initials->text().isEmpty() && !name->text().trimmed().isEmpty())
        initials->setText(NameCode(name->text()).left(200));
}

GoodsRecord TFrm_AA_GoodsEdit1::input() const
{
    GoodsRecord r;
    auto text = [this](const char* name) { return fields_.value(QString::fromLatin1(name))->text(); };
    r.name = text("Edit1");
    r.namecode = text("Edit2");
    r.tablecode = text("Edit3");
    r.goodsmodal = text("Edit4");
    r.providerno = text("Edit5");
    r.goodstypeid = categoryId_;
    r.goodstypeName = text("Box_Goodstype");
    r.texture = text("Box_Texture");
    r.parea = text("Box_Parea");
    r.unit = text("Box_Unit");
    r.brand = text("Box_Brand");
    r.color = text("Box_Color");
    r.pdays = text("Edit6");
    r.price = text("Edit10");
    r.barcode = text("Edit7");
    for (int i = 0; i < 6; ++i)
        r.userdef[i] = fields_.value(QStringLiteral("Edit%1").arg(16 + i))->text();
    r.remark = remark_->toPlainText();
    r.stopped = stopped_->isChecked();
    return r;
}

bool TFrm_AA_GoodsEdit1::validate()
{
    QLineEdit* name = fields_.value("Edit1");
    if (name->text().trimmed().isEmpty()) {
        MasterInfo(QStringLiteral("产品名称不能为空！"), this);
        name->setFocus();
        return false;
    }
    QLineEdit* code = fields_.value("Edit3");
    if (saveMode() == 2 && code->text().trimmed().isEmpty()) {
        MasterInfo(QStringLiteral("产品编号不能为空！"), this);
        code->setFocus();
        return false;
    }
    QLineEdit* price = fields_.value("Edit10");
    price->setText(NormalisePrice(price->text(), App().amtMinus));
    return true;
}

std::function<QString()> TFrm_AA_GoodsEdit1::prepareSave(int saveMode)
{
    const GoodsRecord edited = input();
    const QDateTime now = QDateTime::currentDateTime();
    const QString op = App().operatorName;
    RowSet* target = &record();
    if (saveMode == 2) {
        const UpdateRecordArgs args =
            GoodsUpdateArgs(recordKey(), edited, GoodsRecord::FromRow(record(), 0), now, op, target);
        return [args] { return UpdateRecord(args); };
    }
    const InsertRecordArgs args = GoodsInsertArgs(edited, now, op, target);
    return [args] { return InsertRecord(args); };
}

void TFrm_AA_GoodsEdit1::showRecord()
{
    const RowSet& rows = record();
    const GoodsRecord r = GoodsRecord::FromRow(rows, 0);
    fields_.value("Edit1")->setText(r.name);
    fields_.value("Edit2")->setText(r.namecode);
    fields_.value("Edit3")->setText(r.tablecode);
    fields_.value("Edit4")->setText(r.goodsmodal);
    fields_.value("Edit5")->setText(r.providerno);
    setCategory(r.goodstypeid, r.goodstypeName);
    fields_.value("Box_Texture")->setText(r.texture);
    fields_.value("Box_Parea")->setText(r.parea);
    fields_.value("Box_Unit")->setText(r.unit);
    fields_.value("Box_Brand")->setText(r.brand);
    fields_.value("Box_Color")->setText(r.color);
    fields_.value("Edit6")->setText(r.pdays);
    fields_.value("Edit10")->setText(r.price);
    fields_.value("Edit7")->setText(r.barcode);
    for (int i = 0; i < 6; ++i)
        fields_.value(QStringLiteral("Edit%1").arg(16 + i))->setText(r.userdef[i]);
    remark_->setPlainText(r.remark);
    stopped_->setChecked(r.stopped);
    stamp_->setText(rows.text(0, "updateop") + QStringLiteral("最后更新于") + rows.text(0, "updatetime"));
    stamp_->show();
}

void TFrm_AA_GoodsEdit1::clearForNew()
{
    for (QLineEdit* edit : std::as_const(fields_))
        edit->clear();
    fields_.value("Edit10")->setText(QStringLiteral("0"));
    remark_->clear();
    stopped_->setChecked(false);
    setCategory(defaultCategoryId_, defaultCategoryName_);
    stamp_->clear();
    stamp_->hide();
}

QWidget* TFrm_AA_GoodsEdit1::firstField() const
{
    return fields_.value("Edit1");
}
