#include "core/common/program_version.h"

// Both come from the build (the top-level CMakeLists.txt), which writes the
// same values into the package and its AppStream entry.
QString ReleaseVersionText() { return QStringLiteral(VELTRIM_RELEASE_VERSION); }

QString DeliveredWebSite() { return QStringLiteral(VELTRIM_HOMEPAGE); }
