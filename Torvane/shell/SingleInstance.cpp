#include "Torvane/shell/SingleInstance.h"

#include "Torvane/runtime/TimerWait.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::shell {

Q_DECLARE_LOGGING_CATEGORY(shellLog)

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 3000;
constexpr int pollsBeforeGivingUp = 150; // 30 seconds in steps of 200 ms
constexpr std::chrono::milliseconds pollInterval{200};

// Whether the peer of a connected local socket runs as `user`: for a connection that a start
// made, the server's process when it began to listen.
bool runsAs(const QLocalSocket& socket, uid_t user) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &size) != 0) {
        return false;
    }
    return credentials.uid == user;
}

// Connects to the instance socket; true only when a server of `user` answers.
bool connectToInstance(QLocalSocket& socket, const QString& path, uid_t user) {
    if (path.isEmpty()) {
        return false;
    }
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    if (!runsAs(socket, user)) {
        qCWarning(shellLog).noquote()
            << "[shell] the instance socket" << path << "is served by another user; ignored";
        socket.abort();
        return false;
    }
    return true;
}

} // namespace

QString SingleInstance::defaultPath() {
    // The runtime folder is the user's own (mode 0700); Qt makes a private one when the session
    // names none, and gives none when it cannot.
    return pathIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

QString SingleInstance::pathIn(const QString& folder) {
    // A relative or shared folder would let another user take the socket's name first.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        return {};
    }
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return {};
    }
    return QDir(folder).filePath(QStringLiteral("torvane-instance"));
}

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , user_(geteuid()) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
}

bool SingleInstance::othersRunning() const {
    QLocalSocket socket;
    const bool connected = connectToInstance(socket, path_, user_);
    socket.abort();
    return connected;
}

bool SingleInstance::handOff(const QStringList& arguments) const {
    // The links may carry shared chats' keys: they go to an instance of this user only.
    QLocalSocket socket;
    if (!connectToInstance(socket, path_, user_)) {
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
    if (path_.isEmpty()) {
        error_ = QStringLiteral("there is no private runtime folder for the instance socket");
        return false;
    }
    if (othersRunning()) {
        error_ = QStringLiteral("another instance answers on %1").arg(path_);
        return false;
    }
    // A socket file with nobody behind it is what a crashed instance leaves.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        error_ = QStringLiteral("the instance socket %1 could not be made: %2")
                     .arg(path_, server_->errorString());
        server_.reset();
        return false;
    }
    error_.clear();
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!runsAs(*socket, user_)) {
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

QCoro::Task<void>
SingleInstance::waitForPreviousInstance(std::shared_ptr<runtime::TimerSource> timers) const {
    QPointer<const SingleInstance> self(this);
    for (int polls = 0; polls < pollsBeforeGivingUp; ++polls) {
        if (!self || !self->othersRunning()) {
            co_return;
        }
        runtime::TimerWait wait{timers, pollInterval};
        co_await wait;
    }
}

} // namespace torvane::shell

#include "moc_SingleInstance.cpp"
