#pragma once
// Operator passwords and remembered-login tokens. A password is stored only as
// a salted argon2id hash (the text crypto_pwhash_str produces, beginning with
// "$argon2id$"); it is checked here, in code, never by comparing passwords in
// SQL. A remembered login is a random token: the operator's row keeps only the
// token's hash, the token itself stays with the remembered operator name.
//
// What the loginpwd column of an operator may hold:
//   NULL         no password set: any password is accepted
//   empty text   the password was reset: only the empty password is accepted
//   a hash       the password whose hash it is
//   other text   a plain password of an older release: accepted when equal,
//                and the caller then replaces it with a hash

#include <QString>
#include <QVariant>

// Initialises the cryptography library once per process; false when it cannot
// be used (every check then fails closed).
bool InitPasswordCrypto();

// A fresh salted argon2id hash (interactive limits) of password; empty text
// when hashing failed (out of memory).
QString HashPassword(const QString& password);
// True for text in the stored form of an argon2id hash.
bool IsPasswordHash(const QString& stored);
// True when password matches the hash.
bool VerifyPasswordHash(const QString& password, const QString& hash);

enum class PasswordMatch {
    Rejected,
    Accepted,
    AcceptedRehash, // accepted, but the stored value should be replaced by HashPassword(password)
};
// Checks password against a stored loginpwd value (see above).
PasswordMatch CheckStoredPassword(const QVariant& stored, const QString& password);

// A new random remembered-login token: 64 lowercase hexadecimal digits.
QString NewLoginToken();
// True when text has the form of a token from NewLoginToken.
bool IsLoginTokenFormat(const QString& text);
// The hash kept with the operator for a token (64 hexadecimal digits).
QString LoginTokenHash(const QString& token);
// True when token is well formed and storedHash is its hash.
bool VerifyLoginToken(const QString& token, const QString& storedHash);
