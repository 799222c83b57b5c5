#pragma once
// Readable QString values in test failure messages (Chinese text instead of raw bytes).

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Texts streamed into an assertion's message (EXPECT_...() << text).
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
