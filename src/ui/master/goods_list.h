#pragma once
// The goods list "产品目录" and the goods edit dialog "产品资料".

#include "core/master/goods_record.h"
#include "ui/master/master_edit_dialog.h"
#include "ui/master/master_list.h"

class CategoryDropDown;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RecordForm;
class TFrm_AA_OneQuery;

MasterListConfig GoodsListConfig();
MasterEditConfig GoodsEditConfig();

class TFrm_AA_GoodsList : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_GoodsList(QWidget* parent = nullptr);

    // Runs before an edit dialog is shown (tests drive the dialog from here);
    // when it returns false the dialog is not shown modally.
    std::function<bool(class TFrm_AA_GoodsEdit1&)> beforeEdit;

    // The batch update commands: authority, then the notice until they come.
    void batchUpdate(const QString& caption);

protected:
    void openEditor(int openMode) override;
    void showEvent(QShowEvent* event) override;

private:
    bool shownOnce_ = false;
};

class TFrm_AA_GoodsEdit1 : public MasterEditDialog {
    Q_OBJECT
public:
    TFrm_AA_GoodsEdit1(int openMode, DataGrid* listGrid, int defaultCategoryId, const QString& defaultCategoryName,
                       QWidget* parent = nullptr);

    // Fields by their control names: Edit1 … Edit7, Edit10, Edit16 … Edit21,
    // Box_Goodstype, Box_Texture, Box_Parea, Box_Unit, Box_Brand, Box_Color.
    QLineEdit* field(const QString& name) const;
    QPlainTextEdit* remarkField() const;
    QCheckBox* stoppedBox() const;
    QLabel* updateStamp() const;
    // The drop-downs of the boxes: the dictionary lookup and the category tree.
    TFrm_AA_OneQuery* dictionaryLookup() const;
    CategoryDropDown* categoryDropDown() const;
    int categoryId() const;
    void setCategory(int id, const QString& name);
    // The input as a record (before price normalisation).
    GoodsRecord input() const;

protected:
    bool validate() override;
    std::function<QString()> prepareSave(int saveMode) override;
    void showRecord() override;
    void clearForNew() override;
    QWidget* firstField() const override;
    QWidget* labelContainer() const override;

private:
    RecordForm* form_;
    int defaultCategoryId_ = 0;
    QString defaultCategoryName_;
};
