/*
 * Checks and produces detached Ed25519 signatures with libsodium, carried as hexadecimal text.
 * Signing and verifying are counterparts: SignRelease writes the text form that
 * VerifyReleaseSignature reads back. The functions that call the library's signing routines first
 * make sure it has been initialised, and give false or empty results if that failed.
 */
#include "core/admin/release_signature.h"

#include <sodium.h>

#include <cctype>

namespace {

bool SodiumReady()
{
    // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The
    // static makes it run once, even with several threads calling.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QByteArray BuiltInReleaseKey()
{
    return QByteArray::fromHex(QByteArrayLiteral(VELTRIM_RELEASE_PUBLIC_KEY));
}

QUrl SignatureUrl(const QUrl& url)
{
    QUrl signature = url;
    // Only the path grows, so a query stays behind it: /a/setup.bin?x=1 becomes
    // /a/setup.bin.sig?x=1.
    signature.setPath(url.path() + QStringLiteral(".sig"));
    return signature;
}

bool VerifyReleaseSignature(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey)
{
    const QByteArray hex = signatureText.trimmed();
    if (!SodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || hex.size() != 2 * crypto_sign_BYTES)
        return false;
    // fromHex skips characters that aren't hex digits. Without this test a text of the right
    // length could decode to fewer than 64 bytes, and the library would read past the end of the
    // array.
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray signature = QByteArray::fromHex(hex);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

ReleaseKeyPair GenerateReleaseKeyPair()
{
    ReleaseKeyPair pair;
    // Both keys are empty when the library could not be initialised.
    if (!SodiumReady())
        return pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray SignRelease(const QByteArray& message, const QByteArray& secretKey)
{
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // 64 bytes become 128 digits plus a line feed, which the trimming in VerifyReleaseSignature
    // removes before it checks the length.
    return signature.toHex() + '\n';
}
