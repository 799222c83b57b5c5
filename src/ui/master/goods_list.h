#pragma once
// The goods list "产品目录" and the goods edit dialog "产品资料".

#include "core/master/goods_record.h"
#include "ui/master/master_edit_dialog.h"
#include "ui/master/master_list.h"

class CategoryDropDown;
class LookupBox;
class QCheckBox;
class TFrm_AA_OneQuery;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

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
    ~TFrm_AA_GoodsEdit1() override;

    // Fields by their control names: Edit1 … Edit7, Edit10, Edit16 … Edit21,
    // Box_Goodstype, Box_Texture, Box_Parea, Box_Unit, Box_Brand, Box_Color.
    QLineEdit* field(const QString& name) const;
    // The drop-downs of the boxes: the dictionary lookup and the category tree.
    TFrm_AA_OneQuery* dictionaryLookup() const { return dictionaries_; }
    CategoryDropDown* categoryDropDown() const { return categories_; }
    QPlainTextEdit* remarkField() const { return remark_; }
    QCheckBox* stoppedBox() const { return stopped_; }
    QLabel* updateStamp() const { return stamp_; }
    int categoryId() const { return categoryId_; }
    void setCategory(int id, const QString& name);
    // The input as a record (before price normalisation).
    GoodsRecord input() const;

protected:
    bool validate() override;
    std::function<QString()> prepareSave(int saveMode) override;
    void showRecord() override;
    void clearForNew() override;
    QWidget* firstField() const override;
    QWidget* labelContainer() const override { return page_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Adds a labelled field (a plain line edit unless edit is given).
    QLineEdit* addField(const QString& objectName, const QString& caption, int row, int column, int maxLength,
                        QLineEdit* edit = nullptr);
    QLineEdit* addBox(const QString& objectName, const QString& caption, int row, int column);
    void dropDown(LookupBox* box);
    void fillNameCode();

    QWidget* page_;
    QHash<QString, QLineEdit*> fields_;
    QList<QWidget*> order_;
    QPlainTextEdit* remark_;
    QCheckBox* stopped_;
    QLabel* stamp_;
    TFrm_AA_OneQuery* dictionaries_;
    CategoryDropDown* categories_;
    int categoryId_ = 0;
    int defaultCategoryId_ = 0;
    QString defaultCategoryName_;
};
