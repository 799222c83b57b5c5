#pragma once
// How veltrim-cli speaks to a script: every error line starts with
// "veltrim-cli:" and is Chinese; the database's and the system's English
// reasons are translated, unknown ones stay quoted after the Chinese text.
// Qt's own messages (platform plugin chatter) never reach the terminal.

#include <QString>
#include <QTextStream>

// The message with the English reasons of the database engine and the
// system translated where they are known.
QString TranslateSystemReasons(const QString& message);

// Writes message to err, each line prefixed with "veltrim-cli: " (once).
void WriteCliError(QTextStream& err, const QString& message);

// Keeps Qt's debug, info and warning messages (XDG_RUNTIME_DIR, fonts, the
// platform plugin) off standard error; a fatal one is reported as our error.
void SilenceQtMessages();

// The file name that stands for standard output.
bool IsStandardOutput(const QString& file);

// Writes a file's bytes to standard output (after flushing out). Empty text
// when done, else the reason.
QString CopyFileToStandardOutput(const QString& path, QTextStream& out);
