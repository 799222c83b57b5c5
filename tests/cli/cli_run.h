#pragma once
// veltrim-cli as a script runs it: the built binary on a data folder, its
// exit status and what it prints; started and waited for, or started alone.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

struct CliRun {
    int status = -1;
    QString out;
    QString err;
    QByteArray outBytes; // standard output as written (a PDF for --pdf -)
};

// How a script starts a command besides its arguments.
struct CliStart {
    QString workingFolder;          // empty: this process's
    QStringList removedVariables;   // beyond DISPLAY and QT_QPA_PLATFORM (cron has no XDG_RUNTIME_DIR)
};

// A veltrim-cli process on dataFolder, started without a display.
inline std::unique_ptr<QProcess> StartCli(QStringList args, const QString& dataFolder, const CliStart& start = {})
{
    args.prepend(dataFolder);
    args.prepend(QStringLiteral("--data-dir"));
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString& name : start.removedVariables)
        env.remove(name);
    process->setProcessEnvironment(env);
    if (!start.workingFolder.isEmpty())
        process->setWorkingDirectory(start.workingFolder);
    process->start(QStringLiteral(VELTRIM_CLI_PATH), args);
    return process;
}

// Waits for a started command and collects what it said.
inline CliRun FinishCli(QProcess& process, int timeoutMs = 180000)
{
    if (!process.waitForFinished(timeoutMs))
        return {};
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
            QString::fromUtf8(process.readAllStandardError()), out};
}

inline CliRun RunCli(const QStringList& args, const QString& dataFolder, const CliStart& start = {})
{
    const std::unique_ptr<QProcess> process = StartCli(args, dataFolder, start);
    return FinishCli(*process, 120000);
}

// Copies the delivered print styles into a data folder (the tests' folders
// hold the databases only).
inline void CopyDeliveredPrintStyles(const QString& dataFolder)
{
    const QString print = dataFolder + QStringLiteral("/Print");
    QDir().mkpath(print);
    QDirIterator it(QStringLiteral(VELTRIM_PROGRAM_DIR "/Print"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), print + QLatin1Char('/') + it.fileName());
    }
}
