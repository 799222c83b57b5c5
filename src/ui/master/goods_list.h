#pragma once
// The goods list "产品目录" and the goods edit dialog "产品资料".

#include "core/master/goods_record.h"
#include "ui/master/master_list.h"
#include "ui/master/record_form_dialog.h"

#include <array>

class LookupBox;

MasterListConfig GoodsListConfig();
MasterEditConfig GoodsEditConfig();

class GoodsListWindow : public MasterListWindow {
    Q_OBJECT
public:
    explicit GoodsListWindow(QWidget* parent = nullptr);

protected:
    std::unique_ptr<MasterEditDialog> createEditor(int openMode) override;
};

// The fields' control names: Edit1 … Edit7, Edit10, Edit16 … Edit21,
// Box_Goodstype, Box_Texture, Box_Parea, Box_Unit, Box_Brand, Box_Color.
class GoodsDialog : public RecordFormDialog {
    Q_OBJECT
public:
    GoodsDialog(int openMode, DataGrid* listGrid, int defaultCategoryId, const QString& defaultCategoryName,
                       QWidget* parent = nullptr);

    // The input as a record (before price normalisation).
    GoodsRecord input() const;

protected:
    bool validate() override;
    std::function<Outcome()> prepareSave(int saveMode, RowSet* target) override;
    void showRecord() override;
    void clearForNew() override;

private:
    QLineEdit* modelEdit_;
    QLineEdit* makerCodeEdit_;
    LookupBox* categoryBox_;
    LookupBox* textureBox_;
    LookupBox* originBox_;
    LookupBox* unitBox_;
    LookupBox* brandBox_;
    LookupBox* colourBox_;
    QLineEdit* shelfLifeEdit_;
    QLineEdit* priceEdit_;
    QLineEdit* barcodeEdit_;
    std::array<QLineEdit*, 6> userFieldEdits_;
};
