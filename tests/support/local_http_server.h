/*
 * Serves canned answers to a client in the same process. A new connection goes from the listener's
 * descriptor to a socket, and what arrives there is gathered until the request head is complete;
 * then the path picks the answer, which is written before the connection closes. Nothing moves
 * unless the thread's event loop runs. The answer is looked up for each request, so a test can
 * change it between two requests.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers as the
// test says, or hangs, or drops the connection in the middle of the body. It
// lives on the test's thread; the client's local event loop serves it. With
// Transport::Tls it speaks https with the test certificate (test_tls.h),
// which the process then trusts.

#include <QByteArray>
#include <QHash>
#include "support/test_tls.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <QTimer>
#include <QUrl>

struct HttpAnswer {
    enum class Mode { Whole, Hang, DropMidBody };
    // Tests fill this struct by position, as in {404, "not found"}, so status and body have to
    // stay the first two fields.
    int status = 200;
    QByteArray body;
    // Each header brings its own line end, because the blank line closing the head is added
    // straight after.
    QByteArray extraHeaders; // "Location: /x\r\n"
    Mode mode = Mode::Whole;
};

class LocalHttpServer : public QObject {
public:
    enum class Transport { Plain, Tls };
    explicit LocalHttpServer(Transport transport = Transport::Plain) : tls_(transport == Transport::Tls)
    {
        const TestTls* tls = tls_ ? &TrustedTestTls() : nullptr;
        server_.accept = [this, tls](qintptr descriptor) {
            // A QSslSocket acts as a plain TCP socket until encryption is started, so one class
            // serves both transports.
            auto* socket = new QSslSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            if (tls) {
                socket->setLocalCertificate(tls->certificate);
                socket->setPrivateKey(tls->key);
                socket->startServerEncryption();
            }
        };
        // Port 0 lets the system pick a free port, which url() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
    }
    void answer(const QString& path, const HttpAnswer& a) { answers_.insert(path, a); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(server_.serverPort())
                        .arg(path));
    }
    // Counts requests for unknown paths and hanging ones too; a path never asked for gives 0.
    int requests(const QString& path) const { return counts_.value(path); }

private:
    void serve(QTcpSocket* socket)
    {
        // A request may come in several pieces, so they are kept per socket.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /clt.ini HTTP/1.1" gives "/clt.ini"; a line without a second word gives an empty
        // path.
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = QString::fromLatin1(first.value(1));
        // buffer refers into this hash, so it must not be used after this.
        buffers_.remove(socket);
        ++counts_[path];
        const HttpAnswer a = answers_.value(path, HttpAnswer{404, "not found", {}, HttpAnswer::Mode::Whole});
        if (a.mode == HttpAnswer::Mode::Hang)
            return;
        // Content-Length states the full size even when the body is cut: of 10 bytes only 5 are
        // sent, which lets the client notice the break.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: "
            + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n" + a.extraHeaders + "\r\n";
        if (a.mode == HttpAnswer::Mode::DropMidBody) {
            socket->write(head + a.body.left(a.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(head + a.body);
        socket->disconnectFromHost();
    }

    class Listener : public QTcpServer {
    public:
        std::function<void(qintptr)> accept;

    protected:
        void incomingConnection(qintptr descriptor) override { accept(descriptor); }
    };

    bool tls_;
    Listener server_;
    QHash<QString, HttpAnswer> answers_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QString, int> counts_;
};
