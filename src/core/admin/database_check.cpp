#include "core/admin/database_check.h"

#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/known_schema.h"
#include "core/state/startup_checks.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

using TableColumns = QMap<QString, QSet<QString>>;

TableColumns ReadTableColumns(DbConnection& connection)
{
    TableColumns tables;
    for (const QString& table : UserTableNames(connection)) {
        const QStringList columns = ColumnNames(connection, table);
        tables[table.toLower()] = QSet<QString>(columns.cbegin(), columns.cend());
    }
    return tables;
}

// The tables and columns the program's own schema script creates.
TableColumns ExpectedTableColumns(const QString& resource)
{
    QFile script(resource);
    if (!script.open(QIODevice::ReadOnly))
        return {};
    auto memory = DbConnection::open(QStringLiteral(":memory:"), QStringLiteral("schema"), DbConnection::OpenMode::Create);
    // Running the script in a scratch memory database spares parsing the SQL here.
    memory->execScript(QString::fromUtf8(script.readAll()));
    return ReadTableColumns(*memory);
}

void CheckOne(const QString& path, const QString& schemaResource, DatabaseKind kind, const QString& password,
              DatabaseCheckReport& report, DbConnection::OpenMode mode = DbConnection::OpenMode::Existing)
{
    const QString name = QFileInfo(path).fileName();
    auto problem = [&](const QString& text) {
        report.lines << QStringLiteral("%1：%2").arg(name, text);
        report.healthy = false;
    };
    if (!QFileInfo(path).isFile()) {
        problem(QStringLiteral("文件不存在"));
        return;
    }
    try {
        auto connection = DbConnection::open(path, password, mode);
        const RowSet integrity = connection->query(QStringLiteral("pragma integrity_check"));
        const QString verdict = integrity.rowCount() > 0 ? integrity.value(0, 0).toString() : QString();
        if (verdict != QLatin1String("ok")) {
            for (int row = 0; row < integrity.rowCount() && row < 20; ++row)
                problem(QStringLiteral("完整性检查：") + integrity.value(row, 0).toString());
            return;
        }
        const TableColumns present = ReadTableColumns(*connection);
        const TableColumns expected = ExpectedTableColumns(schemaResource);
        int problems = 0;
        // An older file gets the text index (its tx_ tables) at its first start:
        // all of it missing is no damage, a part of it missing is.
        const bool withoutTextIndex = std::none_of(present.keyBegin(), present.keyEnd(),
                                                   [](const QString& t) { return t.startsWith(QLatin1String("tx_")); });
        for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
            if (withoutTextIndex && table.key().startsWith(QLatin1String("tx_")))
                continue;
            if (!present.contains(table.key())) {
                problem(QStringLiteral("缺少数据表 ") + table.key());
                ++problems;
                continue;
            }
            for (const QString& column : table.value())
                if (!present[table.key()].contains(column)) {
                    problem(QStringLiteral("数据表 %1 缺少字段 %2").arg(table.key(), column));
                    ++problems;
                }
        }
        for (const QString& object : ForeignSchemaObjects(*connection, kind)) {
            problem(QStringLiteral("未知的数据库对象 ") + object);
            ++problems;
        }
        if (problems == 0)
            report.lines << QStringLiteral("%1：完好（%2 个数据表，完整性检查通过）").arg(name).arg(present.size());
    } catch (const DbError& e) {
        problem(QStringLiteral("不能打开（文件已损坏、不是数据库或密码不符）：") + e.message());
    }
}

} // namespace

DatabaseCheckReport CheckDatabases(const QString& dataFolder, const QString& password, const QString& sharedDir)
{
    DatabaseCheckReport report;
    CheckOne(DataDatabasePath(dataFolder), QStringLiteral(":/schema/datacfg_schema.sql"), DatabaseKind::Data, password, report);
    CheckOne(GridDatabasePath(dataFolder), QStringLiteral(":/schema/gridcfg_schema.sql"), DatabaseKind::Grid, password, report);
    const QString scripts = UpgradeScriptsPath(dataFolder, sharedDir);
    const bool shipped = QFileInfo(scripts).absoluteFilePath() != QFileInfo(UpdateDatabasePath(dataFolder)).absoluteFilePath();
    CheckOne(scripts, QStringLiteral(":/schema/updatecfg_schema.sql"), DatabaseKind::Update,
             shipped ? DeliveredDatabasePassword() : password, report,
             shipped ? DbConnection::OpenMode::Installed : DbConnection::OpenMode::Existing);
    return report;
}
