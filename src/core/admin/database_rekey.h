#pragma once
// Changing the password of the three database files in one step.
//
// The caller holds the data folder exclusively (no other process may have a
// file open) and no operation of this process may be running on the handle.
// First a backup of the data database (改密前备份, still with the old
// password), then each file is rekeyed on a connection of its own; each is
// reopened with the new password and read through. When any step fails the
// files already rekeyed get the old password back, and the handle keeps it.
// On success the handle (and every copy of it) opens with the new password.
// On a server it is refused (kDatabasePasswordOnServer) and nothing is done.

#include "core/admin/backup.h"
#include "core/common/outcome.h"
#include "core/db/database.h"

#include <QDateTime>
#include <QString>

inline const QString kDatabasePasswordChanged = QStringLiteral("数据库密码已修改。");
inline const QString kDatabasePasswordEmpty = QStringLiteral("数据库密码不能为空！");
inline const QString kDatabasePasswordUnchanged = QStringLiteral("新密码与当前数据库密码相同。");
// A server's database has no file password: its login's password is the
// server's to change.
inline const QString kDatabasePasswordOnServer = QStringLiteral(
    "数据保存在数据库服务器上，没有数据文件的密码可改；登录服务器的密码请由数据库管理员在服务器上修改。");
inline const QString kDatabasePasswordNotChanged =
    QStringLiteral("修改数据库密码失败，数据库密码未改变。");

// What a password change did. backupFile is the copy made first (empty when
// none could be made); detail is the technical cause of a failure (it never
// holds a password).
struct [[nodiscard]] PasswordChangeResult {
    Outcome outcome;
    QString backupFile;
    QString detail;
};

// Whether the handle's databases have a password to change: ok for the
// files, refused with kDatabasePasswordOnServer on a server.
[[nodiscard]] Outcome DatabasePasswordChangeAllowed(const Database& db);

PasswordChangeResult ChangeDatabasePassword(const Database& db, const QString& newPassword,
                                            const QString& operatorName,
                                            const QDateTime& moment = QDateTime::currentDateTime(),
                                            int keep = kDefaultBackupsKept);

// Gives one database file another password on a connection of its own
// (nothing else may have the file open); throws DbError. Used for the three
// files above and for a restored backup that carries an older password.
void RekeyDatabaseFile(const QString& file, const QString& oldPassword, const QString& newPassword);
