#pragma once
// One running app per user. The instance that runs listens on a private local socket; a second
// start hands its arguments (the app's links) over that socket and exits. Only processes of the
// same user take part: the socket lives in the user's private runtime folder, and the
// credentials of each peer, the server a start hands over to included, are checked besides.
// Without a private runtime folder there is no socket: the app neither listens nor hands over.
//
// GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>
#include <sys/types.h>

namespace torvane::shell {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // A hand-over larger than this is refused.
    static constexpr qint64 maxMessageBytes = qint64(64) * 1024;

    // The socket of the running instance in the user's runtime folder; empty when that folder
    // is not private.
    static QString defaultPath();
    // The socket's path in `folder`; empty unless the folder is a real folder (no link) given
    // by its absolute path, owned by this user and open to no one else.
    static QString pathIn(const QString& folder);

    // An empty path: no socket at all.
    explicit SingleInstance(QString path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user whose instances take part (this process's user unless told otherwise).
    void setUser(uid_t user) { user_ = user; }

    // Whether an instance of the user answers on the socket.
    bool othersRunning() const;
    // Gives `arguments` to the running instance; true when it took them.
    bool handOff(const QStringList& arguments) const;
    // Starts listening, replacing a socket left behind by an instance that is gone; false (with
    // the reason in errorString()) without a socket path, when another instance answers or when
    // the socket cannot be made.
    bool listen();
    QString errorString() const { return error_; }
    bool isListening() const { return server_ && server_->isListening(); }
    // Returns when no other instance answers, looking every 200 ms, or after 30 seconds; throws
    // identity::TaskCancelled when the waits on `timers` end first (the app going).
    QCoro::Task<void> waitForPreviousInstance(std::shared_ptr<runtime::TimerSource> timers) const;

    const QString& path() const { return path_; }

signals:
    // The arguments that a later start handed over.
    void received(const QStringList& arguments);

private:
    void accept();

    QString path_;
    uid_t user_;
    QString error_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace torvane::shell
