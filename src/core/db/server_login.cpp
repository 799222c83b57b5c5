/*
 * Turns libpq's account of a failed connection into a cause, a Chinese message for the user and an
 * error code. ServerConnection::open passes the error text to ClassifyServerLoginFailure, then
 * throws ServerLoginError with the cause found; an address that does not parse skips this step and
 * is thrown as MalformedAddress directly. The error's constructor picks the DbError code from the
 * cause and has ServerLoginFailureText build the message. The functions keep no state between
 * calls.
 */
#include "core/db/server_login.h"

#include <initializer_list>
#include <sqlite3.h>

namespace {

// libpq's text in English and, where its catalogue or the server's speaks
// Chinese, in Chinese; the first cause whose phrase it holds wins.
struct CausePhrases {
    ServerLoginCause cause;
    std::initializer_list<const char*> phrases;
};

// The order of entries decides when a text holds phrases of several causes. If one address answers
// "Connection refused" and the next "password authentication failed", the result is LoginRefused,
// because Unreachable stands last.
const CausePhrases kPhrases[] = {
    {ServerLoginCause::MalformedAddress,
     {"invalid URI", "invalid integer value", "invalid port", "invalid sslmode", "invalid connection option",
      "unexpected spaces", "missing \"=\"", "无效的URI", "整数值"}},
    {ServerLoginCause::CertificateNotTrusted,
     {"certificate verify failed", "root certificate file", "does not match host name", "certificate",
      "证书"}},
    {ServerLoginCause::LoginRefused,
     {"password authentication failed", "authentication failed", "no pg_hba.conf entry", "role \"",
      "not permitted to log in", "认证失败", "角色 \""}},
    {ServerLoginCause::Unreachable,
     {"could not translate host name", "Connection refused", "timeout expired", "No route to host",
      "Network is unreachable", "could not connect", "server closed the connection", "无法解释主机名",
      "拒绝连接", "超时", "没有到主机的路由", "网络不可达"}},
};

// The server's 'database "x" does not exist', in English or Chinese.
bool DatabaseMissingText(const QString& text)
{
    // Both halves are needed: 'role "bob" does not exist' holds only the second, and a "no
    // pg_hba.conf entry" text can name a database without saying it is absent.
    return (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
        || (text.contains(QStringLiteral("数据库 \"")) && text.contains(QStringLiteral("不存在")));
}

} // namespace

ServerLoginCause ClassifyServerLoginFailure(const QString& libpqText, bool neededPassword)
{
    if (neededPassword)
        return ServerLoginCause::PasswordNeeded;
    // Comes before the phrase table, since the quoted database name could itself contain a phrase:
    // a missing database called "certificate" would otherwise count as a certificate problem.
    if (DatabaseMissingText(libpqText))
        return ServerLoginCause::DatabaseMissing;
    for (const CausePhrases& entry : kPhrases) {
        // The phrases are UTF-8 bytes, the Chinese ones included, so they are decoded before
        // comparing.
        for (const char* phrase : entry.phrases)
            if (libpqText.contains(QString::fromUtf8(phrase), Qt::CaseInsensitive))
                return entry.cause;
    }
    return ServerLoginCause::Other;
}

QString ServerLoginFailureText(ServerLoginCause cause, const QString& libpqText)
{
    QString text;
    // Without a default branch, a cause added to the enum needs its own case here, or its message
    // starts empty.
    switch (cause) {
    case ServerLoginCause::MalformedAddress:
        text = QStringLiteral("数据库服务器地址格式不正确，应为 postgresql://用户@主机:端口/数据库。");
        break;
    case ServerLoginCause::Unreachable:
        text = QStringLiteral("无法连接到数据库服务器：服务器未运行、地址或端口不对，或网络不通。");
        break;
    case ServerLoginCause::PasswordNeeded:
        text = QStringLiteral("数据库服务器要求输入密码。");
        break;
    case ServerLoginCause::LoginRefused:
        text = QStringLiteral("数据库服务器拒绝登录：用户名或密码不正确，或该用户不允许从本机登录。");
        break;
    case ServerLoginCause::DatabaseMissing:
        text = QStringLiteral("数据库服务器上没有地址中指定的数据库，请检查数据库名或先建立该数据库。");
        break;
    case ServerLoginCause::CertificateNotTrusted:
        text = QStringLiteral("数据库服务器的证书不受信任：证书与主机名不符，或缺少签发它的 CA 证书文件"
                              "（sslrootcert）。");
        break;
    case ServerLoginCause::Other:
        text = QStringLiteral("连接数据库服务器失败。");
        break;
    }
    // libpq ends its messages with a newline, which would otherwise push the closing bracket onto
    // a line of its own.
    const QString detail = libpqText.trimmed();
    return detail.isEmpty() ? text : text + QStringLiteral("\n（") + detail + QStringLiteral("）");
}

// A server that does not answer is a lost connection to those already at
// work (they try again); the other causes are the login's own.
ServerLoginError::ServerLoginError(ServerLoginCause cause, const QString& libpqText)
    : DbError(cause == ServerLoginCause::Unreachable ? kServerConnectionLost
              : cause == ServerLoginCause::PasswordNeeded || cause == ServerLoginCause::LoginRefused ? SQLITE_AUTH
                                                                                                    : SQLITE_CANTOPEN,
              ServerLoginFailureText(cause, libpqText)),
      cause_(cause)
{
}
