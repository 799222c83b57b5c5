#pragma once
// The start's part on a PostgreSQL server, before the login window: the
// server chosen (--database, VELTRIM_DATABASE, database.conf), its password
// (~/.pgpass, the desktop keyring, the dialog "数据库服务器密码") and the check
// of its schema. Passed: the login is kept in the application state
// (App().server). Refused: the reason is shown and the program ends; nothing
// is retried.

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
};

// Nothing when the start goes on (on the server, or on the data folder's files
// when none is chosen); else the exit status the program ends with (0 after
// a cancelled password question, 1 after a refusal).
std::optional<int> StartOnChosenServer(const QString& dataFolder, const QString& option,
                                       ServerStartHooks hooks = {});
