#pragma once
#include <QString>

// The password of a fresh install's three database files.
QString DeliveredDatabasePassword();

// The password when nobody chose another: the environment variable
// VELTRIM_DB_PASSWORD, with the delivered password as its default (the
// tools, the tests and a handle made without one). The programs choose theirs
// with ChooseDatabasePassword (core/state), which also asks the keyring.
// It must never be written to a log or shown.
QString DatabasePassword();
