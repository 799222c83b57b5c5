#include "ui/master/goods_list.h"

#include "core/db/record_writes.h"
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"
#include "ui/master/record_form.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

MasterListConfig GoodsListConfig()
{
    MasterListConfig c;
    c.caption = QStringLiteral("产品目录");
    c.source = GoodsSource();
    c.columns = GoodsSource().columns;
    c.layoutName = GridLayoutName::Goods;
    c.module = AuthModule::Goods;
    c.searchItems = GoodsSearchItems();
    c.searchCondition = GoodsSearchCondition;
    c.batchUpdates = GoodsBatchUpdates();
    return c;
}

MasterEditConfig GoodsEditConfig()
{
    MasterEditConfig c;
    c.caption = QStringLiteral("产品资料");
    c.source = GoodsSource();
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
}

std::unique_ptr<MasterEditDialog> TFrm_AA_GoodsList::createEditor(int openMode)
{
    return std::make_unique<TFrm_AA_GoodsEdit1>(openMode, grid(), openMode == 0 ? categoryId() : 0,
                                                openMode == 0 ? categoryName() : QString(), this);
}

// ---------------------------------------------------------------- dialog

TFrm_AA_GoodsEdit1::TFrm_AA_GoodsEdit1(int openMode, DataGrid* listGrid, int defaultCategoryId,
                                       const QString& defaultCategoryName, QWidget* parent)
    : RecordFormDialog(GoodsEditConfig(), openMode, listGrid, defaultCategoryId, defaultCategoryName, parent)
{
    setObjectName(QStringLiteral("TFrm_AA_GoodsEdit1"));
    RecordForm* f = form();
    f->addField("Edit1", "产品名称：", 0, 0, 200);
    f->addField("Edit2", "助记码：", 0, 1, 200);
    QLineEdit* code = f->addField("Edit3", "产品编号：", 1, 0, 50);
    code->setPlaceholderText(QStringLiteral("产品编号为空，保存新增时系统自动编号"));
    code->setToolTip(code->placeholderText());
    f->addField("Edit4", "规格型号：", 1, 1, 100);
    f->addField("Edit5", "原厂编号：", 2, 0, 50);
    f->addCategoryBox("Box_Goodstype", "类别：", 2, 1, GoodsCategories(), "Box_Texture");
    const auto dictionary = [](Dictionary d) { return DictionaryLookup(DictionaryKindOf(d)); };
    f->addDictionaryBox("Box_Texture", "材质：", 3, 0, dictionary(Dictionary::Texture));
    f->addDictionaryBox("Box_Parea", "产地：", 3, 1, dictionary(Dictionary::Origin));
    f->addDictionaryBox("Box_Unit", "单位：", 4, 0, dictionary(Dictionary::Unit));
    f->addDictionaryBox("Box_Brand", "品牌：", 4, 1, dictionary(Dictionary::Brand));
    f->addDictionaryBox("Box_Color", "颜色：", 5, 0, dictionary(Dictionary::Colour));
    f->addField("Edit6", "保质期：", 5, 1, 50);
    f->addField("Edit10", "单价：", 6, 0, 200);
    f->addField("Edit7", "条码：", 6, 1, 50);
    for (int i = 0; i < 6; ++i)
        f->addField(QStringLiteral("Edit%1").arg(16 + i), QStringLiteral("自定义%1：").arg(i + 1), 7 + i / 2, i % 2,
                    50);
    f->addRemark(10, 500);
    f->addStatus(11);
    f->fillInitialsFrom("Edit1", "Edit2", 200);
    resize(760, 520);
}

GoodsRecord TFrm_AA_GoodsEdit1::input() const
{
    GoodsRecord r;
    auto text = [this](const char* name) { return form()->field(QString::fromLatin1(name))->text(); };
    r.name = text("Edit1");
    r.namecode = text("Edit2");
    r.tablecode = text("Edit3");
    r.goodsmodal = text("Edit4");
    r.providerno = text("Edit5");
    r.goodstypeid = form()->categoryId();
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
        r.userdef[i] = form()->field(QStringLiteral("Edit%1").arg(16 + i))->text();
    r.remark = form()->remark()->toPlainText();
    r.stopped = form()->status()->isChecked();
    return r;
}

bool TFrm_AA_GoodsEdit1::validate()
{
    if (!requireNameAndCode(QStringLiteral("产品名称不能为空！"), QStringLiteral("产品编号不能为空！")))
        return false;
    QLineEdit* price = form()->field("Edit10");
    price->setText(NormalisePrice(price->text(), App().settings.amtMinus));
    return true;
}

std::function<Outcome()> TFrm_AA_GoodsEdit1::prepareSave(int saveMode, RowSet* target)
{
    const GoodsRecord edited = input();
    const QDateTime now = QDateTime::currentDateTime();
    const ActingOperator actor = App().session.acting();
    const Database db = App().database;
    if (saveMode == 2) {
        const UpdateRecordArgs args =
            GoodsUpdateArgs(recordKey(), edited, GoodsRecord::FromRow(record(), 0), now, actor.name, target);
        return [db, args] { return UpdateRecord(db, args); };
    }
    const InsertRecordArgs args = GoodsInsertArgs(edited, now, actor, target);
    return [db, args] { return InsertRecord(db, args); };
}

void TFrm_AA_GoodsEdit1::showRecord()
{
    const RowSet& rows = record();
    const GoodsRecord r = GoodsRecord::FromRow(rows, 0);
    const auto set = [this](const char* name, const QString& text) { form()->field(QString::fromLatin1(name))->setText(text); };
    set("Edit1", r.name);
    set("Edit2", r.namecode);
    set("Edit3", r.tablecode);
    set("Edit4", r.goodsmodal);
    set("Edit5", r.providerno);
    form()->setCategory(r.goodstypeid, r.goodstypeName);
    set("Box_Texture", r.texture);
    set("Box_Parea", r.parea);
    set("Box_Unit", r.unit);
    set("Box_Brand", r.brand);
    set("Box_Color", r.color);
    set("Edit6", r.pdays);
    set("Edit10", r.price);
    set("Edit7", r.barcode);
    for (int i = 0; i < 6; ++i)
        form()->field(QStringLiteral("Edit%1").arg(16 + i))->setText(r.userdef[i]);
    form()->remark()->setPlainText(r.remark);
    form()->status()->setChecked(r.stopped);
    form()->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}

void TFrm_AA_GoodsEdit1::clearForNew()
{
    RecordFormDialog::clearForNew();
    field("Edit10")->setText(QStringLiteral("0"));
}
