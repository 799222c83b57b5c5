#pragma once
// The start on a PostgreSQL server before the login window: which server
// (ChooseServer), its password, then the check of its schema. The password
// comes first from libpq itself (~/.pgpass, PGPASSFILE), then from the
// desktop keyring, then from the user, asked once; a password the user asks
// to remember goes to the keyring, never to a file or the shop database.
// Every refusal names its cause; nothing is retried and nothing written on
// the server.

#include "core/common/outcome.h"
#include "core/db/server_login.h"

#include <QString>
#include <functional>
#include <optional>

class PasswordKeyring;

struct AskedServerPassword {
    QString password;
    bool remember = false; // kept in the keyring once it logged in
};
// Asks the user for the server's password with question; nothing when cancelled.
using ServerPasswordAsker = std::function<std::optional<AskedServerPassword>(const QString& question)>;

// One attempt to log in with login and check the schema against
// expectedRevision, asking nobody: the outcome (ok with the server's release
// named), and whether a password (another one) may let it in.
struct ServerProbe {
    Outcome outcome = Outcome::ok();
    bool needsPassword = false;
};
[[nodiscard]] ServerProbe ProbeServer(const ServerLogin& login, int expectedRevision);

// The question asked when no password came from ~/.pgpass or the keyring,
// and when the keyring's one was refused.
QString ServerPasswordQuestion(const QString& uri);

// Logs in to the server at uri and checks its schema against expectedRevision.
// Ok with login set to what logged in; NothingToDo when the user cancelled the
// question; refused or failed with the message otherwise. keyring may be null.
[[nodiscard]] Outcome SignInToServer(const QString& uri, int expectedRevision, PasswordKeyring* keyring,
                                     const ServerPasswordAsker& ask, ServerLogin& login);

// ChooseServer for dataFolder and option, then SignInToServer. Ok with an
// empty login.uri when no server is chosen (the data folder's files).
[[nodiscard]] Outcome SignInToChosenServer(const QString& dataFolder, const QString& option, int expectedRevision,
                                           PasswordKeyring* keyring, const ServerPasswordAsker& ask,
                                           ServerLogin& login);
