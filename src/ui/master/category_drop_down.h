#pragma once
// The drop-down of a category box (goods or customer edit dialogs): the
// category tree with the root "全部", and the buttons "清空数据" and "退出".
// A double-click or Enter on a node chooses it.

#include "core/master/category_codes.h"
#include "ui/master/lookup_panel.h"

class QTreeWidget;

class CategoryDropDown : public LookupPanel {
    Q_OBJECT
public:
    CategoryDropDown(const CategoryKind& kind, QWidget* owner);

    QTreeWidget* tree() const { return tree_; }
    bool busy() const { return busy_; }
    // Loads the categories in the background and fills the tree.
    void load();

public slots:
    // Chooses the current node (nothing without one).
    void choose();

signals:
    // A node was chosen (the root has id -1).
    void chosen(const CategoryNodeData& node);
    // "清空数据": the category is to be cleared.
    void cleared();
    // "退出" or Escape: the drop-down closed without a choice.
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CategoryKind& kind_;
    QTreeWidget* tree_;
    bool busy_ = false;
};
