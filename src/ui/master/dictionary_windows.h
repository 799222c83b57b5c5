#pragma once
// The dictionary window "系统字典" (the eight kinds on the left, the entries of
// the chosen kind on the right) and the entry dialog.

#include "core/master/dictionaries.h"
#include "ui/master/fixed_list_window.h"
#include "ui/master/master_edit_dialog.h"

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class MainWindow;

class DictionaryEntryDialog : public MasterEditDialog {
    Q_OBJECT
public:
    // listGrid receives the saved entry (the window's grid or a lookup's list).
    DictionaryEntryDialog(const DictionaryKind& kind, int openMode, DataGrid* listGrid, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* initialsField() const { return initials_; }
    QCheckBox* defaultBox() const { return default_; }
    QCheckBox* stoppedBox() const { return stopped_; }
    DictionaryEntry input() const;

protected:
    bool validate() override;
    std::function<Outcome()> prepareSave(int saveMode, RowSet* target) override;
    void showRecord() override;
    void clearForNew() override;
    QWidget* firstField() const override { return name_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const DictionaryKind& kind_;
    QLineEdit* name_;
    QLineEdit* initials_;
    QCheckBox* default_;
    QCheckBox* stopped_;
};

class DictionaryWindow : public FixedListWindow {
    Q_OBJECT
public:
    explicit DictionaryWindow(QWidget* parent = nullptr);

    QTreeWidget* kinds() const { return kinds_; }
    const DictionaryKind& kind() const { return *kind_; }

public slots:
    // Chooses kind `index` of DictionaryKinds() and loads its entries.
    void chooseKind(int index);

protected:
    std::unique_ptr<MasterEditDialog> createEditor(int openMode) override;
    QString exportCaption() const override { return kind_->listCaption; }
    void firstShown() override { chooseKind(0); }

private:
    const DictionaryKind* kind_;
    QTreeWidget* kinds_;
};

// Registers "系统字典" with the main window: the window, then the receipt
// defaults read again (the default payment method may have changed).
void RegisterDictionaryCommand(MainWindow& main);
