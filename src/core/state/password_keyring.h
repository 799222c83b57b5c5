#pragma once
// The desktop keyring (the Secret Service, through libsecret) as the place
// where the database password of a data folder is kept: schema
// "org.veltrim.Database", one item per data folder; and of the password of a
// PostgreSQL server: schema "org.veltrim.Server", one item per server and
// user. Without a session bus or a Secret Service on it every call answers
// softly: nothing found, nothing stored.

#include <QString>
#include <memory>
#include <optional>

class PasswordKeyring {
public:
    virtual ~PasswordKeyring() = default;
    // The password kept for dataFolder; nothing when none is kept or no keyring answers.
    virtual std::optional<QString> lookup(const QString& dataFolder) = 0;
    // Keeps password for dataFolder; false when no keyring took it.
    virtual bool store(const QString& dataFolder, const QString& password) = 0;
};

std::unique_ptr<PasswordKeyring> DesktopKeyring();

// The keyring of server passwords: lookup and store take the server's
// address (postgresql://user@host:port/dbname?...), kept under
// ServerKeyringKey of it.
std::unique_ptr<PasswordKeyring> ServerPasswordKeyring();
// "user@host:port/dbname": the port 5432 when none is given, the settings
// after "?" left out (they do not change whose password it is).
QString ServerKeyringKey(const QString& uri);
