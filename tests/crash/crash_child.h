#pragma once
// The child of the crash test: works on the receipts of a program folder
// through the core save paths, without end, until it is killed.
#include <QString>

namespace crash {

// Never returns normally; returns 2 when the work itself fails (the parent
// counts a child that ends by itself as a failed run). lane 0: the only
// writer; lane 1, 2, ...: one of several writers at once, each working on
// the receipts it made.
int RunChild(const QString& programFolder, const QString& sideFile, quint64 seed, int lane = 0);

} // namespace crash
