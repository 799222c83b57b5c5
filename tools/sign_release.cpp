// sign_release: signs a release for the online update with the maker's secret
// key, which lives outside the source tree and never ships.
//
//   sign_release keygen SECRET-KEY-FILE
//       makes a new key pair, writes the secret key (hex, owner-only file) and
//       prints the public key for -DVELTRIM_RELEASE_PUBLIC_KEY=...
//   sign_release release SECRET-KEY-FILE VERSION TITLE CONTENT-FILE UPDATER OUT-FOLDER
//       writes OUT-FOLDER/clt.ini (the version description, with the updater's
//       SHA-256), OUT-FOLDER/cltupdate.exe (the updater) and a ".sig" beside each.
//
// Not installed; the build puts it in build/tools.

#include "core/admin/release_signature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Makes a signing key pair, or signs a version description and an updater and writes both with
// their signatures. main picks KeyGen or Release by the first word and the argument count. Both go
// through Read and Write for their files and return through Fail on an error, which prints the
// message and gives exit code 1.
int Fail(const QString& message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

// False means the file could not be opened. An empty file still reads as true, which is why
// Release tests the updater for emptiness itself.
bool Read(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

bool Write(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an early
    // return leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Set before commit(), so the secret key appears under its final name with owner-only access
    // already in place.
    if (permissions && !file.setPermissions(permissions))
        return false;
    return file.commit();
}

int KeyGen(const QString& secretFile)
{
    // Overwriting would lose the old secret key, and with it the means to sign for programs that
    // hold its public key.
    if (QFile::exists(secretFile))
        return Fail("refusing to overwrite " + secretFile);
    const ReleaseKeyPair pair = GenerateReleaseKeyPair();
    if (pair.secretKey.isEmpty())
        return Fail(QStringLiteral("libsodium could not start"));
    // Saved before the public key is printed, so a printed key has its secret half on disk.
    if (!Write(secretFile, pair.secretKey.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Fail("cannot write " + secretFile);
    QTextStream(stdout) << pair.publicKey.toHex() << Qt::endl;
    return 0;
}

int Release(const QStringList& a)
{
    QByteArray secretHex, content, updater;
    if (!Read(a[0], secretHex))
        return Fail("cannot read the secret key " + a[0]);
    // fromHex skips characters that are not hex instead of failing, so a wrong file shows up only
    // at the signature check below.
    const QByteArray secret = QByteArray::fromHex(secretHex.trimmed());
    bool whole = false;
    const int version = a[1].toInt(&whole);
    // "12a" and "0" are refused; "007" passes and is written as "7".
    if (!whole || version <= 0)
        return Fail("the version must be a whole number above 0: " + a[1]);
    if (!Read(a[3], content))
        return Fail("cannot read the change description " + a[3]);
    if (!Read(a[4], updater) || updater.isEmpty())
        return Fail("cannot read the updater " + a[4]);
    const QJsonObject description{
        {"version", QString::number(version)},
        {"title", a[2]},
        {"content", QString::fromUtf8(content)},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(updater, QCryptographicHash::Sha256).toHex())}};
    // Serialized once: the bytes signed are the bytes written. Reformatting clt.ini afterwards
    // would break its signature.
    const QByteArray descriptionBytes = QJsonDocument(description).toJson();
    const QByteArray descriptionSignature = SignRelease(descriptionBytes, secret);
    const QByteArray updaterSignature = SignRelease(updater, secret);
    // Tested before the folder is made, so a bad key leaves no output behind.
    if (descriptionSignature.isEmpty() || updaterSignature.isEmpty())
        return Fail("not a secret key: " + a[0]);
    const QDir out(a[5]);
    if (!QDir().mkpath(out.path()))
        return Fail("cannot create " + out.path());
    const struct {
        const char* name;
        const QByteArray& bytes;
    } files[] = {{"clt.ini", descriptionBytes},
                 {"clt.ini.sig", descriptionSignature},
                 {"cltupdate.exe", updater},
                 {"cltupdate.exe.sig", updaterSignature}};
    for (const auto& f : files)
        if (!Write(out.filePath(QString::fromLatin1(f.name)), f.bytes))
            return Fail("cannot write " + out.filePath(QString::fromLatin1(f.name)));
    QTextStream(stdout) << "signed release " << version << " in " << out.path() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("keygen"))
        return KeyGen(args[1]);
    // Seven arguments are the word release and six values; mid(1) drops the word, so Release can
    // index a[0] to a[5] unchecked.
    if (args.size() == 7 && args[0] == QLatin1String("release"))
        return Release(args.mid(1));
    return Fail(QStringLiteral("usage: sign_release keygen SECRET-KEY-FILE\n"
                               "       sign_release release SECRET-KEY-FILE VERSION TITLE CONTENT-FILE UPDATER OUT-FOLDER"));
}
