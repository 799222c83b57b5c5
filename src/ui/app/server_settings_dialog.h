#pragma once
// The dialog "数据库服务器", opened from the login window: the address of the
// PostgreSQL server this workstation works on, kept in the data folder's
// database.conf (0600). "测试连接" logs in (in the background, the password
// from ~/.pgpass, the keyring or a question) and checks the schema; "保存"
// writes the address, or removes the file for an empty one (the data
// folder's files again). Either takes effect at the next start.

#include "core/state/server_sign_in.h"

#include <QDialog>
#include <functional>
#include <memory>

class PasswordKeyring;
class QLabel;
class QLineEdit;
class QPushButton;

class ServerSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ServerSettingsDialog(const QString& dataFolder, int expectedRevision, QWidget* parent = nullptr);

    QLineEdit* addressEdit() const { return address_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* saveButton() const { return save_; }
    // What the last "测试连接" found.
    QLabel* resultLabel() const { return result_; }
    bool busy() const { return pending_ > 0; }
    bool saved() const { return saved_; }

    // Where a server password is looked up and remembered (the desktop keyring unless replaced).
    void setKeyring(std::shared_ptr<PasswordKeyring> keyring) { keyring_ = std::move(keyring); }
    // The password question (the dialog "数据库服务器密码" unless replaced).
    void setPasswordAsker(ServerPasswordAsker ask) { ask_ = std::move(ask); }
    // The information box; tests replace it so nothing blocks.
    using InfoHook = std::function<void(const QString&)>;
    void setInfoHook(InfoHook hook) { inform_ = std::move(hook); }

public slots:
    // "测试连接".
    void testConnection();
    // "保存(&S)".
    void save();

private:
    QString address() const;
    // Logs in with password (empty: ~/.pgpass, else the keyring) in the background.
    void probe(const QString& uri, const std::optional<AskedServerPassword>& typed);
    void showResult(const Outcome& outcome);

    QString dataFolder_;
    int expectedRevision_;
    QLineEdit* address_;
    QPushButton* test_;
    QPushButton* save_;
    QLabel* result_;
    std::shared_ptr<PasswordKeyring> keyring_;
    ServerPasswordAsker ask_;
    InfoHook inform_;
    int pending_ = 0;
    bool saved_ = false;
};

// Shows the dialog for the program's data folder modally.
void ShowServerSettings(QWidget* parent = nullptr);
