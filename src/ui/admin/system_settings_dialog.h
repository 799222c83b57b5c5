#pragma once
// The system settings "系统设置": the function settings and the numbering
// rules, edited in two grids and saved together; for administrators also the
// change of the database password.

#include "core/db/row_set.h"

#include <QDialog>
#include <functional>
#include <memory>

class DataGrid;
class FolderLock;
class PasswordKeyring;
class QPushButton;
class MainWindow;

class SystemSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SystemSettingsDialog(QWidget* parent = nullptr);

    RowSet& settings() { return settings_; }
    RowSet& rules() { return rules_; }
    DataGrid* settingsGrid() const { return settingsGrid_; }
    DataGrid* rulesGrid() const { return rulesGrid_; }
    bool busy() const { return pending_ > 0; }
    bool saved() const { return saved_; }
    QPushButton* databasePasswordButton() const { return databasePasswordButton_; }

    // The program's access lock of its data folder, made exclusive while the
    // database password changes (null: a lock of its own).
    void setFolderLock(FolderLock* lock) { folderLock_ = lock; }
    // Where a new database password is kept (the desktop keyring unless replaced).
    void setKeyring(std::shared_ptr<PasswordKeyring> keyring) { keyring_ = std::move(keyring); }
    // The information box; tests replace it so nothing blocks.
    using InfoHook = std::function<void(const QString&)>;
    void setInfoHook(InfoHook hook) { inform_ = std::move(hook); }

public slots:
    // "保存(&S)".
    void save();
    // "修改数据库密码": administrators only.
    void changeDatabasePassword();

private:
    void load();
    void commitEdits();

    RowSet settings_;
    RowSet rules_;
    DataGrid* settingsGrid_;
    DataGrid* rulesGrid_;
    QPushButton* databasePasswordButton_;
    FolderLock* folderLock_ = nullptr;
    std::shared_ptr<PasswordKeyring> keyring_;
    InfoHook inform_;
    int pending_ = 0;
    bool saved_ = false;
    bool posting_ = false;
};

// Registers "系统设置": the dialog, then the application state read again
// after a save. folderLock: see SystemSettingsDialog::setFolderLock.
void RegisterSystemSettings(MainWindow& main, FolderLock* folderLock = nullptr);
