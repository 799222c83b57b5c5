#pragma once
// A master edit dialog whose fields sit on one RecordForm page "基本信息"
// (goods, customers, staff): the form, the category preset of a new record,
// and the name, initials and code fields with their checks.

#include "ui/master/master_edit_dialog.h"

class CategoryDropDown;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class RecordForm;
class NameLookupFrame;

class RecordFormDialog : public MasterEditDialog {
    Q_OBJECT
public:
    // defaultCategoryId / Name preset the category of a new record (0 for none).
    RecordFormDialog(MasterEditConfig config, int openMode, DataGrid* listGrid, int defaultCategoryId,
                     const QString& defaultCategoryName, QWidget* parent = nullptr);

    // A field by its control name, for callers that find controls by name.
    QLineEdit* field(const QString& name) const;
    QPlainTextEdit* remarkField() const;
    QCheckBox* stoppedBox() const;
    QLabel* updateStamp() const;
    // The drop-downs of the boxes: the dictionary lookup and the category tree.
    NameLookupFrame* dictionaryLookup() const;
    CategoryDropDown* categoryDropDown() const;
    int categoryId() const;
    void setCategory(int id, const QString& name);

protected:
    RecordForm* form() const { return form_; }
    // The tabs of the dialog; the form is the first ("基本信息").
    QTabWidget* tabs() const { return tabs_; }
    // The first fields: the name "Edit1", its initials "Edit2" (filled in from
    // the name) and the code "Edit3" (numbered when a new record is saved
    // without one); codeName is what the code is called ("产品编号").
    void addNameAndCode(const QString& nameCaption, const QString& codeName);
    QLineEdit* nameEdit() const { return nameEdit_; }
    QLineEdit* initialsEdit() const { return initialsEdit_; }
    QLineEdit* codeEdit() const { return codeEdit_; }
    // The checks of the name and the code: the name (trimmed) must not be
    // empty, nor the code when changing a record; the message is shown and the
    // field focused.
    bool requireNameAndCode(const QString& emptyName, const QString& emptyCode);
    // Clears every field and presets the default category.
    void clearForNew() override;
    QWidget* firstField() const override;
    QWidget* labelContainer() const override;

private:
    QTabWidget* tabs_;
    RecordForm* form_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* initialsEdit_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    int defaultCategoryId_ = 0;
    QString defaultCategoryName_;
};
