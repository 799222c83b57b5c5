/*
 * Puts a RecordForm on the first tab of a master edit dialog, above the button bar, and answers
 * the base class's questions about fields, stamp and focus from that form. Derived dialogs add
 * their fields in their constructors, starting with addNameAndCode(), whose three edits
 * requireNameAndCode() later checks.
 */
#include "ui/master/record_form_dialog.h"

#include "ui/master/master_prompts.h"
#include "ui/master/record_form.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

RecordFormDialog::RecordFormDialog(MasterEditConfig config, int openMode, DataGrid* listGrid, int defaultCategoryId,
                                   const QString& defaultCategoryName, QWidget* parent)
    : MasterEditDialog(std::move(config), openMode, listGrid, parent)
    , defaultCategoryId_(defaultCategoryId)
    , defaultCategoryName_(defaultCategoryName)
{
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    form_ = new RecordForm(tabs_);
    tabs_->addTab(form_, QStringLiteral("基本信息"));
    outer->addWidget(tabs_, 1);
    outer->addWidget(buttonBar());
    // The order is the order of preference: Enter after the last field lands on save-and-new
    // unless that button is disabled.
    form_->setButtons({saveNewButton(), saveExitButton(), cancelButton()});
}

QLineEdit* RecordFormDialog::field(const QString& name) const
{
    return form_->field(name);
}

QPlainTextEdit* RecordFormDialog::remarkField() const
{
    return form_->remark();
}

QCheckBox* RecordFormDialog::stoppedBox() const
{
    return form_->status();
}

QLabel* RecordFormDialog::updateStamp() const
{
    return form_->stamp();
}

NameLookupFrame* RecordFormDialog::dictionaryLookup() const
{
    return form_->dictionaryLookup();
}

CategoryDropDown* RecordFormDialog::categoryDropDown() const
{
    return form_->categoryDropDown();
}

int RecordFormDialog::categoryId() const
{
    return form_->categoryId();
}

void RecordFormDialog::setCategory(int id, const QString& name)
{
    form_->setCategory(id, name);
}

void RecordFormDialog::clearForNew()
{
    form_->clearAll();
    // Has to follow clearAll(), which resets the category; a default id of 0 leaves it empty.
    form_->setCategory(defaultCategoryId_, defaultCategoryName_);
}

QWidget* RecordFormDialog::firstField() const
{
    return form_->firstField();
}

QWidget* RecordFormDialog::labelContainer() const
{
    return form_;
}

void RecordFormDialog::addNameAndCode(const QString& nameCaption, const QString& codeName)
{
    // Added first, these lead the Enter walk, and the name becomes firstField().
    nameEdit_ = form_->addField(QStringLiteral("Edit1"), nameCaption, 0, 0, 200);
    initialsEdit_ = form_->addField(QStringLiteral("Edit2"), QStringLiteral("助记码："), 0, 1, 200);
    codeEdit_ = form_->addField(QStringLiteral("Edit3"), codeName + QStringLiteral("："), 1, 0, 50);
    codeEdit_->setPlaceholderText(codeName + QStringLiteral("为空，保存新增时系统自动编号"));
    codeEdit_->setToolTip(codeEdit_->placeholderText());
    form_->fillInitialsFrom(nameEdit_, initialsEdit_, 200);
}

bool RecordFormDialog::requireNameAndCode(const QString& emptyName, const QString& emptyCode)
{
    // Needs addNameAndCode() to have run, as the edits are null before that. The code is required
    // in save mode 2 alone, a change of an existing record; otherwise it may stay blank and be
    // numbered on saving. The messages are held by reference, which is enough for the length of
    // this call.
    const struct {
        QLineEdit* field;
        bool required;
        const QString& message;
    } checks[] = {{nameEdit_, true, emptyName}, {codeEdit_, saveMode() == 2, emptyCode}};
    // Stops at the first gap: with both fields blank in mode 2, the user sees the name message
    // only.
    for (const auto& c : checks) {
        if (c.required && c.field->text().trimmed().isEmpty()) {
            MasterInfo(c.message, this);
            c.field->setFocus();
            return false;
        }
    }
    return true;
}
