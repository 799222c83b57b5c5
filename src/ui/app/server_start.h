#pragma once
// The start's part on a PostgreSQL server, before the login window: the
// server chosen (--database, VELTRIM_DATABASE, database.conf), its password
// (~/.pgpass, the desktop keyring, the dialog "数据库服务器密码") and the check
// of its schema. Passed: the login is kept in the application state
// (App().server). Refused: the reason is shown and the program ends; nothing
// is retried. When the refused server came from database.conf (no option, no
// environment variable) the user may open the dialog "数据库服务器" to change
// it for the next start: otherwise the program could never be reached to
// change it.

#include "core/state/server_sign_in.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PasswordKeyring;

struct ServerStartHooks {
    std::shared_ptr<PasswordKeyring> keyring; // null: the desktop keyring
    ServerPasswordAsker ask;                  // empty: the dialog
    std::function<void(const QString&)> inform; // empty: the information box
    // The refusal of database.conf's server with the question whether to
    // change it; true: yes (empty: the question box).
    std::function<bool(const QString&)> askToChange;
    // Opens the dialog "数据库服务器" for the data folder (empty: modally).
    std::function<void(const QString&)> changeServer;
};

inline const QString kChangeServerQuestion = QStringLiteral("是否现在修改数据库服务器的设置？（下次启动时生效）");

// Nothing when the start goes on (on the server, or on the data folder's files
// when none is chosen); else the exit status the program ends with (0 after
// a cancelled password question, 1 after a refusal).
std::optional<int> StartOnChosenServer(const QString& dataFolder, const QString& option,
                                       ServerStartHooks hooks = {});
