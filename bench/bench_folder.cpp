/*
 * Sets up, once per process, the application state the database benchmarks share: a given or
 * freshly filled folder, optionally replaced by a server database.
 */
#include "bench_folder.h"

#include "core/db/connection_pool.h"
#include "core/db/database.h"
#include "ui/state/app.h"

#include <QProcess>
#include <cstdlib>

BenchFolder& BenchFolder::get()
{
    // Built on the first call, so the folder is filled once.
    static BenchFolder folder;
    return folder;
}

BenchFolder::BenchFolder()
{
    const char* dir = std::getenv("VELTRIM_BENCH_DIR");
    QString path;
    // An empty variable counts as unset.
    if (dir && *dir) {
        path = QString::fromLocal8Bit(dir);
    } else {
        temp_ = std::make_unique<QTemporaryDir>();
        path = temp_->path();
        QProcess::execute(QStringLiteral(VELTRIM_TOOLS_DIR "/fill_bench_database"),
                          {path, "40000", "5", "5000", "2000"});
    }
    // Must precede the server switch, which reads the page size from the database set up here; the
    // count below then runs on the database finally chosen.
    InitAppState(path);
    // VELTRIM_BENCH_SERVER=<uri>: the same cases on a PostgreSQL server that
    // holds the folder's data (veltrim-cli server migrate --from-folder).
    if (const QString server = qEnvironmentVariable("VELTRIM_BENCH_SERVER"); !server.isEmpty())
        App().database = Database(path, ServerLogin{server, {}}, App().database.pageSize());
    App().session.operatorName = QStringLiteral("管理员");
    PooledConnection con = App().database.data();
    receipts_ = con->scalar("select count(*) from ss_sale").toInt();
}
