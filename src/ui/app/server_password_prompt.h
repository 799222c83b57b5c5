#pragma once
// The dialog "数据库服务器密码": asks for the password of a PostgreSQL server
// that neither ~/.pgpass nor the desktop keyring knows, with "记住密码" to
// keep it in the keyring once it logged in.

#include "core/state/server_sign_in.h"
#include "ui/app/database_password_prompt.h"

#include <optional>

class QCheckBox;

class ServerPasswordDialog : public DatabasePasswordDialog {
    Q_OBJECT
public:
    explicit ServerPasswordDialog(const QString& question, QWidget* parent = nullptr);
    QCheckBox* rememberBox() const { return remember_; }
    AskedServerPassword answer() const;

private:
    QCheckBox* remember_;
};

// Shows the dialog modally: the typed password and the box's state, nothing when cancelled.
std::optional<AskedServerPassword> AskServerPassword(const QString& question, QWidget* parent = nullptr);
