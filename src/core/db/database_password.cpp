#include "core/db/database_password.h"

#include <QByteArray>
#include <cstdlib>

QString DeliveredDatabasePassword() { return QStringLiteral("mivepra"); }

QString DatabasePassword()
{
    const char* fromEnvironment = std::getenv("VELTRIM_DB_PASSWORD");
    if (fromEnvironment && *fromEnvironment)
        return QString::fromUtf8(fromEnvironment);
    return DeliveredDatabasePassword();
}
