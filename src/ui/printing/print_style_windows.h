#pragma once
// The print-style window "打印配置" and its edit dialog "打印资料": the styles
// of one kind in a grid, with add, import, edit, delete, design, preview,
// export and restore of their template files.
#include "core/db/row_set.h"

#include <QDialog>
#include <QVector>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class PrintStyleDialog;

class PrintStyleListDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintStyleListDialog(QWidget* parent = nullptr);

    int kind() const { return kind_; }
    // A click on the tree node of a kind: reloads the list.
    void selectKind(int kind);
    // Loads the styles of the current kind on a background thread; listLoaded follows.
    void loadList();

    RowSet& rows() { return rows_; }
    DataGrid* grid() const { return grid_; }
    QTreeWidget* tree() const { return tree_; }
    // The grid row the commands work on (-1 when the list is empty).
    int currentRow() const;
    void setCurrentRow(int row);
    // The rows the delete walk takes: the checked rows, else the current row.
    QVector<int> selectedRows() const;

    // The commands of the buttons, each with its authority test.
    void designStyle();   // 编辑样式
    void addStyle();      // 新增样式
    void importStyle();   // 导入样式
    void editStyle();     // 修改抬头 (and a double-click)
    void deleteStyles();  // 删除样式
    void restoreStyle();  // 恢复默认样式
    void exportStyle();   // 导出样式
    void previewStyle();  // 预览样式

    // Puts the row the dialog saved into the list (new row in open mode 0).
    void takeSavedRow(const RowSet& saved, int openMode);

signals:
    void listLoaded();
    void deleteFinished(const QString& report);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openEditDialog(int openMode, const QString& sourcePath, const QString& proposedName);
    // The row's template file when it exists; otherwise shows why not and gives empty text.
    QString checkedTemplateFile(const QString& emptyMessage);
    bool allowed(int operation);

    int kind_ = 0;
    bool shownOnce_ = false;
    bool gridBuilt_ = false;
    RowSet rows_;
    QTreeWidget* tree_;
    DataGrid* grid_;
};

class PrintStyleDialog : public QDialog {
    Q_OBJECT
public:
    // openMode 0 adds (from sourcePath, or the sample of the kind when empty), 1 edits styleKey.
    PrintStyleDialog(int openMode, int kind, const QString& sourcePath, int styleKey,
                          PrintStyleListDialog* list, QWidget* parent = nullptr);

    // Loads the style row and the running number on a background thread; loaded follows.
    void load();
    // 保存(&S): checks, then saves on a background thread; saveFinished follows
    // with the message the operator was told (empty when the style was saved or
    // nothing had changed; the dialog is then accepted).
    void save();

    int openMode() const { return openMode_; }
    int number() const { return number_; }
    QComboBox* kindBox() const { return kindBox_; }
    QLineEdit* nameEdit() const { return nameEdit_; }
    QLineEdit* headerEdit() const { return headerEdit_; }
    QLineEdit* remarkEdit() const { return remarkEdit_; }
    QLineEdit* fileEdit() const { return fileEdit_; }
    QCheckBox* defaultBox() const { return defaultBox_; }
    QPushButton* saveButton() const { return saveButton_; }

signals:
    void loaded();
    void saveFinished(const QString& result);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int openMode_;
    int kind_;
    QString sourcePath_;
    int styleKey_;
    int number_ = 1;
    PrintStyleListDialog* list_;
    RowSet edit_;  // the style row as stored / as saved
    RowSet maxNo_;
    QComboBox* kindBox_;
    QLineEdit* nameEdit_;
    QLineEdit* headerEdit_;
    QLineEdit* remarkEdit_;
    QLineEdit* fileEdit_;
    QCheckBox* defaultBox_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
};
