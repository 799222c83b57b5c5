/*
 * Finds the database password by asking the sources in a fixed order and stopping at the first
 * that has one. A named password file is final: if it is refused, the refusal goes back to the
 * caller and no later source is tried. The other sources are passed over when empty. The result
 * carries its source along with the password.
 */
#include "core/state/database_password_source.h"

#include "core/db/database_password.h"

#include <QFile>
#include <QFileInfo>

QString PasswordFileNotPrivateText(const QString& file)
{
    return QStringLiteral("密码文件 %1 可被其他用户读取或修改，已拒绝使用（请设为 0600）。").arg(file);
}

QString PasswordFileUnreadableText(const QString& file)
{
    return QStringLiteral("无法读取密码文件 %1，或文件中没有密码。").arg(file);
}

Outcome ReadPasswordFile(const QString& file, QString& password)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Outcome::refused(PasswordFileUnreadableText(file));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // One of the six bits is enough to refuse: 0640 fails, 0600 passes. The test comes before the
    // file is opened.
    if (info.permissions() & others)
        return Outcome::refused(PasswordFileNotPrivateText(file));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Outcome::refused(PasswordFileUnreadableText(file));
    // Reads at most 65536 bytes. Only line endings are cut, so "abc \r\n" gives "abc " with its
    // space kept. A failed read gives an empty line and is refused below.
    QByteArray line = f.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return Outcome::refused(PasswordFileUnreadableText(file));
    password = QString::fromUtf8(line);
    return Outcome::ok();
}

Outcome ChooseDatabasePassword(const QString& dataFolder, const QString& passwordFile, PasswordKeyring* keyring,
                               ChosenPassword& chosen)
{
    if (!passwordFile.isEmpty()) {
        QString password;
        if (Outcome read = ReadPasswordFile(passwordFile, password); !read.isOk())
            return read;
        chosen = {password, PasswordSource::File};
        return Outcome::ok();
    }
    if (const QString fromEnvironment = qEnvironmentVariable("VELTRIM_DB_PASSWORD"); !fromEnvironment.isEmpty()) {
        chosen = {fromEnvironment, PasswordSource::Environment};
        return Outcome::ok();
    }
    if (keyring) {
        // An empty password in the keyring counts as none and leads on to the delivered one.
        if (const std::optional<QString> kept = keyring->lookup(dataFolder); kept && !kept->isEmpty()) {
            chosen = {*kept, PasswordSource::Keyring};
            return Outcome::ok();
        }
    }
    chosen = {DeliveredDatabasePassword(), PasswordSource::Delivered};
    return Outcome::ok();
}
