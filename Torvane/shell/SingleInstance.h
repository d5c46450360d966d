#pragma once
// One running app per user. The instance that runs listens on a private local socket; a second
// start hands its arguments (the app's links) over that socket and exits. Only processes of the
// same user are heard: the socket lives in the user's private runtime folder, and each peer's
// credentials are checked besides.
//
// GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace torvane::shell {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // A hand-over larger than this is refused.
    static constexpr qint64 maxMessageBytes = qint64(64) * 1024;

    // The socket of the running instance in the user's runtime folder.
    static QString defaultPath();

    explicit SingleInstance(QString path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Whether an instance answers on the socket.
    bool othersRunning() const;
    // Gives `arguments` to the running instance; true when it took them.
    bool handOff(const QStringList& arguments) const;
    // Starts listening, replacing a socket left behind by an instance that is gone; false when
    // another instance answers or the socket cannot be made.
    bool listen();
    bool isListening() const { return server_ && server_->isListening(); }
    // Returns when no other instance answers, looking every 200 ms, or after 30 seconds.
    QCoro::Task<void> waitForPreviousInstance(runtime::TimerSource& timers) const;

    const QString& path() const { return path_; }

signals:
    // The arguments that a later start handed over.
    void received(const QStringList& arguments);

private:
    void accept();

    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace torvane::shell
