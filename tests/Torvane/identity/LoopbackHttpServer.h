#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it records each request and answers with the
// status and body the test sets.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <vector>

namespace torvane::identity::test {

// Runs the event loop until `done` holds, with a generous safety time-out.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray body;
    };

    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    // Waits (with an event loop and a generous safety time-out) until `count` requests arrived.
    bool waitForRequests(std::size_t count) {
        if (requests.size() >= count) {
            return true;
        }
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        wake_ = [&] {
            if (requests.size() >= count) {
                loop.quit();
            }
        };
        loop.exec();
        wake_ = nullptr;
        return requests.size() >= count;
    }

    // What the next requests are answered with, by path prefix.
    std::function<std::pair<int, QByteArray>(const Request&)> answer = [](const Request&) {
        return std::pair<int, QByteArray>{200, "{\"status\":1}"};
    };
    std::vector<Request> requests;

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        for (;;) {
            const auto headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            const QByteArray head = buffer.left(headerEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            if (buffer.size() < headerEnd + 4 + length) {
                return;
            }
            const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
            Request request{first.value(0), first.value(1), buffer.mid(headerEnd + 4, length)};
            buffer.remove(0, headerEnd + 4 + length);
            const auto [status, body] = answer(request);
            socket->write("HTTP/1.1 " + QByteArray::number(status) +
                          " X\r\nContent-Type: "
                          "application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            requests.push_back(std::move(request));
            if (wake_) {
                wake_();
            }
        }
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::function<void()> wake_;
};

} // namespace torvane::identity::test
