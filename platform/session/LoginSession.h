#pragma once
// The user's login session: whether its screen is locked, whether it is the session in front
// on its seat, and the system going to sleep and waking. On Linux this is systemd-logind over
// the system bus: the session's LockedHint and Active properties, and the manager's
// PrepareForSleep signal.

#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::platform::session {

struct LoginSessionState {
    std::optional<bool> screenLocked;
    // The session is the one in front on its seat (false after a switch to another user).
    std::optional<bool> onConsole;

    friend bool operator==(const LoginSessionState&, const LoginSessionState&) = default;
};

class LoginSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The session's state, read afresh; none when there is no session to ask.
    virtual QCoro::Task<std::optional<LoginSessionState>> current() = 0;

signals:
    // The system is about to sleep.
    void willSleep();
    // The system woke.
    void didWake();
};

// A session set by a test.
class SimulatedLoginSession final : public LoginSession {
    Q_OBJECT
public:
    using LoginSession::LoginSession;

    void setState(std::optional<LoginSessionState> state) { state_ = state; }
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }

    QCoro::Task<std::optional<LoginSessionState>> current() override;

private:
    std::optional<LoginSessionState> state_;
};

// The session of this process as systemd-logind keeps it.
class LogindSession final : public LoginSession {
    Q_OBJECT
public:
    explicit LogindSession(QObject* parent = nullptr);

    QCoro::Task<std::optional<LoginSessionState>> current() override;

private slots:
    void prepareForSleep(bool start);

private:
    QCoro::Task<std::optional<QString>> sessionPath();

    std::optional<QString> path_;
};

// The login session for this process: the simulated one when TORVANE_DESKTOP is "simulated",
// else logind's.
std::unique_ptr<LoginSession> makeLoginSession(QObject* parent = nullptr);

} // namespace torvane::platform::session
