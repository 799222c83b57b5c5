#pragma once
// A master edit dialog whose fields sit on one RecordForm page "基本信息"
// (goods, customers): the form, its accessors by control name, the category
// preset of a new record, and the first field "Edit1".

#include "ui/master/master_edit_dialog.h"

class CategoryDropDown;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class RecordForm;
class TFrm_AA_OneQuery;

class RecordFormDialog : public MasterEditDialog {
    Q_OBJECT
public:
    // defaultCategoryId / Name preset the category of a new record (0 for none).
    RecordFormDialog(MasterEditConfig config, int openMode, DataGrid* listGrid, int defaultCategoryId,
                     const QString& defaultCategoryName, QWidget* parent = nullptr);

    QLineEdit* field(const QString& name) const;
    QPlainTextEdit* remarkField() const;
    QCheckBox* stoppedBox() const;
    QLabel* updateStamp() const;
    // The drop-downs of the boxes: the dictionary lookup and the category tree.
    TFrm_AA_OneQuery* dictionaryLookup() const;
    CategoryDropDown* categoryDropDown() const;
    int categoryId() const;
    void setCategory(int id, const QString& name);

protected:
    RecordForm* form() const { return form_; }
    // The tabs of the dialog; the form is the first ("基本信息").
    QTabWidget* tabs() const { return tabs_; }
    // The checks of a name "Edit1" and a code "Edit3": the name (trimmed) must
    // not be empty, nor the code when changing a record; the message is shown
    // and the field focused.
    bool requireNameAndCode(const QString& emptyName, const QString& emptyCode);
    // Clears every field and presets the default category.
    void clearForNew() override;
    QWidget* firstField() const override;
    QWidget* labelContainer() const override;

private:
    QTabWidget* tabs_;
    RecordForm* form_;
    int defaultCategoryId_ = 0;
    QString defaultCategoryName_;
};
