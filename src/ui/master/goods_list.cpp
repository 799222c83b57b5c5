#include "ui/master/goods_list.h"

#include "core/db/record_writes.h"
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "ui/app/main_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"
#include "ui/master/record_form.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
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

TFrm_AA_GoodsEdit1::TFrm_AA_GoodsEdit1(int openMode, DataGrid* listGrid, int defaultCategoryId,
                                       const QString& defaultCategoryName, QWidget* parent)
    : MasterEditDialog(GoodsEditConfig(), openMode, listGrid, parent)
    , defaultCategoryId_(defaultCategoryId)
    , defaultCategoryName_(defaultCategoryName)
{
    setObjectName(QStringLiteral("TFrm_AA_GoodsEdit1"));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    form_ = new RecordForm(tabs);
    tabs->addTab(form_, QStringLiteral("基本信息"));

    form_->addField("Edit1", "产品名称：", 0, 0, 200);
    form_->addField("Edit2", "助记码：", 0, 1, 200);
    QLineEdit* code = form_->addField("Edit3", "产品编号：", 1, 0, 50);
    code->setPlaceholderText(QStringLiteral("产品编号为空，保存新增时系统自动编号"));
    code->setToolTip(code->placeholderText());
    form_->addField("Edit4", "规格型号：", 1, 1, 100);
    form_->addField("Edit5", "原厂编号：", 2, 0, 50);
    form_->addCategoryBox("Box_Goodstype", "类别：", 2, 1, GoodsCategories(), "Box_Texture");
    form_->addDictionaryBox("Box_Texture", "材质：", 3, 0, "aa_texture", "textureid");
    form_->addDictionaryBox("Box_Parea", "产地：", 3, 1, "aa_parea", "pareaid");
    form_->addDictionaryBox("Box_Unit", "单位：", 4, 0, "aa_unit", "unitid");
    form_->addDictionaryBox("Box_Brand", "品牌：", 4, 1, "aa_brand", "brandid");
    form_->addDictionaryBox("Box_Color", "颜色：", 5, 0, "aa_color", "colorid");
    form_->addField("Edit6", "保质期：", 5, 1, 50);
    form_->addField("Edit10", "单价：", 6, 0, 200);
    form_->addField("Edit7", "条码：", 6, 1, 50);
    for (int i = 0; i < 6; ++i)
        form_->addField(QStringLiteral("Edit%1").arg(16 + i), QStringLiteral("自定义%1：").arg(i + 1), 7 + i / 2,
                        i % 2, 50);
    form_->addRemark(10, 500);
    form_->addStatus(11);
    form_->setButtons({saveNewButton(), saveExitButton(), cancelButton()});
    form_->fillInitialsFrom("Edit1", "Edit2", 200);

    outer->addWidget(tabs, 1);
    outer->addWidget(buttonBar());
    resize(760, 520);
}

QLineEdit* TFrm_AA_GoodsEdit1::field(const QString& name) const
{
    return form_->field(name);
}

QPlainTextEdit* TFrm_AA_GoodsEdit1::remarkField() const
{
    return form_->remark();
}

QCheckBox* TFrm_AA_GoodsEdit1::stoppedBox() const
{
    return form_->status();
}

QLabel* TFrm_AA_GoodsEdit1::updateStamp() const
{
    return form_->stamp();
}

int TFrm_AA_GoodsEdit1::categoryId() const
{
    return form_->categoryId();
}

void TFrm_AA_GoodsEdit1::setCategory(int id, const QString& name)
{
    form_->setCategory(id, name);
}

TFrm_AA_OneQuery* TFrm_AA_GoodsEdit1::dictionaryLookup() const
{
    return form_->dictionaryLookup();
}

CategoryDropDown* TFrm_AA_GoodsEdit1::categoryDropDown() const
{
    return form_->categoryDropDown();
}

QWidget* TFrm_AA_GoodsEdit1::labelContainer() const
{
    return form_;
}

GoodsRecord TFrm_AA_GoodsEdit1::input() const
{
    GoodsRecord r;
    auto text = [this](const char* name) { return form_->field(QString::fromLatin1(name))->text(); };
    r.name = text("Edit1");
    r.namecode = text("Edit2");
    r.tablecode = text("Edit3");
    r.goodsmodal = text("Edit4");
    r.providerno = text("Edit5");
    r.goodstypeid = form_->categoryId();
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
        r.userdef[i] = form_->field(QStringLiteral("Edit%1").arg(16 + i))->text();
    r.remark = form_->remark()->toPlainText();
    r.stopped = form_->status()->isChecked();
    return r;
}

bool TFrm_AA_GoodsEdit1::validate()
{
    QLineEdit* name = form_->field("Edit1");
    if (name->text().trimmed().isEmpty()) {
        MasterInfo(QStringLiteral("产品名称不能为空！"), this);
        name->setFocus();
        return false;
    }
    QLineEdit* code = form_->field("Edit3");
    if (saveMode() == 2 && code->text().trimmed().isEmpty()) {
        MasterInfo(QStringLiteral("产品编号不能为空！"), this);
        code->setFocus();
        return false;
    }
    QLineEdit* price = form_->field("Edit10");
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
    const auto set = [this](const char* name, const QString& text) { form_->field(QString::fromLatin1(name))->setText(text); };
    set("Edit1", r.name);
    set("Edit2", r.namecode);
    set("Edit3", r.tablecode);
    set("Edit4", r.goodsmodal);
    set("Edit5", r.providerno);
    form_->setCategory(r.goodstypeid, r.goodstypeName);
    set("Box_Texture", r.texture);
    set("Box_Parea", r.parea);
    set("Box_Unit", r.unit);
    set("Box_Brand", r.brand);
    set("Box_Color", r.color);
    set("Edit6", r.pdays);
    set("Edit10", r.price);
    set("Edit7", r.barcode);
    for (int i = 0; i < 6; ++i)
        form_->field(QStringLiteral("Edit%1").arg(16 + i))->setText(r.userdef[i]);
    form_->remark()->setPlainText(r.remark);
    form_->status()->setChecked(r.stopped);
    form_->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}

void TFrm_AA_GoodsEdit1::clearForNew()
{
    form_->clearAll();
    form_->field("Edit10")->setText(QStringLiteral("0"));
    form_->setCategory(defaultCategoryId_, defaultCategoryName_);
}

QWidget* TFrm_AA_GoodsEdit1::firstField() const
{
    return form_->field("Edit1");
}
