#include "Torvane/shell/SingleInstance.h"

#include "Torvane/shell/Pause.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::shell {

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 3000;
constexpr int pollsBeforeGivingUp = 150; // 30 seconds in steps of 200 ms
constexpr std::chrono::milliseconds pollInterval{200};

// Whether the peer of a connected local socket runs as this user.
bool sameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &size) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

} // namespace

QString SingleInstance::defaultPath() {
    // The runtime folder is the user's own (mode 0700); Qt makes a private one when the session
    // names none.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("torvane-instance"));
}

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path)) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
}

bool SingleInstance::othersRunning() const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    const bool connected = socket.waitForConnected(connectTimeoutMs);
    socket.abort();
    return connected;
}

bool SingleInstance::handOff(const QStringList& arguments) const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(writeTimeoutMs)) {
        return false;
    }
    // The running instance answers with one byte once it has taken the arguments.
    const bool taken = socket.waitForReadyRead(writeTimeoutMs) && socket.read(1) == "1";
    socket.disconnectFromServer();
    return taken;
}

bool SingleInstance::listen() {
    if (isListening()) {
        return true;
    }
    if (othersRunning()) {
        return false;
    }
    // A socket file with nobody behind it is what a crashed instance leaves.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray line = socket->readLine(maxMessageBytes);
            QJsonParseError error{};
            const auto document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray()) {
                socket->abort();
                return;
            }
            QStringList arguments;
            for (const auto& value : document.array()) {
                if (value.isString()) {
                    arguments << value.toString();
                }
            }
            socket->write("1");
            socket->flush();
            emit received(arguments);
        });
    }
}

QCoro::Task<void> SingleInstance::waitForPreviousInstance(runtime::TimerSource& timers) const {
    QPointer<const SingleInstance> self(this);
    for (int polls = 0; polls < pollsBeforeGivingUp; ++polls) {
        if (!self || !self->othersRunning()) {
            co_return;
        }
        co_await Pause{timers, pollInterval};
    }
}

} // namespace torvane::shell

#include "moc_SingleInstance.cpp"
