/*
 * Finds a login that a server accepts, in at most three probes made in a fixed order. Each probe
 * connects, checks the schema and reports whether a password could change the result; the next
 * password source is asked only while that report says so. The caller's login is the shared state:
 * it holds the candidate during a probe and is emptied again on a refusal, a failure or a
 * cancelled question.
 */
#include "core/state/server_sign_in.h"

#include "core/db/server_connection.h"
#include "core/db/server_schema_check.h"
#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"

#include <memory>

ServerProbe ProbeServer(const ServerLogin& login, int expectedRevision)
{
    std::unique_ptr<ServerConnection> connection;
    try {
        connection = ServerConnection::open(login);
    } catch (const ServerLoginError& error) {
        // Only this path can set needsPassword. A schema refusal or another database error leaves
        // it false, so no further password is tried.
        return {Outcome::refused(error.message()), error.needsPassword()};
    } catch (const DbError& error) {
        return {Outcome::failed(QStringLiteral("连接数据库服务器失败：") + error.message()), false};
    }
    Outcome schema = CheckServerSchema(*connection, expectedRevision);
    if (!schema.isOk())
        return {std::move(schema), false};
    // 160004 reads as 16.4: the quotient by 10000 is the major release, the remainder the minor.
    const int version = connection->serverVersion();
    return {Outcome::ok(QStringLiteral("已连接到数据库服务器（PostgreSQL %1.%2），数据库可以使用。")
                            .arg(version / 10000)
                            .arg(version % 10000)),
            false};
}

QString ServerPasswordQuestion(const QString& uri)
{
    return QStringLiteral("请输入数据库服务器 %1 的密码：").arg(ServerKeyringKey(uri));
}

Outcome SignInToServer(const QString& uri, int expectedRevision, PasswordKeyring* keyring,
                       const ServerPasswordAsker& ask, ServerLogin& login)
{
    login = {uri, {}};
    ServerProbe probe = ProbeServer(login, expectedRevision);
    if (probe.needsPassword && keyring) {
        if (const std::optional<QString> kept = keyring->lookup(uri); kept && !kept->isEmpty()) {
            login.password = *kept;
            probe = ProbeServer(login, expectedRevision);
        }
    }
    if (probe.needsPassword && ask) {
        const std::optional<AskedServerPassword> asked = ask(ServerPasswordQuestion(uri));
        if (!asked || asked->password.isEmpty()) {
            login = {};
            return Outcome::nothingToDo();
        }
        login.password = asked->password;
        probe = ProbeServer(login, expectedRevision);
        // Stored only after the probe succeeded, so a mistyped password is not kept. A failed
        // store is ignored, because the login already works.
        if (probe.outcome.isOk() && asked->remember && keyring)
            (void)keyring->store(uri, asked->password);
    }
    if (!probe.outcome.isOk())
        login = {};
    return probe.outcome;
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
