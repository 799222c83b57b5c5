#pragma once
// veltrim-cli server init | migrate: sets up a PostgreSQL server that several
// workstations share, from nothing or from a single-workstation data folder.

#include <QString>
#include <QTextStream>

// "init": the schema and delivered rows into an empty database. "migrate":
// every table of fromFolder (opened with the password passwordFile names, or
// the folder's usual one) into an empty database. Returns the exit code.
int ServerCommand(const QString& action, const QString& serverUri, const QString& fromFolder,
                  const QString& passwordFile, QTextStream& out, QTextStream& err);

// check with a server named: the server's table list. The other commands
// are refused here, rather than run on a data folder the caller did not mean
// (backup and restore of a server are the folder's commands, on its handle).
int ServerFolderCommand(const QString& command, const QString& serverUri, QTextStream& out, QTextStream& err);
