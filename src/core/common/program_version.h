#pragma once
// The program's version: the short form "8.1" names its database files
// ("TP_datacfg8.1.db"), its backups and captions; the release "8.1.0" is what
// the package, --version, the about box and the AppStream entry show.

#include <QString>

inline constexpr double kProgramVersion = 8.1;

inline QString ProgramVersionText(double version = kProgramVersion)
{
    return QString::number(version, 'f', 1);
}

// The release as the build names it (the project version, "8.1.0").
QString ReleaseVersionText();

// The maker's web site as delivered (the 官方网站 setting's default and the
// package's home page).
QString DeliveredWebSite();
