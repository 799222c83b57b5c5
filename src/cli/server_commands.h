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

// backup, restore and check with a server named: a pg_dump of the server's
// database into targetFolder (the current folder when empty), a pg_restore of
// backupFile, the server's table list. The other commands are refused on a
// server for now, rather than run on a data folder the caller did not mean.
int ServerFolderCommand(const QString& command, const QString& serverUri, const QString& argument, QTextStream& out,
                        QTextStream& err);
