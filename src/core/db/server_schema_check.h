#pragma once
// Whether the program may work on a PostgreSQL server's database: checked
// once at start, before the login window, and never changed by the check.
// The server keeps its schema revision where the data files do (the
// xt_accountset row with typeflag 1 and cfgkey "dbver", which
// InitializeServer writes with the delivered rows and a migration copies
// from the folder).

#include "core/common/outcome.h"

class ServerConnection;

// The oldest PostgreSQL release the server's schema scripts run on (the Jet
// functions take "anycompatible" arguments, new in 13).
inline constexpr int kOldestServerVersion = 130000;

// Refused, naming the release, when serverVersion (as server_version_num,
// 150004 for 15.4) is older than kOldestServerVersion.
[[nodiscard]] Outcome CheckServerVersion(int serverVersion);

// Refused with the reason when the server is too old, its database holds no
// tables of the program ("服务器数据库尚未建立…", to be set up with
// veltrim-cli server init), tables of something else, or a schema revision
// other than expectedRevision (a newer one is never taken down, an older one
// is not upgraded on the server). Ok otherwise.
[[nodiscard]] Outcome CheckServerSchema(ServerConnection& server, int expectedRevision);
