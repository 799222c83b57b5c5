/*
 * Decides whether a data folder works with a database server and at which address, and keeps that
 * choice in a file of the folder. ChooseServer takes the first address given by the option, the
 * environment or the file, and checks it whatever its source. WriteServerChoice applies the same
 * check before saving. No address at all is a valid answer, reported as ok with an empty choice.
 */
#include "core/state/server_choice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

} // namespace

QString ServerChoiceFile(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/database.conf");
}

Outcome CheckServerUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))
        || url.host().isEmpty())
        return Outcome::refused(
            QStringLiteral("数据库服务器地址 %1 不正确，应为 postgresql://用户@主机:端口/数据库。").arg(uri));
    // A password can stand before the host ("user:secret@host") or after the "?" as a password
    // parameter, so both places are checked.
    if (!url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        return Outcome::refused(QStringLiteral(
            "数据库服务器的密码不能写在地址中。请把密码放在 ~/.pgpass（权限 0600）或桌面密钥环中。"));
    return Outcome::ok();
}

Outcome ReadServerChoiceFile(const QString& dataFolder, QString& uri)
{
    uri.clear();
    const QString file = ServerChoiceFile(dataFolder);
    const QFileInfo info(file);
    // No file means no server was chosen; uri stays empty and this is no error.
    if (!info.exists())
        return Outcome::ok();
    if (info.permissions() & kOthers)
        return Outcome::refused(
            QStringLiteral("%1 可被其他用户读取或修改，已拒绝使用（请设为 0600）。").arg(QDir::toNativeSeparators(file)));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Outcome::refused(QStringLiteral("无法读取 %1。").arg(QDir::toNativeSeparators(file)));
    // Only the first line counts, up to 4096 bytes. A blank one gives an empty uri, the same as
    // having no file.
    uri = QString::fromUtf8(f.readLine(4096)).trimmed();
    return Outcome::ok();
}

Outcome ChooseServer(const QString& dataFolder, const QString& option, ServerChoice& chosen)
{
    chosen = {};
    if (!option.isEmpty()) {
        chosen = {option, ServerSource::Option};
    } else if (const QString variable = qEnvironmentVariable("VELTRIM_DATABASE"); !variable.isEmpty()) {
        chosen = {variable, ServerSource::Environment};
    } else {
        // The file is read only when option and variable are both empty, so a file with the wrong
        // permissions does not stop a start that names its server.
        QString uri;
        if (Outcome read = ReadServerChoiceFile(dataFolder, uri); !read.isOk())
            return read;
        if (uri.isEmpty())
            return Outcome::ok();
        chosen = {uri, ServerSource::FolderFile};
    }
    if (Outcome valid = CheckServerUri(chosen.uri); !valid.isOk()) {
        // A refused address is cleared again, so the caller is not left holding it.
        chosen = {};
        return valid;
    }
    return Outcome::ok();
}

Outcome WriteServerChoice(const QString& dataFolder, const QString& uri)
{
    const QString file = ServerChoiceFile(dataFolder);
    // An empty uri takes the choice back by deleting the file; a file already absent counts as
    // success.
    if (uri.isEmpty()) {
        if (QFile::exists(file) && !QFile::remove(file))
            return Outcome::failed(QStringLiteral("无法删除 %1。").arg(QDir::toNativeSeparators(file)));
        return Outcome::ok();
    }
    if (Outcome valid = CheckServerUri(uri); !valid.isOk())
        return valid;
    QSaveFile out(file);
    // Permissions are set before the content is written and the file takes its name.
    // ReadServerChoiceFile refuses a file with any right for group or others, so one left at 0644
    // could not be read back.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || out.write(uri.toUtf8() + '\n') < 0 || !out.commit())
        return Outcome::failed(QStringLiteral("无法写入 %1。").arg(QDir::toNativeSeparators(file)));
    return Outcome::ok();
}
