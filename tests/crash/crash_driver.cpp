// The crash test of receipt storage.
//
//   crash_driver child DATA_FOLDER SIDE_FILE SEED [LANE]
//       works on the receipts of the program folder until it is killed
//       (crash_child.cpp), writing what it does to SIDE_FILE.
//   crash_driver run --kills N [--writers W] [--seed S] [--keep]
//       builds a fresh program folder, then N times starts W children (one by
//       default) that write at once, kills each with SIGKILL after a random
//       while of its own and checks the database against the side files
//       (crash_ledger.cpp). Exits 0 only when nothing was lost or torn and
//       every check passed.

#include "crash/crash_child.h"
#include "crash/crash_journal.h"
#include "crash/crash_ledger.h"
#include "support/test_databases.h"

#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace crash;
using namespace std::chrono_literals;

constexpr int kEveryLineInterval = 25;

struct RunOptions {
    int kills = 0;
    int writers = 1;
    quint64 seed = 0;
    bool keep = false;
};

void Usage()
{
    std::fprintf(stderr, "usage: crash_driver run --kills N [--writers W] [--seed S] [--keep]\n"
                         "       crash_driver child DATA_FOLDER SIDE_FILE SEED [LANE]\n");
}

std::optional<RunOptions> ParseRunOptions(int argc, char** argv)
{
    RunOptions o;
    o.seed = std::random_device{}();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep")
            o.keep = true;
        else if (arg == "--kills" && i + 1 < argc)
            o.kills = std::atoi(argv[++i]);
        else if (arg == "--writers" && i + 1 < argc)
            o.writers = std::atoi(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else
            return std::nullopt;
    }
    if (o.kills <= 0 || o.writers < 1 || o.writers > 8)
        return std::nullopt;
    return o;
}

// Starts this program again in the child role.
pid_t StartChild(const QString& folder, const QString& sideFile, quint64 seed, int lane)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args{self, "child", QFile::encodeName(folder).toStdString(),
                                  QFile::encodeName(sideFile).toStdString(), std::to_string(seed),
                                  std::to_string(lane)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("fork failed");
    return pid;
}

qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// Waits until the child has written its start line (it is then ready to work);
// false when it ended or took longer than the limit.
bool WaitForStart(pid_t pid, const QString& sideFile, qint64 offset)
{
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limit) {
        if (FileSize(sideFile) > offset)
            return true;
        siginfo_t info{};
        // WNOWAIT: a child that ended stays to be collected with its status.
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// How long a child works before the kill. A quarter are killed while they
// start (opening the databases after the last kill), the rest after their
// start line: mostly within 150 ms, sometimes much later.
struct KillPlan {
    bool afterStart = false;
    std::chrono::milliseconds delay{0};
};

KillPlan PlanKill(std::mt19937_64& rng)
{
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    KillPlan plan;
    plan.afterStart = between(0, 3) != 0;
    const int bucket = between(0, 9);
    const int ms = bucket < 7 ? between(5, 150) : bucket < 9 ? between(150, 400) : between(400, 1200);
    plan.delay = std::chrono::milliseconds(ms);
    return plan;
}

// Kills the child and collects it; false when it had already ended by itself.
bool KillChild(pid_t pid, QString& howItEnded)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return true;
    howItEnded = WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                                   : QStringLiteral("signal %1").arg(WTERMSIG(status));
    return false;
}

// Checks the database on a connection of its own; the parent keeps no pool,
// so nothing of the child's survives into the check but the files.
void CheckDatabase(const QString& folder, bool everyLine, Ledger& ledger, Figures& figures, QList<Problem>& problems)
{
    try {
        const std::unique_ptr<DbConnection> con = DbConnection::open(DataDatabasePath(folder), DatabasePassword());
        ledger.verify(*con, everyLine, figures, problems);
    } catch (const std::exception& e) {
        problems << Problem{ProblemKind::Other, QStringLiteral("the check could not read the database: ") + e.what()};
    }
}

void CountProblems(const QList<Problem>& problems, Figures& figures)
{
    for (const Problem& p : problems) {
        switch (p.kind) {
        case ProblemKind::Lost: ++figures.lost; break;
        case ProblemKind::Torn: ++figures.torn; break;
        case ProblemKind::Other: ++figures.other; break;
        }
    }
}

void PrintProblems(int kill, quint64 seed, const QList<Problem>& problems)
{
    static const char* kinds[] = {"LOST", "TORN", "FAILED"};
    std::printf("after kill %d (run seed %llu):\n", kill, static_cast<unsigned long long>(seed));
    int shown = 0;
    for (const Problem& p : problems) {
        if (++shown > 40) {
            std::printf("  ... %lld more\n", static_cast<long long>(problems.size() - 40));
            break;
        }
        std::printf("  %s %s\n", kinds[int(p.kind)], qPrintable(p.text));
    }
}

void PrintCounts(const char* label, const OpCounts& counts)
{
    std::printf("  %-34s", label);
    for (OpKind kind : kAllOps)
        std::printf(" %s %d", qPrintable(OpName(kind)), counts[size_t(kind)]);
    std::printf("\n");
}

void PrintFigures(const RunOptions& o, const Figures& f, double seconds)
{
    int reported = 0;
    for (int n : f.reported)
        reported += n;
    std::printf("crash test: %d kills of %d writer(s), seed %llu\n", f.kills, o.writers,
                static_cast<unsigned long long>(o.seed));
    std::printf("  children started / ended by themselves %d / %d\n", f.childrenStarted, f.childrenEndedAlone);
    std::printf("  operations reported committed      %d\n", reported);
    PrintCounts("  per kind", f.reported);
    PrintCounts("open at a kill, found committed", f.openCommitted);
    PrintCounts("open at a kill, found rolled back", f.openRolledBack);
    PrintCounts("reported failed", f.refused);
    std::printf("  receipts reported committed        %d (+%d committed, killed before the report)\n",
                f.receiptsReported, f.receiptsAdopted);
    std::printf("  database checks / receipts checked %d / %lld (%d checks read every line)\n", f.checks,
                static_cast<long long>(f.receiptChecks), f.lineByLineChecks);
    std::printf("  stored at the end                  %d receipts, %d lines\n", f.receiptsAtEnd, f.linesAtEnd);
    std::printf("  side-file lines cut by a kill      %d\n", f.cutSideLines);
    std::printf("  lost %d, torn %d, other failures %d\n", f.lost, f.torn, f.other);
    std::printf("  elapsed %.1f s\n", seconds);
}

// One writer of a round: its side file, where its reading stopped, its process.
struct Writer {
    QString sideFile;
    qint64 offset = 0;
    pid_t pid = -1;
    KillPlan plan;
};

// One kill round: start every writer (at once, each with a lane of its own
// when there are several), let each work its own while, kill it, read the
// side-file lines and check the database. Returns the problems found.
QList<Problem> OneKill(const QString& folder, std::vector<Writer>& writers, std::mt19937_64& rng, bool everyLine,
                       Ledger& ledger, Figures& figures)
{
    QList<Problem> problems;
    const int lanes = writers.size() > 1 ? int(writers.size()) : 0;
    for (size_t w = 0; w < writers.size(); ++w) {
        Writer& writer = writers[w];
        writer.plan = PlanKill(rng);
        writer.pid = StartChild(folder, writer.sideFile, rng(), lanes == 0 ? 0 : int(w) + 1);
    }
    for (const Writer& writer : writers)
        if (writer.plan.afterStart && !WaitForStart(writer.pid, writer.sideFile, writer.offset))
            problems << Problem{ProblemKind::Other, QStringLiteral("the child did not start")};
    // Each is killed after its own delay, counted from when all have started
    // (or were launched, for those killed while they start), in the order the
    // delays fall.
    std::vector<size_t> order(writers.size());
    for (size_t w = 0; w < order.size(); ++w)
        order[w] = w;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return writers[a].plan.delay < writers[b].plan.delay; });
    const auto base = std::chrono::steady_clock::now();
    for (size_t w : order) {
        std::this_thread::sleep_until(base + writers[w].plan.delay);
        QString howItEnded;
        if (!KillChild(writers[w].pid, howItEnded)) {
            ++figures.childrenEndedAlone;
            problems << Problem{ProblemKind::Other, "the child ended by itself (" + howItEnded + ")"};
        }
    }
    ++figures.kills;
    for (size_t w = 0; w < writers.size(); ++w) {
        QStringList badLines;
        const QList<Record> records = ReadNewRecords(writers[w].sideFile, writers[w].offset, figures.cutSideLines, badLines);
        for (const QString& line : badLines)
            problems << Problem{ProblemKind::Other, "side file line not understood: " + line};
        ledger.replay(records, figures, problems, int(w));
    }
    CheckDatabase(folder, everyLine, ledger, figures, problems);
    return problems;
}

int Run(const RunOptions& o)
{
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/veltrim-crash-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    dir.setAutoRemove(!o.keep);
    const QString folder = dir.path();
    std::vector<Writer> writers(size_t(o.writers));
    for (int w = 0; w < o.writers; ++w)
        writers[size_t(w)].sideFile = QDir(folder).filePath(
            o.writers == 1 ? QStringLiteral("crash-side-file.txt") : QStringLiteral("crash-side-file-%1.txt").arg(w + 1));
    BuildDeliveredDatabases(folder);

    std::mt19937_64 rng(o.seed);
    Ledger ledger;
    Figures figures;
    bool failed = false;
    for (int kill = 1; kill <= o.kills && !failed; ++kill) {
        // Every line of every receipt is read again now and then and after the last kill.
        const bool everyLine = kill % kEveryLineInterval == 0 || kill == o.kills;
        const QList<Problem> problems = OneKill(folder, writers, rng, everyLine, ledger, figures);
        if (!problems.isEmpty()) {
            // The ledger no longer matches the database: further kills would only repeat this.
            CountProblems(problems, figures);
            PrintProblems(kill, o.seed, problems);
            failed = true;
        }
    }
    PrintFigures(o, figures, clock.elapsed() / 1000.0);
    if (o.keep || failed) {
        dir.setAutoRemove(false);
        std::printf("  program folder kept: %s\n", qPrintable(folder));
    }
    std::fflush(stdout);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "child" && (argc == 5 || argc == 6))
        return crash::RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               std::strtoull(argv[4], nullptr, 10), argc == 6 ? std::atoi(argv[5]) : 0);
    if (role == "run") {
        if (const std::optional<RunOptions> options = ParseRunOptions(argc, argv)) {
            try {
                return Run(*options);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "crash_driver: %s\n", e.what());
                return 2;
            }
        }
    }
    Usage();
    return 2;
}
