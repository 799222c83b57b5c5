#pragma once
// The field page of the master edit dialogs (goods, customers): labelled
// line edits named after their controls, read-only drop-down boxes (a
// category tree or a dictionary lookup) that a double-click empties, the
// remark memo, the status check box with the update stamp, and Enter moving
// through the fields in order and on to the first enabled button.

#include "core/master/category_codes.h"
#include "core/master/lookup_queries.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class CategoryDropDown;
class LookupBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class NameLookupFrame;

class RecordForm : public QWidget {
    Q_OBJECT
public:
    explicit RecordForm(QWidget* parent = nullptr);
    ~RecordForm() override;

    // A labelled line edit at (row, column) of the two-column grid.
    QLineEdit* addField(const QString& objectName, const QString& caption, int row, int column, int maxLength);
    // The category box: drops down the tree of kind (root "全部"); a choice moves the focus to the
    // field added after it.
    LookupBox* addCategoryBox(const QString& objectName, const QString& caption, int row, int column,
                              const CategoryKind& kind);
    // A dictionary box: drops down the one-list lookup of table.
    LookupBox* addDictionaryBox(const QString& objectName, const QString& caption, int row, int column,
                                const LookupSource& source);
    // A date field that may be left empty (shown blank).
    QDateEdit* addDate(const QString& objectName, const QString& caption, int row, int column);
    // A drop-down of choices; an editable one also takes other text.
    QComboBox* addChoice(const QString& objectName, const QString& caption, int row, int column,
                         const QStringList& choices, bool editable);
    // A check box in the field column of (row, column).
    QCheckBox* addCheck(const QString& objectName, const QString& caption, int row, int column);
    // The remark memo "Memo1" over the whole row, at most maxLength characters.
    QPlainTextEdit* addRemark(int row, int maxLength);
    // The status check box "CheckBox1" and the update stamp "LB_UpdateLog".
    QCheckBox* addStatus(int row);
    // The update stamp alone, on the right of row.
    QLabel* addStamp(int row);
    // Where Enter goes after the last field: the first enabled of these.
    void setButtons(const QList<QPushButton*>& buttons) { buttons_ = buttons; }
    // Fills the initials field from the name field when it is empty and the name is not.
    void fillInitialsFrom(QLineEdit* name, QLineEdit* initials, int maxLength);

    // A line edit or box by its control name, for callers that find controls by name.
    QLineEdit* field(const QString& objectName) const { return fields_.value(objectName); }
    // The first field added: where the focus starts.
    QWidget* firstField() const { return order_.value(0); }
    // The date of a date field of addDate; a null date when it is empty.
    static QDate date(const QDateEdit* edit);
    // Sets a date field of addDate (a null date empties it).
    static void setDate(QDateEdit* edit, const QDate& date);
    QPlainTextEdit* remark() const { return remark_; }
    QCheckBox* status() const { return status_; }
    QLabel* stamp() const { return stamp_; }
    NameLookupFrame* dictionaryLookup() const { return dictionaries_; }
    CategoryDropDown* categoryDropDown() const { return categories_; }

    // The chosen category: key (0 for none) and name shown in the category box.
    int categoryId() const { return categoryId_; }
    void setCategory(int id, const QString& name);

    // Empties every field, the memo, the status and the stamp (hidden).
    void clearAll();
    // Shows "<operator>最后更新于<time>".
    void showStamp(const QString& operatorName, const QString& time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* place(QLineEdit* edit, const QString& objectName, const QString& caption, int row, int column);
    void placeWidget(QWidget* widget, const QString& objectName, const QString& caption, int row, int column);
    LookupBox* addBox(const QString& objectName, const QString& caption, int row, int column);

    QGridLayout* grid_;
    QHash<QString, QLineEdit*> fields_;
    QList<QDateEdit*> dates_;
    QList<QWidget*> order_;
    QList<QPushButton*> buttons_;
    QPlainTextEdit* remark_ = nullptr;
    QCheckBox* status_ = nullptr;
    QLabel* stamp_ = nullptr;
    NameLookupFrame* dictionaries_ = nullptr;
    CategoryDropDown* categories_ = nullptr;
    LookupBox* categoryBox_ = nullptr;
    int categoryId_ = 0;
};
