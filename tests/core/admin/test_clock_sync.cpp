/*
 * Tests an SNTP client at three levels: the packing of 64-bit time stamps, the arithmetic and the
 * refusals on hand-built 48-byte replies, and whole queries over UDP against a server thread on
 * the loopback interface. Stamp and Reply build the packets, and TransmitOf reads a request's own
 * stamp so that a fake answer can echo it as its originate stamp. A FakeTimeServer takes a single
 * request, so a further query needs a new one.
 */
#include "core/admin/clock_sync.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QtEndian>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

NtpStamp Stamp(double seconds)
{
    // Whole seconds go in the upper 32 bits and the fraction, scaled by 2^32, in the lower: 1234.5
    // gives 1234 above and 0x80000000 below. The argument must not be negative.
    return (quint64(seconds) << 32) | quint64((seconds - std::floor(seconds)) * 4294967296.0);
}

QByteArray Reply(NtpStamp originate, NtpStamp received, NtpStamp transmit, int leap = 0, int stratum = 2, int mode = 4)
{
    QByteArray p(48, '\0');
    // Leap indicator in the top two bits, version 4 in the next three, mode in the low three. The
    // defaults give 0x24, and leap 3 gives 0xE4.
    p[0] = char((leap << 6) | (4 << 3) | mode);
    p[1] = char(stratum);
    auto put = [&](int at, NtpStamp v) { qToBigEndian<quint64>(v, reinterpret_cast<uchar*>(p.data()) + at); };
    put(24, originate);
    put(32, received);
    put(40, transmit);
    return p;
}

// A time server on 127.0.0.1 that answers one request with `answer` (or not at all).
class FakeTimeServer {
public:
    explicit FakeTimeServer(std::function<QByteArray(const QByteArray& request)> answer)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reads back. Binding
        // before the thread starts means that a request sent early waits in the socket's buffer.
        bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        // Without this limit the thread would wait forever for a request that never comes, and the
        // join in the destructor would hang.
        timeval wait{2, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        thread_ = std::thread([this, answer] {
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // With an empty `answer` the request is read and dropped while the socket stays open,
            // so the client meets silence and not a closed port.
            if (n <= 0 || !answer)
                return;
            const QByteArray reply = answer(QByteArray(buffer, int(n)));
            if (!reply.isEmpty())
                sendto(fd_, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), size);
        });
    }
    ~FakeTimeServer()
    {
        // Joined before the close, because the thread may still be using fd_.
        thread_.join();
        close(fd_);
    }
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

NtpStamp TransmitOf(const QByteArray& request)
{
    return qFromBigEndian<quint64>(reinterpret_cast<const uchar*>(request.constData()) + 40);
}

} // namespace

TEST(ClockSync, StampsRoundTripAndTheRequestIsAVersion4ClientPacket)
{
    const qint64 ms = QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(UnixMsFromNtpStamp(NtpStampFromUnixMs(ms)), ms);
    // The Unix epoch lies 2208988800 seconds after 1900, where NTP starts counting.
    EXPECT_EQ(NtpStampFromUnixMs(0) >> 32, 2208988800ULL);
    const QByteArray request = SntpRequest(Stamp(1234.5));
    ASSERT_EQ(request.size(), 48);
    // 0x23 is leap 0, version 4, mode 3 (client).
    EXPECT_EQ(uchar(request[0]), 0x23);
    EXPECT_EQ(TransmitOf(request), Stamp(1234.5));
}

TEST(ClockSync, OffsetAndDelayFromTheFourTimeStamps)
{
    // Sent at 1000.0, received by the server at 1010.2, answered at 1010.3, back at 1000.7.
    const auto m = MeasureSntpReply(Reply(Stamp(1000.0), Stamp(1010.2), Stamp(1010.3)), Stamp(1000.0), Stamp(1000.7));
    ASSERT_TRUE(m.has_value());
    // The server is ahead by 10.2 on the way out and 9.6 on the way back, and the mean is 9.9. The
    // delay is the 0.7 round trip less the 0.1 spent in the server.
    EXPECT_NEAR(m->offsetSeconds, 9.9, 1e-6);
    EXPECT_NEAR(m->delaySeconds, 0.6, 1e-6);
}

TEST(ClockSync, ImplausibleAnswersAreRefused)
{
    const NtpStamp t1 = Stamp(1000.0);
    const struct {
        const char* what;
        QByteArray reply;
    } cases[] = {
        {"short", QByteArray(20, '\x24')},
        {"not synchronised", Reply(t1, Stamp(1001), Stamp(1001), 3)},
        {"stratum 0", Reply(t1, Stamp(1001), Stamp(1001), 0, 0)},
        {"stratum 16", Reply(t1, Stamp(1001), Stamp(1001), 0, 16)},
        {"zero transmit", Reply(t1, Stamp(1001), 0)},
        {"not our request", Reply(Stamp(999.0), Stamp(1001), Stamp(1001))},
        {"a client packet", Reply(t1, Stamp(1001), Stamp(1001), 0, 2, 3)},
    };
    // Every row but the short one changes a single field of an ordinary reply, so a failure points
    // at one check. A refusal must also give its reason.
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(MeasureSntpReply(c.reply, t1, Stamp(1000.1), &why).has_value()) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST(ClockSync, AsksALocalServer)
{
    // The server's clock runs five seconds ahead.
    FakeTimeServer server([](const QByteArray& request) {
        // One stamp serves as both received and transmit time, so the server seems to take no time
        // and the whole round trip counts as delay.
        const NtpStamp now = NtpStampFromUnixMs(QDateTime::currentMSecsSinceEpoch() + 5000);
        return Reply(TransmitOf(request), now, now);
    });
    QString why;
    const auto m = QuerySntp("127.0.0.1", server.port(), 3000, &why);
    ASSERT_TRUE(m.has_value()) << why.toStdString();
    EXPECT_NEAR(m->offsetSeconds, 5.0, 0.5);
    EXPECT_GE(m->delaySeconds, 0.0);
}

TEST(ClockSync, GarbageOrNoAnswerFailsWithinTheTimeout)
{
    {
        FakeTimeServer server([](const QByteArray&) { return QByteArray("garbage"); });
        QString why;
        EXPECT_FALSE(QuerySntp("127.0.0.1", server.port(), 500, &why).has_value());
        EXPECT_EQ(why, "时间服务器的回答不完整");
    }
    {
        FakeTimeServer server(nullptr);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(SyncClock("127.0.0.1", server.port(), 300).message(), "刷新失败！时间服务器没有回答。");
        // Far above the 300 ms timeout to allow for a busy machine, yet low enough to catch a call
        // that blocks.
        EXPECT_LT(clock.elapsed(), 2000);
    }
    // The .invalid domain is reserved and never resolves, so this fails at the name lookup, before
    // any packet is sent.
    EXPECT_TRUE(SyncClock("no-such-host.invalid", 123, 300).message().startsWith("刷新失败！找不到时间服务器"));
}
