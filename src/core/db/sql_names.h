#pragma once
// Names written into statements unquoted.

#include <QStringView>

// A plain SQL identifier: a letter or "_", then letters, digits or "_".
bool IsSqlIdentifier(QStringView name);
