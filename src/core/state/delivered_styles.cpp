/*
 * Brings the user's print templates up to the installed ones without touching edited copies. Three
 * digests decide each file: that of the installed template, that of the user's copy and the one
 * recorded when the template was last delivered. Decisions read the record as it was at the start,
 * while changes gather in a second copy that is written once after the loop. A template must
 * therefore be on disk before its digest enters the record.
 */
#include "core/state/delivered_styles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

namespace {

using Record = QMap<QString, QByteArray>; // file name -> hex SHA-256

bool ReadBytes(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Without the fallback a folder that allows no temporary file makes the write fail, rather
    // than having the existing template overwritten in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Lines "digest  name", as sha256sum writes them.
Record ReadRecord(const QString& path)
{
    Record record;
    QByteArray bytes;
    // A missing or unreadable record counts as empty: absent templates are then copied, and copies
    // that differ count as edited.
    if (!ReadBytes(path, bytes))
        return record;
    for (const QByteArray& line : bytes.split('\n')) {
        const int gap = line.indexOf("  ");
        // A SHA-256 digest has 64 hex digits, so the two spaces must start at index 64 and the
        // name at 66. Other lines, including the empty piece after the last newline, are dropped.
        if (gap == 64)
            record.insert(QString::fromUtf8(line.mid(gap + 2)), line.left(gap));
    }
    return record;
}

bool WriteRecord(const QString& path, const Record& record)
{
    QByteArray bytes;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        bytes += it.value() + "  " + it.key().toUtf8() + '\n';
    return WriteBytes(path, bytes);
}

} // namespace

Outcome FollowDeliveredStyles(const QString& userPrintFolder, const QString& deliveredPrintFolder,
                              FollowedStyles* followed)
{
    const QDir delivered(deliveredPrintFolder);
    if (deliveredPrintFolder.isEmpty() || !delivered.exists())
        return Outcome::nothingToDo();
    if (!QDir().mkpath(userPrintFolder))
        return Outcome::failed(QStringLiteral("不能创建文件夹 %1").arg(QDir::toNativeSeparators(userPrintFolder)));
    const QDir user(userPrintFolder);
    const QString recordPath = user.filePath(QString::fromLatin1(kDeliveredStylesRecord));
    const Record before = ReadRecord(recordPath);
    Record record = before;
    FollowedStyles result;
    Outcome outcome = Outcome::nothingToDo();

    // Hidden files are not listed, so a record file in the delivered folder is not treated as a
    // template. Subfolders are not followed either.
    for (const QFileInfo& entry : delivered.entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = entry.fileName();
        QByteArray installed;
        if (!ReadBytes(entry.filePath(), installed))
            continue; // unreadable in the installation: the user's copy serves on
        const QByteArray installedDigest = Digest(installed);
        const QString target = user.filePath(name);
        const bool present = QFileInfo(target).isFile();
        if (!present) {
            if (before.contains(name))
                continue; // deleted by the user
            if (!WriteBytes(target, installed)) {
                outcome = Outcome::failed(QStringLiteral("不能写入 %1").arg(QDir::toNativeSeparators(target)));
                break;
            }
            record.insert(name, installedDigest);
            result.added << name;
            continue;
        }
        QByteArray own;
        if (!ReadBytes(target, own))
            continue;
        const QByteArray ownDigest = Digest(own);
        if (ownDigest == installedDigest) {
            record.insert(name, installedDigest);
            continue;
        }
        // An unrecorded name gives an empty digest, which matches no file, so a differing copy
        // without a record is kept.
        if (before.value(name) != ownDigest) {
            result.kept << name;
            continue;
        }
        if (!WriteBytes(target, installed)) {
            outcome = Outcome::failed(QStringLiteral("不能写入 %1").arg(QDir::toNativeSeparators(target)));
            break;
        }
        record.insert(name, installedDigest);
        result.replaced << name;
    }
    // Also runs after the loop broke off, so the templates already handled are recorded. If a file
    // went from A to B while the record stayed at A, a later package with C would find B, take it
    // for an edit and stop updating it. An earlier failure keeps its own message.
    if (record != before && !WriteRecord(recordPath, record) && outcome.kind() != Outcome::Kind::Failed)
        outcome = Outcome::failed(QStringLiteral("不能写入 %1").arg(QDir::toNativeSeparators(recordPath)));
    // Edited templates that were merely kept do not count as a change; the outcome then stays
    // nothing to do.
    if (outcome.kind() != Outcome::Kind::Failed && (!result.replaced.isEmpty() || !result.added.isEmpty()))
        outcome = Outcome::ok();
    if (followed)
        *followed = result;
    return outcome;
}
