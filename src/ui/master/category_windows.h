#pragma once
// The category window "产品分类" / "客户分类" (manage the tree, or pick a
// category in selection mode) and its edit dialog "分类资料".

#include "core/master/category_codes.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class MainWindow;

class CategoryDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { AddSibling = 0, AddChild = 1, Change = 2 };

    // key, name and code describe the changed category (mode 2).
    CategoryDialog(const CategoryKind& kind, int mode, int parentId, int key = 0, const QString& name = {},
                       const QString& code = {}, QWidget* parent = nullptr);

    bool saved() const { return saved_; }
    bool cancelled() const { return cancelled_; }
    int mode() const { return mode_; }
    int parentId() const { return parentId_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* codeField() const { return code_; }
    QPushButton* saveNewButton() const { return saveNew_; }
    QPushButton* saveExitButton() const { return saveExit_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Checks and saves the input; true when it was saved or nothing needed saving.
    bool saveCategory();

    // Closing asks about unsaved input; Cancel keeps the dialog open.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool changed() const;

    const CategoryKind& kind_;
    int mode_;
    int parentId_;
    int key_;
    bool saved_ = false;
    bool cancelled_ = false;
    QString lastName_;
    QString lastCode_;
    QLineEdit* name_;
    QLineEdit* code_;
    QPushButton* saveNew_;
    QPushButton* saveExit_;
    QPushButton* cancel_;
};

class CategoryWindow : public QDialog {
    Q_OBJECT
public:
    // selectionMode 0 manages the categories, 1 picks one (the root "全部" included).
    CategoryWindow(const CategoryKind& kind, int selectionMode, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }
    bool busy() const { return busy_; }
    bool picked() const { return picked_; }
    int selectionMode() const { return selectionMode_; }
    // The selected node (an empty record when none).
    CategoryNodeData selectedNode() const;
    // Buttons and menu entries by their control names, for callers that find controls by name.
    QPushButton* button(const QString& objectName) const;
    QAction* menuAction(const QString& objectName) const;

    // Runs before an edit dialog is shown (tests drive the dialog from here);
    // when it returns false the dialog is not shown modally.
    std::function<bool(CategoryDialog&)> beforeEdit;

public slots:
    void reload();
    void addSibling();
    void addChild();
    void editNode();
    void deleteNode();
    void deleteAll();
    // Confirms the pick in selection mode (double-click, Enter, "开始更新").
    void pick();

signals:
    void taskFinished();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allowed(AuthOp operation);
    void openEditor(int mode, int parentId, const CategoryNodeData& node = {});

    const CategoryKind& kind_;
    int selectionMode_;
    bool picked_ = false;
    bool busy_ = false;
    bool shownOnce_ = false;
    QTreeWidget* tree_;
    QPushButton* addSiblingButton_ = nullptr;
    QPushButton* addChildButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* pickButton_ = nullptr;
    QAction* reloadAction_ = nullptr;
    QAction* deleteAllAction_ = nullptr;
};

// Opens the manage window of a category kind (its browse authority is checked
// by the caller).
void OpenCategoryWindow(const CategoryKind& kind, QWidget* parent);

// Registers "产品分类" and "客户分类" with the main window.
void RegisterCategoryCommands(MainWindow& main);
