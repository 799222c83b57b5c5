#pragma once
// Which PostgreSQL server a program or veltrim-cli works on, first that
// answers: the --database option, the environment variable VELTRIM_DATABASE,
// the file database.conf in the data folder (written by the program, the
// user's alone). None of them: the data folder's own files, as always.
//
// An address reads postgresql://user@host:port/dbname?sslmode=...; the
// server's password never stands in it (it comes from ~/.pgpass, the desktop
// keyring or a prompt), so database.conf holds no secret.

#include "core/common/outcome.h"

#include <QString>

enum class ServerSource { None, Option, Environment, FolderFile };

struct ServerChoice {
    QString uri; // empty: no server, the data folder's files
    ServerSource source = ServerSource::None;
};

// dataFolder + "/database.conf".
QString ServerChoiceFile(const QString& dataFolder);

// The address database.conf holds (empty without the file or with an empty
// one). Refused when others may read or write it or it cannot be read.
[[nodiscard]] Outcome ReadServerChoiceFile(const QString& dataFolder, QString& uri);

// Refused, saying why, for an address that is no postgresql:// or
// postgres:// URI, or that carries a password.
[[nodiscard]] Outcome CheckServerUri(const QString& uri);

// The server to use. Refused when the chosen address fails CheckServerUri or
// database.conf may be read or written by others.
[[nodiscard]] Outcome ChooseServer(const QString& dataFolder, const QString& option, ServerChoice& chosen);

// Writes database.conf (0600) with uri, or removes it for an empty uri.
[[nodiscard]] Outcome WriteServerChoice(const QString& dataFolder, const QString& uri);
