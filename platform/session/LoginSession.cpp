#include "platform/session/LoginSession.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <qcoro/qcorodbuspendingcall.h>
#include <unistd.h>

namespace torvane::platform::session {

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// A session query never holds up its caller long.
constexpr int callTimeoutMs = 2000;

QCoro::Task<QDBusMessage> ask(QDBusMessage call) {
    auto bus = QDBusConnection::systemBus();
    QDBusPendingCall pending = bus.asyncCall(call, callTimeoutMs);
    // Named: GCC 12 mishandles temporaries inside co_await expressions.
    auto finished = qCoro(pending).waitForFinished();
    co_return co_await finished;
}

} // namespace

QCoro::Task<std::optional<LoginSessionState>> SimulatedLoginSession::current() {
    co_return state_;
}

LogindSession::LogindSession(QObject* parent)
    : LoginSession(parent) {
    auto bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.connect(logind, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
    }
}

void LogindSession::prepareForSleep(bool start) {
    if (start) {
        emit willSleep();
    } else {
        emit didWake();
    }
}

QCoro::Task<std::optional<QString>> LogindSession::sessionPath() {
    if (path_) {
        co_return path_;
    }
    // The session the desktop was started in, else the one this process belongs to.
    const auto id = qEnvironmentVariable("XDG_SESSION_ID");
    auto call = id.isEmpty() ? QDBusMessage::createMethodCall(logind, managerPath, managerInterface,
                                                              QStringLiteral("GetSessionByPID"))
                             : QDBusMessage::createMethodCall(logind, managerPath, managerInterface,
                                                              QStringLiteral("GetSession"));
    if (id.isEmpty()) {
        call << quint32(::getpid());
    } else {
        call << id;
    }
    auto asked = ask(call);
    const auto reply = co_await asked;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return std::nullopt;
    }
    const auto path = reply.arguments().at(0).value<QDBusObjectPath>().path();
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    path_ = path;
    co_return path_;
}

QCoro::Task<std::optional<LoginSessionState>> LogindSession::current() {
    if (!QDBusConnection::systemBus().isConnected()) {
        co_return std::nullopt;
    }
    auto found = sessionPath();
    const auto path = co_await found;
    if (!path) {
        co_return std::nullopt;
    }
    auto call = QDBusMessage::createMethodCall(
        logind, *path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << sessionInterface;
    auto asked = ask(call);
    const auto reply = co_await asked;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        path_.reset(); // the session may have ended: look it up again next time
        co_return std::nullopt;
    }
    QVariantMap properties;
    reply.arguments().at(0).value<QDBusArgument>() >> properties;
    LoginSessionState state;
    auto flag = [&](const char* name) -> std::optional<bool> {
        auto v = properties.value(QString::fromLatin1(name));
        if (v.typeId() != QMetaType::Bool) {
            return std::nullopt;
        }
        return v.toBool();
    };
    state.screenLocked = flag("LockedHint");
    state.onConsole = flag("Active");
    co_return state;
}

std::unique_ptr<LoginSession> makeLoginSession(QObject* parent) {
    if (qEnvironmentVariable("TORVANE_DESKTOP") == QLatin1String("simulated")) {
        return std::make_unique<SimulatedLoginSession>(parent);
    }
    return std::make_unique<LogindSession>(parent);
}

} // namespace torvane::platform::session

#include "moc_LoginSession.cpp"
