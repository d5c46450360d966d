#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it records each request and answers with the
// status and body the test sets.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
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
        // The request line and the header lines as they came.
        QByteArray head;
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

    using Answer = std::pair<int, QByteArray>;
    // How each request is answered; none holds the answer back until `release` is called.
    std::function<std::optional<Answer>(const Request&)> answer = [](const Request&) {
        return std::optional<Answer>(Answer{200, "{\"status\":1}"});
    };
    // Answers the oldest request held back.
    void release(int status, const QByteArray& body) {
        if (held_.empty()) {
            return;
        }
        QPointer<QTcpSocket> socket = held_.front();
        held_.erase(held_.begin());
        if (socket) {
            reply(socket, status, body, {});
        }
    }
    std::size_t heldBack() const { return held_.size(); }
    std::vector<Request> requests;

    // A redirect target for the next 302 answers.
    QByteArray location;

private:
    static void reply(QTcpSocket* socket, int status, const QByteArray& body,
                      const QByteArray& location) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                          " X\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n";
        if (status == 302) {
            head += "Location: " + location + "\r\n";
        }
        socket->write(head + "\r\n" + body);
    }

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
            Request request{first.value(0), first.value(1), buffer.mid(headerEnd + 4, length),
                            head};
            buffer.remove(0, headerEnd + 4 + length);
            const auto answered = answer(request);
            requests.push_back(std::move(request));
            if (answered) {
                reply(socket, answered->first, answered->second, location);
            } else {
                held_.push_back(socket);
            }
            if (wake_) {
                wake_();
            }
        }
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::function<void()> wake_;
    std::vector<QPointer<QTcpSocket>> held_;
};

} // namespace torvane::identity::test
