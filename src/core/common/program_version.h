#pragma once
// The program's version as it appears in captions and in the names of its
// database files ("TP_datacfg8.1.db").

#include <QString>

inline constexpr double kProgramVersion = 8.1;

inline QString ProgramVersionText(double version = kProgramVersion)
{
    return QString::number(version, 'f', 1);
}
