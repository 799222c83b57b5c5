#include "core/state/password_keyring.h"

#include <QDir>

#include <libsecret/secret.h>

namespace {

const SecretSchema* DatabaseSchema()
{
    static const SecretSchema schema = {
        "org.veltrim.Database",
        SECRET_SCHEMA_NONE,
        {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Without a session bus libsecret would try to start one: no keyring then.
bool SessionBusGiven() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

QByteArray FolderKey(const QString& dataFolder) { return QDir::cleanPath(dataFolder).toUtf8(); }

class SecretServiceKeyring final : public PasswordKeyring {
public:
    std::optional<QString> lookup(const QString& dataFolder) override
    {
        if (!SessionBusGiven())
            return std::nullopt;
        GError* error = nullptr;
        const QByteArray folder = FolderKey(dataFolder);
        gchar* found = secret_password_lookup_sync(DatabaseSchema(), nullptr, &error, "folder", folder.constData(),
                                                   nullptr);
        if (error)
            g_error_free(error);
        if (!found)
            return std::nullopt;
        QString password = QString::fromUtf8(found);
        secret_password_free(found);
        return password;
    }

    bool store(const QString& dataFolder, const QString& password) override
    {
        if (!SessionBusGiven())
            return false;
        GError* error = nullptr;
        const QByteArray folder = FolderKey(dataFolder);
        const QByteArray label = ("Veltrim 数据库密码（" + QDir::cleanPath(dataFolder) + "）").toUtf8();
        const QByteArray secret = password.toUtf8();
        const gboolean stored = secret_password_store_sync(DatabaseSchema(), SECRET_COLLECTION_DEFAULT,
                                                           label.constData(), secret.constData(), nullptr, &error,
                                                           "folder", folder.constData(), nullptr);
        if (error)
            g_error_free(error);
        return stored;
    }
};

} // namespace

std::unique_ptr<PasswordKeyring> DesktopKeyring() { return std::make_unique<SecretServiceKeyring>(); }
