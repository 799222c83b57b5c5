#pragma once
#include <QString>

// The password of the three database files. It is a setting: the environment
// variable VELTRIM_DB_PASSWORD, with the delivered password as its default.
// It is read here only and must never be written to a log or shown.
QString DatabasePassword();
