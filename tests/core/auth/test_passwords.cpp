/*
 * Checks password hashing, the comparison of an entered password with a stored database value, and
 * login tokens. Hashes and tokens are random, so the tests assert properties and round trips
 * instead of fixed output. Which rule applies depends on the stored value: null, empty text, a
 * hash or plain text.
 */
#include "core/auth/passwords.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(Passwords, HashesAreSaltedAndOnlyTheirPasswordVerifies)
{
    const QString password = QStringLiteral("同一个密码");
    const QString first = HashPassword(password);
    const QString second = HashPassword(password);
    ASSERT_TRUE(IsPasswordHash(first)) << first.toStdString();
    EXPECT_NE(first, second) << "every hash has a salt of its own";
    EXPECT_FALSE(first.contains(password));
    EXPECT_TRUE(VerifyPasswordHash(password, first));
    EXPECT_TRUE(VerifyPasswordHash(password, second));
    // One trailing space makes a different password, so input must not be trimmed before it is
    // verified.
    EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("同一个密码 "), first));
    // Text with the prefix of a hash but no valid body counts as a mismatch.
    EXPECT_FALSE(VerifyPasswordHash(password, QStringLiteral("$argon2id$broken")));
}

TEST(Passwords, StoredValueDecidesWhatIsAccepted)
{
    const QString hash = HashPassword(QStringLiteral("pw"));
    struct Case {
        const char* what;
        QVariant stored;
        QString password;
        PasswordMatch expected;
    };
    // Null and empty text must stay distinct: null accepts whatever is typed, empty text just the
    // empty password. AcceptedRehash reports a match with unhashed text, also when the stored
    // value is a number.
    const Case cases[] = {
        {"NULL, empty password", QVariant(), QString(), PasswordMatch::Accepted},
        {"NULL, any password", QVariant(), QStringLiteral("x"), PasswordMatch::Accepted},
        {"reset, empty password", QVariant(QStringLiteral("")), QString(), PasswordMatch::Accepted},
        {"reset, any password", QVariant(QStringLiteral("")), QStringLiteral("x"), PasswordMatch::Rejected},
        {"hash, its password", hash, QStringLiteral("pw"), PasswordMatch::Accepted},
        {"hash, other password", hash, QStringLiteral("pw2"), PasswordMatch::Rejected},
        {"hash, the hash itself", hash, hash, PasswordMatch::Rejected},
        {"plain, equal", QVariant(QStringLiteral("123456")), QStringLiteral("123456"), PasswordMatch::AcceptedRehash},
        {"plain, prefix", QVariant(QStringLiteral("123456")), QStringLiteral("12345"), PasswordMatch::Rejected},
        {"plain stored as a number", QVariant(123456), QStringLiteral("123456"), PasswordMatch::AcceptedRehash},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckStoredPassword(c.stored, c.password), c.expected) << c.what;
}

TEST(Passwords, TokensAreRandomAndCheckedAgainstTheirHash)
{
    QSet<QString> tokens;
    for (int i = 0; i < 20; ++i) {
        const QString token = NewLoginToken();
        ASSERT_TRUE(IsLoginTokenFormat(token)) << token.toStdString();
        tokens.insert(token);
    }
    // A set drops duplicates, so 20 entries mean that no token came twice.
    EXPECT_EQ(tokens.size(), 20);

    const QString token = *tokens.begin();
    const QString hash = LoginTokenHash(token);
    EXPECT_NE(hash, token);
    EXPECT_TRUE(VerifyLoginToken(token, hash));
    for (const QString& other : tokens)
        if (other != token) {
            EXPECT_FALSE(VerifyLoginToken(other, hash));
        }
    EXPECT_FALSE(VerifyLoginToken(token, QString()));
    // Case matters in a token; this line relies on the token holding at least one lower-case
    // letter.
    EXPECT_FALSE(VerifyLoginToken(token.toUpper(), hash));
}
