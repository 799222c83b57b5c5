#pragma once
// The program's command line: --data-dir, --database, --help and --version. Help and
// version are answered on standard output before any window, so they work
// without a display.

#include <QString>
#include <QStringList>
#include <optional>

// The folder given with --data-dir (or --data-dir=FOLDER), else the one of
// VELTRIM_DATA_DIR; empty when neither names one.
QString ExplicitDataFolder(const QStringList& arguments);

// The server address given with --database (or --database=URL); empty
// without the option (then VELTRIM_DATABASE or database.conf may name one).
QString ExplicitServerOption(const QStringList& arguments);

// With --help or --version among the arguments: prints the answer and gives
// the exit status; otherwise nothing.
std::optional<int> AnswerInformationOptions(int argc, char** argv);
