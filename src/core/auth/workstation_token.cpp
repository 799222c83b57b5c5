#include "core/auth/workstation_token.h"

#include "core/auth/passwords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFile::Permissions kFolderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kFilePermissions = QFile::ReadOwner | QFile::WriteOwner;
// A token file is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024;

const QString kNameKey = QStringLiteral("operator");
const QString kTokenKey = QStringLiteral("token");
const QString kDataFolderKey = QStringLiteral("dataFolder");

// The data folder as one spelling: symbolic links and ".." resolved, so that
// two ways of naming one folder find one token.
QString CanonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The configuration folder, created the user's alone; a folder left open to
// others by an earlier release or by hand is closed again.
bool PrepareFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        const QFileInfo info(QDir::cleanPath(dir.absolutePath()));
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        if (!QDir().mkdir(info.absoluteFilePath(), kFolderPermissions) && !dir.exists())
            return false;
    }
    return QFile::setPermissions(folder, kFolderPermissions);
}

} // namespace

QString UserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Veltrim");
}

WorkstationTokenFile::WorkstationTokenFile(const QString& configFolder, const QString& dataFolder)
    : configFolder_(QDir::cleanPath(configFolder))
    , dataFolder_(CanonicalFolder(dataFolder))
{
    const QByteArray digest = QCryptographicHash::hash(dataFolder_.toUtf8(), QCryptographicHash::Sha256).toHex();
    path_ = configFolder_ + QStringLiteral("/login-") + QString::fromLatin1(digest.left(32)) + QStringLiteral(".json");
}

WorkstationToken WorkstationTokenFile::read() const
{
    QFile file(path_);
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (object.value(kDataFolderKey).toString() != dataFolder_)
        return {};
    WorkstationToken token{object.value(kNameKey).toString(), object.value(kTokenKey).toString()};
    if (token.name.isEmpty() || !IsLoginTokenFormat(token.token))
        return {};
    return token;
}

bool WorkstationTokenFile::write(const WorkstationToken& token) const
{
    if (configFolder_.isEmpty() || !PrepareFolder(configFolder_))
        return false;
    const QJsonObject object{
        {kDataFolderKey, dataFolder_},
        {kNameKey, token.name},
        {kTokenKey, token.token},
    };
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The work file is made private before the token is in it.
    if (!file.setPermissions(kFilePermissions)) {
        file.cancelWriting();
        return false;
    }
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

bool WorkstationTokenFile::remove() const
{
    return !QFile::exists(path_) || QFile::remove(path_);
}
