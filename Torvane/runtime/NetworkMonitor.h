#pragma once
// Watches the network path and keeps the latest status for the runtime host.

#include "MainThreadHandoff.h"
#include "SerialQueue.h"
#include "Torvane/contracts/JsonCoding.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

class QTimer;

namespace torvane::runtime {

// Whether the network path is usable, and the interface it goes through.
struct NetworkStatus {
    bool online = false;
    std::string network; // empty when offline or when no interface is listed

    friend bool operator==(const NetworkStatus&, const NetworkStatus&) = default;
};

// What the system reports about the path.
struct NetworkPath {
    bool satisfied = false;
    std::vector<std::string> availableInterfaces; // in the order the system lists them
};

// The system's path monitor: reports the current path once, then again on every change.
class NetworkPathMonitor {
public:
    using Handler = std::function<void(NetworkPath)>;
    virtual ~NetworkPathMonitor() = default;
    // Starts calling `handler` on `queue`. Called once, on the GUI thread.
    virtual void start(SerialQueue& queue, Handler handler) = 0;
};

// The system's view of the network: NetworkManager's state over the system bus (where it runs)
// and QNetworkInterface for the interfaces; without NetworkManager, the interfaces and the
// kernel's default routes. Interface moves that reachability does not signal are caught by a
// periodic look.
class SystemNetworkPathMonitor final : public QObject, public NetworkPathMonitor {
    Q_OBJECT
public:
    SystemNetworkPathMonitor();
    ~SystemNetworkPathMonitor() override;
    void start(SerialQueue& queue, Handler handler) override;

    // The path as the system shows it now (blocking; any thread).
    static NetworkPath readPath(std::optional<bool> reachable);
    // Whether the routing tables (the text of /proc/net/route and /proc/net/ipv6_route) hold a
    // default route that is up; none when neither could be read.
    static std::optional<bool> defaultRouteIn(const QByteArray& ipv4, const QByteArray& ipv6);
    // Whether NetworkManager's overall state (NMState) says the internet is reachable; none in
    // the states between two others.
    static std::optional<bool> reachabilityOf(unsigned networkManagerState);

private slots:
    void networkManagerStateChanged(uint state);

private:
    void check();

    void listenForRouteChanges();
    void routeChanged();

    SerialQueue* queue_ = nullptr;
    Handler handler_;
    QTimer* poll_ = nullptr;
    int routes_ = -1; // the kernel's link, address and route notices (rtnetlink)
    QSocketNotifier* routeNotices_ = nullptr;
};

// A path monitor that reports what it is told (tests, demos).
class ScriptedNetworkPathMonitor final : public NetworkPathMonitor {
public:
    void start(SerialQueue& queue, Handler handler) override;
    // Reports a path as the system would, on the monitor's queue.
    void report(NetworkPath path);

private:
    SerialQueue* queue_ = nullptr;
    Handler handler_;
};

class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    explicit NetworkMonitor(QObject* parent = nullptr); // the system's monitor
    explicit NetworkMonitor(std::unique_ptr<NetworkPathMonitor> monitor, QObject* parent = nullptr);
    ~NetworkMonitor() override;

    // Called on the GUI thread after `current` has changed; set before start().
    std::function<void()> onChange;

    // Begins monitoring; called once.
    void start();
    // The last status taken; absent until the first report.
    const std::optional<NetworkStatus>& current() const { return current_; }

    // The status a path gives.
    static NetworkStatus status(const NetworkPath& path);

private:
    void update(NetworkStatus status);

    std::shared_ptr<MainThreadHandoff> handoff_;
    SerialQueue queue_;
    std::unique_ptr<NetworkPathMonitor> monitor_;
    std::optional<NetworkStatus> current_;
};

} // namespace torvane::runtime

namespace torvane::contracts {

template <>
struct Codec<runtime::NetworkStatus> {
    static void write(const runtime::NetworkStatus& v, boost::json::value& out);
    static runtime::NetworkStatus read(const boost::json::value& in, CodingPath& path);
};

} // namespace torvane::contracts
