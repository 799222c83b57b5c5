/*
 * Sets up the goods list and its edit dialog, and carries goods data between the controls, a
 * GoodsRecord and the database write. showRecord() fills the controls from the loaded record and
 * input() reads them back, so a new field needs a line in both. prepareSave() builds the insert or
 * update from input() and doesn't normalise the price itself, so validate() has to run before it
 * for the normalised price to be stored.
 */
#include "ui/master/goods_list.h"

#include "core/common/amounts.h"

#include "core/db/record_writes.h"
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/grids/grid_view.h"
#include "ui/master/lookup_box.h"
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

// Source, layout name and module have to stay the same as in GoodsListConfig(), because the dialog
// edits the records that list shows.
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

GoodsListWindow::GoodsListWindow(QWidget* parent)
    : MasterListWindow(GoodsListConfig(), parent)
{
    setObjectName(QStringLiteral("TFrm_AA_GoodsList"));
}

std::unique_ptr<MasterEditDialog> GoodsListWindow::createEditor(int openMode)
{
    // Only a new record (openMode 0) starts in the category chosen in the list. For a change 0 and
    // an empty name are passed, and showRecord() sets the category from the record.
    return std::make_unique<GoodsDialog>(openMode, grid(), openMode == 0 ? categoryId() : 0,
                                                openMode == 0 ? categoryName() : QString(), this);
}

// ---------------------------------------------------------------- dialog

GoodsDialog::GoodsDialog(int openMode, DataGrid* listGrid, int defaultCategoryId,
                                       const QString& defaultCategoryName, QWidget* parent)
    : RecordFormDialog(GoodsEditConfig(), openMode, listGrid, defaultCategoryId, defaultCategoryName, parent)
{
    setObjectName(QStringLiteral("TFrm_AA_GoodsEdit1"));
    RecordForm* f = form();
    addNameAndCode(QStringLiteral("产品名称："), QStringLiteral("产品编号"));
    modelEdit_ = f->addField("Edit4", "规格型号：", 1, 1, 100);
    makerCodeEdit_ = f->addField("Edit5", "原厂编号：", 2, 0, 50);
    categoryBox_ = f->addCategoryBox("Box_Goodstype", "类别：", 2, 1, GoodsCategories());
    // Turns a dictionary into the lookup a box needs, so the boxes below differ just in their
    // dictionary, label and place.
    const auto dictionary = [](Dictionary d) { return DictionaryLookup(DictionaryKindOf(d)); };
    textureBox_ = f->addDictionaryBox("Box_Texture", "材质：", 3, 0, dictionary(Dictionary::Texture));
    originBox_ = f->addDictionaryBox("Box_Parea", "产地：", 3, 1, dictionary(Dictionary::Origin));
    unitBox_ = f->addDictionaryBox("Box_Unit", "单位：", 4, 0, dictionary(Dictionary::Unit));
    brandBox_ = f->addDictionaryBox("Box_Brand", "品牌：", 4, 1, dictionary(Dictionary::Brand));
    colourBox_ = f->addDictionaryBox("Box_Color", "颜色：", 5, 0, dictionary(Dictionary::Colour));
    shelfLifeEdit_ = f->addField("Edit6", "保质期：", 5, 1, 50);
    priceEdit_ = f->addField("Edit10", "单价：", 6, 0, 200);
    barcodeEdit_ = f->addField("Edit7", "条码：", 6, 1, 50);
    // Six free fields, two to a row from row 7: i = 0 gives Edit16 at row 7, column 0, and i = 5
    // gives Edit21 at row 9, column 1. The remark follows at row 10, so a seventh field would land
    // on its row.
    for (int i = 0; i < int(userFieldEdits_.size()); ++i)
        userFieldEdits_[i] = f->addField(QStringLiteral("Edit%1").arg(16 + i),
                                         QStringLiteral("自定义%1：").arg(i + 1), 7 + i / 2, i % 2, 50);
    f->addRemark(10, 500);
    f->addStatus(11);
    resize(760, 520);
}

// Takes the controls as they stand, without checks; the price and the shelf life stay text.
GoodsRecord GoodsDialog::input() const
{
    GoodsRecord r;
    r.name = nameEdit()->text();
    r.namecode = initialsEdit()->text();
    r.tablecode = codeEdit()->text();
    r.goodsmodal = modelEdit_->text();
    r.providerno = makerCodeEdit_->text();
    // The category has two halves: the id is kept by the form, the name is the text in the box.
    r.goodstypeid = form()->categoryId();
    r.goodstypeName = categoryBox_->text();
    r.texture = textureBox_->text();
    r.parea = originBox_->text();
    r.unit = unitBox_->text();
    r.brand = brandBox_->text();
    r.color = colourBox_->text();
    r.pdays = shelfLifeEdit_->text();
    r.price = priceEdit_->text();
    r.barcode = barcodeEdit_->text();
    for (int i = 0; i < int(userFieldEdits_.size()); ++i)
        r.userdef[i] = userFieldEdits_[i]->text();
    r.remark = form()->remark()->toPlainText();
    r.stopped = form()->status()->isChecked();
    return r;
}

bool GoodsDialog::validate()
{
    if (!requireNameAndCode(QStringLiteral("产品名称不能为空！"), QStringLiteral("产品编号不能为空！")))
        return false;
    // The result goes back into the box, so the range test below and a later input() both read the
    // normalised price and not the typed one. It stays there even when the range test refuses it.
    priceEdit_->setText(NormalisePrice(priceEdit_->text(), App().settings.amtMinus));
    // A price no receipt could hold would make every receipt with this item refused.
    if (const double price = priceEdit_->text().toDouble(); AmountOutOfRange(price)) {
        MasterInfo(AmountOutOfRangeText(QStringLiteral("单价"), price), this);
        priceEdit_->setFocus();
        return false;
    }
    return true;
}

std::function<Outcome()> GoodsDialog::prepareSave(int saveMode, RowSet* target)
{
    // Input, time, operator and database are all copied here, before the returned function is
    // called. That function captures just the database and the finished arguments, so it reads no
    // control and can run away from the user-interface thread.
    const GoodsRecord edited = input();
    const QDateTime now = QDateTime::currentDateTime();
    const ActingOperator actor = App().session.acting();
    const Database db = App().database;
    // Mode 2 updates the record under recordKey(); any other mode inserts. The update is given the
    // record as loaded next to the edited one, and of the operator just the name, while the insert
    // takes the whole acting operator.
    if (saveMode == 2) {
        const UpdateRecordArgs args =
            GoodsUpdateArgs(recordKey(), edited, GoodsRecord::FromRow(record(), 0), now, actor.name, target);
        return [db, args] { return UpdateRecord(db, args); };
    }
    const InsertRecordArgs args = GoodsInsertArgs(edited, now, actor, target);
    return [db, args] { return InsertRecord(db, args); };
}

// Expects the loaded record in row 0 of record().
void GoodsDialog::showRecord()
{
    const RowSet& rows = record();
    const GoodsRecord r = GoodsRecord::FromRow(rows, 0);
    nameEdit()->setText(r.name);
    initialsEdit()->setText(r.namecode);
    codeEdit()->setText(r.tablecode);
    modelEdit_->setText(r.goodsmodal);
    makerCodeEdit_->setText(r.providerno);
    // Id and name are set together: setting the box text alone would leave input() with the
    // previous id.
    form()->setCategory(r.goodstypeid, r.goodstypeName);
    textureBox_->setText(r.texture);
    originBox_->setText(r.parea);
    unitBox_->setText(r.unit);
    brandBox_->setText(r.brand);
    colourBox_->setText(r.color);
    shelfLifeEdit_->setText(r.pdays);
    priceEdit_->setText(r.price);
    barcodeEdit_->setText(r.barcode);
    for (int i = 0; i < int(userFieldEdits_.size()); ++i)
        userFieldEdits_[i]->setText(r.userdef[i]);
    form()->remark()->setPlainText(r.remark);
    form()->status()->setChecked(r.stopped);
    // The stamp is read straight from the row because it is for display: input() doesn't collect
    // it, and each save passes its own operator and time.
    form()->showStamp(rows.text(0, "updateop"), rows.text(0, "updatetime"));
}

void GoodsDialog::clearForNew()
{
    // The base clears first; called afterwards, it could wipe the starting price of 0 again.
    RecordFormDialog::clearForNew();
    priceEdit_->setText(QStringLiteral("0"));
}
