#pragma once
// What a program logs in to a PostgreSQL server with: the address
// ("postgresql://user@host:port/dbname?sslmode=verify-full", never with a
// password in it) and the password, which reaches libpq as a keyword of its
// own. An empty password leaves it to libpq (~/.pgpass or PGPASSFILE).

#include "core/db/connection.h"

#include <QString>

struct ServerLogin {
    QString uri; // empty: no server, the data folder's files
    QString password;
};

// Why a connection to the server failed, as far as the program tells causes apart.
enum class ServerLoginCause {
    MalformedAddress,
    Unreachable,
    PasswordNeeded, // the server asked for a password that was not given
    LoginRefused,   // wrong password, unknown user, not allowed by the server
    DatabaseMissing,
    CertificateNotTrusted,
    Other
};

// The cause of a failed connection from libpq's answer: its error text and
// whether it needed a password that none was given for.
ServerLoginCause ClassifyServerLoginFailure(const QString& libpqText, bool neededPassword);

// The message a user reads for it: the cause in words, what to do, and
// libpq's own text after it.
QString ServerLoginFailureText(ServerLoginCause cause, const QString& libpqText);

// A connection that did not come about: DbError with the message of
// ServerLoginFailureText, and the cause.
class ServerLoginError : public DbError {
public:
    ServerLoginError(ServerLoginCause cause, const QString& libpqText);
    ServerLoginCause cause() const { return cause_; }
    // Whether a prompt for the password may help.
    bool needsPassword() const
    {
        return cause_ == ServerLoginCause::PasswordNeeded || cause_ == ServerLoginCause::LoginRefused;
    }

private:
    ServerLoginCause cause_;
};
