#pragma once
// How to reach a PostgreSQL server: its address and, where the user typed it
// or the keyring gave it, the password (empty: libpq finds its own, in
// ~/.pgpass or the file PGPASSFILE names). The password never goes into the
// address, a file of the program or the shop's data.

#include <QString>

struct ServerLogin {
    QString uri;
    QString password;
};
