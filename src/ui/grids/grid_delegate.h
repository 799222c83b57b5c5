#pragma once
// The cell delegate of the grids: draws and edits each column with the editor
// of its kind (text, picture, check box, value list, money, lookup popup,
// date, calculator, proposals) and draws selected cells in bold.

#include "ui/grids/grid_model.h"

#include <QDoubleSpinBox>
#include <QHash>
#include <QLineEdit>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// What a lookup popup editor asks for: the cell, its data column, the lookup
// panel of the layout (0 one-list, 1 two-list) and the editor whose text the
// lookup may set. The lookup frames answer it.
struct GridPopupRequest {
    QModelIndex index;
    QString column;
    int panel = 0;
    QLineEdit* editor = nullptr;
};
using GridPopupHook = std::function<void(const GridPopupRequest&)>;
// A text typed into a lookup column's cell and committed (it differs from
// what the cell held): the cell and the text.
using GridTypedHook = std::function<void(const QModelIndex&, const QString&)>;

class QKeyEvent;
// The keys that drop a lookup down: F4 and Alt+Down.
bool IsDropDownKey(const QKeyEvent* key);

// The line editor of lookup columns: text with a drop-down button; the
// drop-down keys press it too.
class GridPopupEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GridPopupEdit(QWidget* parent = nullptr);
signals:
    void popupRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The line editor of calculator columns: takes arithmetic ("12*3+4").
class GridCalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GridCalcEdit(QWidget* parent = nullptr);
};

// The editor of money columns (prices, quantities, amounts): takes up to
// kEditorDecimals decimals whatever the display format, shows a value
// without trailing zeros, and reads a number as a Chinese input method types
// it (full-width digits, 。 as the point) instead of dropping those characters.
inline constexpr int kEditorDecimals = 6;
class GridNumberEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
};

class GridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // base: the model holding the column defs (the view's model or its source).
    // A view as parent gets the drop-down keys on a lookup column's current
    // cell: they open its editor and drop the lookup down.
    GridItemDelegate(GridTableModel* base, QObject* parent = nullptr);

    void setPopupHook(GridPopupHook hook) { popupHook_ = std::move(hook); }
    void setTypedHook(GridTypedHook hook) { typedHook_ = std::move(hook); }
    // Proposals of a kind-8 column, by data column.
    void setProposals(const QString& column, const QStringList& items) { proposals_[column.toLower()] = items; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // An editor keeps its cell while a drop-down (lookup) has the focus.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    const GridColumnDef* defOf(const QModelIndex& index) const;

    GridTableModel* base_;
    // Opens the editor of view's current cell and drops its lookup down; false
    // when the cell is no editable lookup column.
    bool dropDownCurrent(QAbstractItemView* view);

    GridPopupHook popupHook_;
    GridTypedHook typedHook_;
    QHash<QString, QStringList> proposals_;
};

// The pictures of the status value lists: voided receipt, receipt not yet printed.
QIcon VoidedStatusIcon();
QIcon NotPrintedStatusIcon();
