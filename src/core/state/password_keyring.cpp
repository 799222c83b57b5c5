/*
 * Stores and looks up passwords in the desktop's Secret Service through libsecret. One class
 * serves both data folders and servers; a KeyringPlaces value tells it which schema and attribute
 * to use and how to turn a place into a key. Lookup and store must build the same key for the same
 * place, so both go through that one function. Errors are freed and reported only as nothing found
 * or not stored.
 */
#include "core/state/password_keyring.h"

#include <QDir>
#include <QUrl>

#include <libsecret/secret.h>

namespace {

const SecretSchema* DatabaseSchema()
{
    // Items are matched by schema name and attribute, so changing either string makes passwords
    // already stored impossible to find. The schema is static because keyrings keep its address
    // after this function returns.
    static const SecretSchema schema = {
        "org.veltrim.Database",
        SECRET_SCHEMA_NONE,
        {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

const SecretSchema* ServerSchema()
{
    static const SecretSchema schema = {
        "org.veltrim.Server",
        SECRET_SCHEMA_NONE,
        {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Where one keyring keeps its items: the schema, its one attribute, the
// attribute's value for a place and the label an item is shown with.
struct KeyringPlaces {
    const SecretSchema* schema;
    const char* attribute;
    QString (*key)(const QString& place);
    QString labelPrefix;
};

// Without a session bus libsecret would try to start one: no keyring then.
bool SessionBusGiven() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

// "/data/x/" and "/data/x" give one key. Links are not resolved, so a folder reached by two paths
// has two items.
QString FolderKey(const QString& dataFolder) { return QDir::cleanPath(dataFolder); }

class SecretServiceKeyring final : public PasswordKeyring {
public:
    explicit SecretServiceKeyring(KeyringPlaces places) : places_(std::move(places)) {}

    std::optional<QString> lookup(const QString& place) override
    {
        if (!SessionBusGiven())
            return std::nullopt;
        GError* error = nullptr;
        const QByteArray key = places_.key(place).toUtf8();
        // The call blocks until the service answers. The attribute list is variadic: name and
        // value pairs closed by the final nullptr. key is a named variable so that its bytes
        // outlive the call.
        gchar* found = secret_password_lookup_sync(places_.schema, nullptr, &error, places_.attribute,
                                                   key.constData(), nullptr);
        if (error)
            g_error_free(error);
        if (!found)
            return std::nullopt;
        // fromUtf8 makes its own copy, so libsecret's buffer can be wiped and freed right after.
        QString password = QString::fromUtf8(found);
        secret_password_free(found);
        return password;
    }

    bool store(const QString& place, const QString& password) override
    {
        if (!SessionBusGiven())
            return false;
        GError* error = nullptr;
        const QString keyText = places_.key(place);
        const QByteArray key = keyText.toUtf8();
        const QByteArray label = (places_.labelPrefix + QStringLiteral("（") + keyText + QStringLiteral("）")).toUtf8();
        const QByteArray secret = password.toUtf8();
        // An item with the same key in the default collection is updated, so storing a new
        // password does not leave the old one beside it.
        const gboolean stored = secret_password_store_sync(places_.schema, SECRET_COLLECTION_DEFAULT,
                                                           label.constData(), secret.constData(), nullptr, &error,
                                                           places_.attribute, key.constData(), nullptr);
        if (error)
            g_error_free(error);
        return stored;
    }

private:
    KeyringPlaces places_;
};

} // namespace

std::unique_ptr<PasswordKeyring> DesktopKeyring()
{
    return std::make_unique<SecretServiceKeyring>(
        KeyringPlaces{DatabaseSchema(), "folder", FolderKey, QStringLiteral("Veltrim 数据库密码")});
}

QString ServerKeyringKey(const QString& uri)
{
    const QUrl url(uri);
    return QStringLiteral("%1@%2:%3%4").arg(url.userName(), url.host()).arg(url.port(5432)).arg(url.path());
}

std::unique_ptr<PasswordKeyring> ServerPasswordKeyring()
{
    return std::make_unique<SecretServiceKeyring>(
        KeyringPlaces{ServerSchema(), "server", ServerKeyringKey, QStringLiteral("Veltrim 数据库服务器密码")});
}
