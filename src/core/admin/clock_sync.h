#pragma once
// "刷新电脑时间": asks a time server by SNTP (RFC 4330) over UDP, works out
// how far the computer's clock is off, and sets the clock when the process
// may (CAP_SYS_TIME, or root); otherwise it says how far off the clock is and
// why it was not set. An answer that is not plausible never moves the clock.

#include "core/common/outcome.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// An NTP time stamp: seconds since 1900 in the high 32 bits, fraction in the low.
using NtpStamp = quint64;
NtpStamp NtpStampFromUnixMs(qint64 unixMs);
qint64 UnixMsFromNtpStamp(NtpStamp stamp);

// The 48-byte client request (version 4, mode 3) carrying transmit as its transmit time.
QByteArray SntpRequest(NtpStamp transmit);

struct SntpMeasurement {
    double offsetSeconds = 0; // add to the local clock to get the server's
    double delaySeconds = 0;  // round trip
};

// Checks a server reply and measures it: t1 our transmit time (the reply
// must echo it as its originate time), t4 the moment it arrived. Refused
// (with the reason in *why): a short or non-server packet, leap indicator 3
// (clock not synchronised), stratum 0 or above 15, a zero transmit time, an
// originate time that is not ours.
std::optional<SntpMeasurement> MeasureSntpReply(const QByteArray& reply, NtpStamp t1, NtpStamp t4,
                                                QString* why = nullptr);

// Asks host:port and waits at most timeoutMs for a plausible answer.
std::optional<SntpMeasurement> QuerySntp(const QString& host, quint16 port, int timeoutMs, QString* why = nullptr);

// The whole command: ask, then set the clock when allowed. Ok with "刷新成功！",
// or failed with "刷新失败！" and what went wrong.
Outcome SyncClock(const QString& host, quint16 port = 123, int timeoutMs = 10000);
