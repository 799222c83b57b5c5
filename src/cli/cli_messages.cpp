/*
 * Shapes what the command-line tool writes to standard output and standard error. WriteCliError
 * passes a message through TranslateSystemReasons, which swaps known English phrases for Chinese
 * ones, and then prints it line by line with a prefix. Discard takes over Qt's message channel
 * once SilenceQtMessages has installed it, and it shares that prefix. CopyFileToStandardOutput
 * sends a finished file out as raw bytes.
 */
#include "cli/cli_messages.h"

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <utility>

namespace {

const QString kPrefix = QStringLiteral("veltrim-cli: ");

// The reasons the database engine and the file system give in English.
const std::pair<const char*, const char*> kReasons[] = {
    {"unable to open database file", "无法打开数据库文件（文件夹不存在、没有权限或磁盘不可用）"},
    {"file is not a database", "文件不是本软件的数据库，或数据库密码不对"},
    {"file is encrypted or is not a database", "文件不是本软件的数据库，或数据库密码不对"},
    {"database disk image is malformed", "数据库文件已损坏"},
    {"database is locked", "数据库正被另一个程序使用"},
    {"database or disk is full", "磁盘已满"},
    {"disk I/O error", "磁盘读写错误"},
    {"attempt to write a readonly database", "数据库文件只读，不能写入"},
    {"No space left on device", "磁盘已满"},
    {"Permission denied", "没有权限"},
    {"No such file or directory", "文件或文件夹不存在"},
    {"Read-only file system", "文件系统只读"},
    {"Is a directory", "这是一个文件夹，不是文件"},
};

void Discard(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Qt ends the process after a fatal message, so this is the last chance to print the reason.
    if (type != QtFatalMsg)
        return;
    std::fputs((kPrefix + QStringLiteral("内部错误：") + message + QLatin1Char('\n')).toLocal8Bit().constData(),
               stderr);
}

} // namespace

QString TranslateSystemReasons(const QString& message)
{
    QString text = message;
    for (const auto& [english, chinese] : kReasons)
        text.replace(QString::fromUtf8(english), QString::fromUtf8(chinese), Qt::CaseInsensitive);
    return text;
}

void WriteCliError(QTextStream& err, const QString& message)
{
    const QStringList lines = TranslateSystemReasons(message).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Blank lines were skipped above. A line that already starts with "veltrim-cli:" keeps its
        // own prefix.
        err << (line.startsWith(kPrefix.trimmed()) ? line : kPrefix + line) << Qt::endl;
    }
}

void SilenceQtMessages()
{
    qInstallMessageHandler(Discard);
}

bool IsStandardOutput(const QString& file)
{
    return file == QLatin1String("-");
}

QString CopyFileToStandardOutput(const QString& path, QTextStream& out)
{
    // Text still buffered in out would otherwise land after the file's bytes.
    out.flush();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly))
        return standardOutput.errorString();
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        if (standardOutput.write(block) != block.size())
            return standardOutput.errorString();
    }
    // Buffered bytes may fail only now, for example on a full disk.
    if (!standardOutput.flush())
        return standardOutput.errorString();
    return {};
}
