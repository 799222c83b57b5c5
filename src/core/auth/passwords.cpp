/*
 * Hashes and checks passwords and makes the tokens of remembered logins, using libsodium.
 * CheckStoredPassword sorts a stored value by its form and also reports when it should be replaced
 * by a fresh hash. Tokens are long and random, so a fast digest is kept for them instead of a slow
 * password hash. The functions that open a path into the library call InitPasswordCrypto
 * themselves.
 */
#include "core/auth/passwords.h"

#include <QByteArray>
#include <sodium.h>

namespace {

constexpr int kTokenBytes = 32;

// A fixed-size digest of text, so texts of any length compare in constant time.
QByteArray Digest(const QByteArray& text)
{
    QByteArray out(crypto_generichash_BYTES, '\0');
    // No key is used, so the same text gives the same digest in every run, which the stored token
    // hashes depend on.
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()), nullptr, 0);
    return out;
}

bool SameText(const QByteArray& a, const QByteArray& b)
{
    const QByteArray da = Digest(a);
    const QByteArray db = Digest(b);
    return sodium_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}

// Nonzero when the hash was made with other cost settings than the current ones. Raising the
// limits thus renews old hashes one by one as their owners log in.
bool NeedsRehash(const QByteArray& hash)
{
    return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}

} // namespace

bool InitPasswordCrypto()
{
    // The static runs sodium_init once, even with several threads calling; its result 1 means
    // already initialised and counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Each call draws a new salt, so hashing the same password twice gives different texts and only
// VerifyPasswordHash can compare them. An empty result means failure, for example too little
// memory.
QString HashPassword(const QString& password)
{
    if (!InitPasswordCrypto())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    // The constant includes the closing zero byte, so the text itself must be shorter.
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
        && stored.size() < int(crypto_pwhash_STRBYTES);
}

bool VerifyPasswordHash(const QString& password, const QString& hash)
{
    if (!InitPasswordCrypto() || !IsPasswordHash(hash))
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    // Cost settings and salt are read from the hash itself, so hashes made with earlier limits
    // still verify.
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}

PasswordMatch CheckStoredPassword(const QVariant& stored, const QString& password)
{
    if (!InitPasswordCrypto())
        return PasswordMatch::Rejected;
    // A database NULL arrives as an empty variant; an empty text is a reset password.
    if (!stored.isValid() || (stored.isNull() && stored.typeId() != QMetaType::QString))
        return PasswordMatch::Accepted;
    const QString text = stored.toString();
    if (text.isEmpty())
        return password.isEmpty() ? PasswordMatch::Accepted : PasswordMatch::Rejected;
    if (IsPasswordHash(text)) {
        if (!VerifyPasswordHash(password, text))
            return PasswordMatch::Rejected;
        return NeedsRehash(text.toLatin1()) ? PasswordMatch::AcceptedRehash : PasswordMatch::Accepted;
    }
    // A plain password left by an older release.
    return SameText(text.toUtf8(), password.toUtf8()) ? PasswordMatch::AcceptedRehash : PasswordMatch::Rejected;
}

QString NewLoginToken()
{
    if (!InitPasswordCrypto())
        return {};
    QByteArray bytes(kTokenBytes, '\0');
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    // 32 random bytes become 64 lowercase hexadecimal characters, the form IsLoginTokenFormat asks
    // for; uppercase digits would fail there.
    return QString::fromLatin1(bytes.toHex());
}

bool IsLoginTokenFormat(const QString& text)
{
    if (text.size() != kTokenBytes * 2)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QString LoginTokenHash(const QString& token)
{
    if (!InitPasswordCrypto())
        return {};
    return QString::fromLatin1(Digest(token.toLatin1()).toHex());
}

bool VerifyLoginToken(const QString& token, const QString& storedHash)
{
    // A cleared, empty hash fails the length test, so no token matches it.
    if (!IsLoginTokenFormat(token) || storedHash.size() != int(crypto_generichash_BYTES) * 2)
        return false;
    const QByteArray computed = LoginTokenHash(token).toLatin1();
    const QByteArray stored = storedHash.toLatin1();
    return sodium_memcmp(computed.constData(), stored.constData(), size_t(computed.size())) == 0;
}
