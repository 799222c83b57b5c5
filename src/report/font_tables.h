#pragma once
// Reading the big-endian numbers of font tables (QRawFont::fontTable); reads
// past the end give 0.

#include <QByteArray>

namespace report {

inline quint16 TableU16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

inline qint16 TableS16(const QByteArray& b, qsizetype at) { return qint16(TableU16(b, at)); }

inline quint32 TableU32(const QByteArray& b, qsizetype at)
{
    return (quint32(TableU16(b, at)) << 16) | TableU16(b, at + 2);
}

} // namespace report
