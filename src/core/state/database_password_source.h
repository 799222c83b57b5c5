#pragma once
// Where the database password of a data folder comes from, first that
// answers: a password file named on the command line, the environment
// variable VELTRIM_DB_PASSWORD, the desktop keyring (kept per data folder),
// else the delivered password of a fresh install. A password is never
// written to a log or shown.

#include "core/common/outcome.h"
#include "core/state/password_keyring.h"

#include <QString>

enum class PasswordSource { File, Environment, Keyring, Delivered };

struct ChosenPassword {
    QString password;
    PasswordSource source = PasswordSource::Delivered;
};

// The refusal of a password file that others may read or write.
QString PasswordFileNotPrivateText(const QString& file);
// The refusal of a password file that cannot be read or holds no password.
QString PasswordFileUnreadableText(const QString& file);

// Reads the password from file: its first line, without the line ending. The
// file must be the user's alone (no permission for group or others): refused
// otherwise, and when it cannot be read or is empty.
Outcome ReadPasswordFile(const QString& file, QString& password);

// The password to open dataFolder's files with. passwordFile may be empty (no
// file named); keyring may be null (no keyring). Refused only when a named
// file is refused.
Outcome ChooseDatabasePassword(const QString& dataFolder, const QString& passwordFile, PasswordKeyring* keyring,
                               ChosenPassword& chosen);
