#include "core/state/server_sign_in.h"

#include "core/db/server_connection.h"
#include "core/db/server_schema_check.h"
#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"

#include <memory>

namespace {

// One attempt: the connection, or the error saying why there is none.
struct Attempt {
    std::unique_ptr<ServerConnection> connection;
    std::optional<ServerLoginError> failure;
};

Attempt TryLogin(const ServerLogin& login)
{
    Attempt attempt;
    try {
        attempt.connection = ServerConnection::open(login);
    } catch (const ServerLoginError& error) {
        attempt.failure = error;
    } catch (const DbError& error) {
        attempt.failure = ServerLoginError(ServerLoginCause::Other, error.message());
    }
    return attempt;
}

Outcome Refusal(const ServerLoginError& error)
{
    return Outcome::refused(error.message());
}

} // namespace

QString ServerPasswordQuestion(const QString& uri)
{
    return QStringLiteral("请输入数据库服务器 %1 的密码：").arg(ServerKeyringKey(uri));
}

Outcome SignInToServer(const QString& uri, int expectedRevision, PasswordKeyring* keyring,
                       const ServerPasswordAsker& ask, ServerLogin& login)
{
    login = {uri, {}};
    Attempt attempt = TryLogin(login);
    if (attempt.failure && attempt.failure->needsPassword() && keyring) {
        if (const std::optional<QString> kept = keyring->lookup(uri); kept && !kept->isEmpty()) {
            login.password = *kept;
            attempt = TryLogin(login);
        }
    }
    if (attempt.failure && attempt.failure->needsPassword() && ask) {
        const std::optional<AskedServerPassword> asked = ask(ServerPasswordQuestion(uri));
        if (!asked || asked->password.isEmpty()) {
            login = {};
            return Outcome::nothingToDo();
        }
        login.password = asked->password;
        attempt = TryLogin(login);
        if (!attempt.failure && asked->remember && keyring)
            (void)keyring->store(uri, asked->password);
    }
    if (attempt.failure) {
        login = {};
        return Refusal(*attempt.failure);
    }
    if (Outcome schema = CheckServerSchema(*attempt.connection, expectedRevision); !schema.isOk()) {
        login = {};
        return schema;
    }
    return Outcome::ok();
}

Outcome SignInToChosenServer(const QString& dataFolder, const QString& option, int expectedRevision,
                             PasswordKeyring* keyring, const ServerPasswordAsker& ask, ServerLogin& login)
{
    login = {};
    ServerChoice choice;
    if (Outcome chosen = ChooseServer(dataFolder, option, choice); !chosen.isOk())
        return chosen;
    if (choice.uri.isEmpty())
        return Outcome::ok();
    return SignInToServer(choice.uri, expectedRevision, keyring, ask, login);
}
