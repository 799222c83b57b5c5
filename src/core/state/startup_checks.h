#pragma once
// The checks of the program start: the three database files exist and the data
// database opens with the password. Each answers ok, or failed with the message
// for the user.

#include "core/common/outcome.h"

#include <QString>

class Database;

// "数据文件丢失！", "表格文件丢失！" or "更新文件丢失！" for the first missing file.
// The upgrade scripts come with the installation (sharedDir) or, in a folder
// of an earlier release, lie beside the databases.
Outcome CheckDatabaseFiles(const QString& appDir, const QString& sharedDir = {});

// The upgrade-script database to read: the one in sharedDir when it is there,
// else the one in appDir.
QString UpgradeScriptsPath(const QString& appDir, const QString& sharedDir);

// Opens a connection on db's data database, reads the settings table and closes it. On failure
// "当前操作系统未安装数据库引擎！" followed by the cause on a second line; refused
// (CheckDataDatabaseSchema) when the file holds objects the program did not make.
// The file is only read. wrongPassword (when given) tells whether the file
// looks like an encrypted database that the password does not open (SQLCipher
// cannot tell a wrong key from a file of whole pages that is none): the start
// then asks for the password.
Outcome CheckDataDatabaseOpens(const Database& db, bool* wrongPassword = nullptr);

// Refuses a data database that holds a trigger, view, index, table or column
// the program's scripts do not create, naming them: such an object could
// change every receipt written or read. Ok otherwise; failed when it cannot be read.
Outcome CheckDataDatabaseSchema(const Database& db);
