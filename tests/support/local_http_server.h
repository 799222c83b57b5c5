/*
 * Plays back prepared HTTP answers and counts the requests for each path. A new connection is
 * wired to serve(), which collects bytes until the request head is complete, looks the path up in
 * answers_ and replies. Register answers with answer() before the client asks. Everything runs on
 * one thread, so the tables need no lock, but nothing is served while no event loop runs.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers as the
// test says, or hangs, or drops the connection in the middle of the body. It
// lives on the test's thread; the client's local event loop serves it.

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

struct HttpAnswer {
    enum class Mode { Whole, Hang, DropMidBody };
    int status = 200;
    QByteArray body;
    // Copied as is in front of the blank line, so each header must end with \r\n or the head would
    // not be closed.
    QByteArray extraHeaders; // "Location: /x\r\n"
    Mode mode = Mode::Whole;
};

class LocalHttpServer : public QObject {
public:
    LocalHttpServer()
    {
        // Port 0 lets the system choose a free port; url() reads it back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    void answer(const QString& path, const HttpAnswer& a) { answers_.insert(path, a); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    int requests(const QString& path) const { return counts_.value(path); }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /x HTTP/1.1" gives "/x" as value(1); a line without a space gives an empty path.
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = QString::fromLatin1(first.value(1));
        // Ends the life of the reference buffer; first and path are copies.
        buffers_.remove(socket);
        ++counts_[path];
        const HttpAnswer a = answers_.value(path, HttpAnswer{404, "not found", {}, HttpAnswer::Mode::Whole});
        if (a.mode == HttpAnswer::Mode::Hang)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: "
            + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n" + a.extraHeaders + "\r\n";
        if (a.mode == HttpAnswer::Mode::DropMidBody) {
            // Content-Length announces the whole body: of 10 bytes, 5 arrive before the close.
            socket->write(head + a.body.left(a.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(head + a.body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QString, HttpAnswer> answers_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QString, int> counts_;
};
