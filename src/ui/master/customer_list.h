#pragma once
// The customer list "客户目录" and the customer edit dialog "客户资料".

#include "core/master/customer_record.h"
#include "ui/master/master_list.h"
#include "ui/master/record_form_dialog.h"

class LookupBox;

MasterListConfig CustomerListConfig();
MasterEditConfig CustomerEditConfig();

class CustomerListWindow : public MasterListWindow {
    Q_OBJECT
public:
    explicit CustomerListWindow(QWidget* parent = nullptr);

protected:
    std::unique_ptr<MasterEditDialog> createEditor(int openMode) override;
};

// The fields' control names: Edit1 … Edit11, Box_Goodstype.
class CustomerDialog : public RecordFormDialog {
    Q_OBJECT
public:
    // listGrid receives the saved row (a list or a lookup's list).
    CustomerDialog(int openMode, DataGrid* listGrid, int defaultCategoryId, const QString& defaultCategoryName,
                         QWidget* parent = nullptr);

    CustomerRecord input() const;

protected:
    bool validate() override;
    std::function<Outcome()> prepareSave(int saveMode, RowSet* target) override;
    void showRecord() override;

private:
    QLineEdit* phoneEdit_;
    LookupBox* categoryBox_;
    QLineEdit* linkmanEdit_;
    QLineEdit* wechatEdit_;
    QLineEdit* zipEdit_;
    QLineEdit* addressEdit_;
    QLineEdit* websiteEdit_;
    QLineEdit* emailEdit_;
    QLineEdit* qqEdit_;
};
