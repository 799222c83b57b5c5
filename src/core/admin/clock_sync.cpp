/*
 * Asks a time server over UDP how far the system clock is off and shifts the clock by that much.
 * SyncClock calls QuerySntp, which sends one request and passes each datagram that arrives to
 * MeasureSntpReply until one is accepted or the time is up. The stamp t1 links request and reply:
 * it goes out as the transmit time and must come back as the originate time. Refusal reasons
 * travel up through the why pointers into the failed Outcome.
 */
#include "core/admin/clock_sync.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QUdpSocket>
#include <QtEndian>
#include <cmath>
#include <ctime>
#include <cerrno>

namespace {

// 1900-01-01 to 1970-01-01 is 25567 days of 86400 seconds.
constexpr qint64 kUnixToNtpSeconds = 2208988800LL;

NtpStamp ReadStamp(const QByteArray& packet, int offset)
{
    return qFromBigEndian<quint64>(reinterpret_cast<const uchar*>(packet.constData()) + offset);
}

double Seconds(NtpStamp stamp)
{
    return double(stamp >> 32) + double(stamp & 0xffffffffULL) / 4294967296.0;
}

NtpStamp Now() { return NtpStampFromUnixMs(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

NtpStamp NtpStampFromUnixMs(qint64 unixMs)
{
    const qint64 seconds = unixMs / 1000 + kUnixToNtpSeconds;
    // Scales milliseconds to units of 1/2^32 second: 500 becomes 2147483648, the top bit of the
    // fraction.
    const quint64 fraction = quint64(unixMs % 1000) * 4294967296ULL / 1000;
    return (quint64(seconds) << 32) | fraction;
}

qint64 UnixMsFromNtpStamp(NtpStamp stamp)
{
    const qint64 seconds = qint64(stamp >> 32) - kUnixToNtpSeconds;
    return seconds * 1000 + qint64((stamp & 0xffffffffULL) * 1000 / 4294967296ULL);
}

QByteArray SntpRequest(NtpStamp transmit)
{
    QByteArray packet(48, '\0');
    packet[0] = char((0 << 6) | (4 << 3) | 3); // no leap warning, version 4, client
    qToBigEndian<quint64>(transmit, reinterpret_cast<uchar*>(packet.data()) + 40);
    return packet;
}

std::optional<SntpMeasurement> MeasureSntpReply(const QByteArray& reply, NtpStamp t1, NtpStamp t4, QString* why)
{
    const auto refuse = [why](const char* reason) {
        if (why)
            *why = QString::fromUtf8(reason);
        return std::nullopt;
    };
    // Must come first, as the header bytes and stamps below are read up to byte 47 without further
    // checks.
    if (reply.size() < 48)
        return refuse("时间服务器的回答不完整");
    const int leap = (uchar(reply[0]) >> 6) & 3;
    const int mode = uchar(reply[0]) & 7;
    const int stratum = uchar(reply[1]);
    // Mode 5 (broadcast) passes here as well, but still has to echo t1 below.
    if (mode != 4 && mode != 5)
        return refuse("时间服务器的回答无效");
    if (leap == 3)
        return refuse("时间服务器的时钟未同步");
    if (stratum == 0 || stratum > 15)
        return refuse("时间服务器拒绝了请求");
    const NtpStamp originate = ReadStamp(reply, 24);
    const NtpStamp t2 = ReadStamp(reply, 32);
    const NtpStamp t3 = ReadStamp(reply, 40);
    if (t3 == 0)
        return refuse("时间服务器的回答没有时间");
    if (originate != t1)
        return refuse("时间服务器的回答不属于本次请求");
    const double a = Seconds(t1), b = Seconds(t2), c = Seconds(t3), d = Seconds(t4);
    SntpMeasurement m;
    // Assumes equal travel time both ways. With t1=100, t2=110.1, t3=110.2 and t4=100.3 the offset
    // is (10.1+9.9)/2 = 10 and the delay 0.3-0.1 = 0.2.
    m.offsetSeconds = ((b - a) + (c - d)) / 2;
    m.delaySeconds = (d - a) - (c - b);
    if (!std::isfinite(m.offsetSeconds) || m.delaySeconds < 0)
        return refuse("时间服务器的回答无效");
    return m;
}

std::optional<SntpMeasurement> QuerySntp(const QString& host, quint16 port, int timeoutMs, QString* why)
{
    QElapsedTimer clock;
    // Started before the name lookup, so that time counts against timeoutMs too.
    clock.start();
    QHostAddress address(host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty()) {
            if (why)
                *why = QStringLiteral("找不到时间服务器 ") + host;
            return std::nullopt;
        }
        address = info.addresses().first();
    }
    QUdpSocket socket;
    const NtpStamp t1 = Now();
    if (socket.writeDatagram(SntpRequest(t1), address, port) != 48) {
        if (why)
            *why = QStringLiteral("无法发送请求：") + socket.errorString();
        return std::nullopt;
    }
    // Stands only if nothing arrives; a refused reply overwrites it, and the wait goes on.
    QString reason = QStringLiteral("时间服务器没有回答");
    while (clock.elapsed() < timeoutMs) {
        // At least 1 ms, because the time may run out after the loop test and Qt takes -1 as a
        // wait without limit.
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
        while (socket.hasPendingDatagrams()) {
            QByteArray reply(int(std::min<qint64>(socket.pendingDatagramSize(), 1024)), '\0');
            socket.readDatagram(reply.data(), reply.size());
            if (auto m = MeasureSntpReply(reply, t1, Now(), &reason))
                return m;
        }
    }
    if (why)
        *why = reason;
    return std::nullopt;
}

Outcome SyncClock(const QString& host, quint16 port, int timeoutMs)
{
    QString why;
    const std::optional<SntpMeasurement> m = QuerySntp(host, port, timeoutMs, &why);
    if (!m)
        return Outcome::failed(QStringLiteral("刷新失败！") + why + QStringLiteral("。"));
    const QString offset = QString::number(m->offsetSeconds, 'f', 1);
    // Setting the clock needs CAP_SYS_TIME; without it the call is refused with EPERM.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The offset is relative, so it is added to a fresh reading; the time spent waiting for the
    // reply is not lost.
    const double target = double(now.tv_sec) + double(now.tv_nsec) / 1e9 + m->offsetSeconds;
    timespec set{};
    // Splits 1000.25 into 1000 s and 250000000 ns; tv_nsec has to stay within 0 to 999999999.
    set.tv_sec = time_t(std::floor(target));
    set.tv_nsec = long((target - std::floor(target)) * 1e9);
    if (clock_settime(CLOCK_REALTIME, &set) != 0) {
        if (errno == EPERM)
            return Outcome::failed(QStringLiteral("刷新失败！本机时间与时间服务器相差 ") + offset
                                   + QStringLiteral(" 秒，设置系统时间需要管理员权限。"));
        return Outcome::failed(QStringLiteral("刷新失败！本机时间与时间服务器相差 ") + offset
                               + QStringLiteral(" 秒，系统时间未能设置。"));
    }
    return Outcome::ok(QStringLiteral("刷新成功！"));
}
