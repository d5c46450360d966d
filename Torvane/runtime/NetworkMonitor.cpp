#include "NetworkMonitor.h"

#include "Torvane/contracts/RecordCoding.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTimer>
#include <boost/describe/class.hpp>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::runtime {

namespace {

// Only where the kernel's route notices cannot be had: then the interfaces are read this often.
constexpr int pollIntervalMs = 5000;

constexpr const char* networkManager = "org.freedesktop.NetworkManager";
constexpr const char* networkManagerPath = "/org/freedesktop/NetworkManager";

// NetworkManager's overall state, asked over the system bus; none where it does not run.
std::optional<bool> networkManagerReachability() {
    const auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(networkManager), QString::fromLatin1(networkManagerPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(networkManager) << QStringLiteral("State");
    // A service that does not answer soon leaves the interfaces to tell.
    const auto reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const uint state = qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toUInt(&ok);
    return ok ? SystemNetworkPathMonitor::reachabilityOf(state) : std::nullopt;
}

// A routing table's text as the kernel shows it under /proc/net; empty when it can't be read.
QByteArray routingTable(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::optional<bool> SystemNetworkPathMonitor::defaultRouteIn(const QByteArray& ipv4,
                                                             const QByteArray& ipv6) {
    if (ipv4.isEmpty() && ipv6.isEmpty()) {
        return std::nullopt;
    }
    // A route that is up, is no "reject" route and leaves by a device other than the loopback.
    const auto usable = [](const QByteArray& device, const QByteArray& flags) {
        constexpr unsigned up = 0x1;
        constexpr unsigned reject = 0x200;
        const unsigned bits = flags.toUInt(nullptr, 16);
        return device != "lo" && (bits & up) && !(bits & reject);
    };
    // IPv4: a header, then Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    const auto v4 = ipv4.split('\n');
    for (qsizetype i = 1; i < v4.size(); ++i) {
        const auto f = v4[i].simplified().split(' ');
        if (f.size() >= 8 && f[1] == "00000000" && f[7] == "00000000" && usable(f[0], f[3])) {
            return true;
        }
    }
    // IPv6: Destination PrefixLength Source SourcePrefix NextHop Metric RefCnt Use Flags Iface.
    for (const auto& line : ipv6.split('\n')) {
        const auto f = line.simplified().split(' ');
        if (f.size() >= 10 && f[0] == QByteArray(32, '0') && f[1] == "00" && usable(f[9], f[8])) {
            return true;
        }
    }
    return false;
}

std::optional<bool> SystemNetworkPathMonitor::reachabilityOf(unsigned networkManagerState) {
    switch (networkManagerState) {
    case 70: // connected, with the internet
        return true;
    case 10: // asleep
    case 20: // disconnected
    case 50: // connected to the local network only
    case 60: // connected to a site only
        return false;
    default: // unknown, or connecting or disconnecting: the interfaces tell
        return std::nullopt;
    }
}

SystemNetworkPathMonitor::SystemNetworkPathMonitor() = default;

SystemNetworkPathMonitor::~SystemNetworkPathMonitor() {
    delete routeNotices_;
    if (routes_ >= 0) {
        ::close(routes_);
    }
}

NetworkPath SystemNetworkPathMonitor::readPath(std::optional<bool> reachable) {
    NetworkPath path;
    bool hasAddress = false;
    for (const auto& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) ||
            !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning)) {
            continue;
        }
        path.availableInterfaces.push_back(iface.name().toStdString());
        for (const auto& entry : iface.addressEntries()) {
            const auto ip = entry.ip();
            if (!ip.isNull() && !ip.isLinkLocal()) {
                hasAddress = true;
            }
        }
    }
    // Without a reachability report, a running interface with a routable address and a default
    // route count (when the routing tables can't be read, the address alone).
    if (!reachable) {
        reachable = hasAddress && defaultRouteIn(routingTable("/proc/net/route"),
                                                 routingTable("/proc/net/ipv6_route"))
                                      .value_or(true);
    }
    path.satisfied = *reachable;
    return path;
}

void SystemNetworkPathMonitor::start(SerialQueue& queue, Handler handler) {
    queue_ = &queue;
    handler_ = std::move(handler);
    // NetworkManager's state, over D-Bus as the app's other desktop services, and each change of
    // it at once. Not through QNetworkInformation: it loads each of Qt's backends to learn its
    // name, and GLib's brings GIO (2 MB resident) into the process.
    QDBusConnection::systemBus().connect(
        QString::fromLatin1(networkManager), QString::fromLatin1(networkManagerPath),
        QString::fromLatin1(networkManager), QStringLiteral("StateChanged"), this,
        SLOT(networkManagerStateChanged(uint)));
    // Links, addresses and routes as the kernel changes them, so nothing wakes while the network
    // stays as it is; a poll only where that socket cannot be had.
    listenForRouteChanges();
    if (routes_ < 0) {
        poll_ = new QTimer(this);
        connect(poll_, &QTimer::timeout, this, [this] { check(); });
        poll_->start(pollIntervalMs);
    }
    check();
}

void SystemNetworkPathMonitor::listenForRouteChanges() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        return;
    }
    routes_ = fd;
    routeNotices_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(routeNotices_, &QSocketNotifier::activated, this, [this] { routeChanged(); });
}

void SystemNetworkPathMonitor::routeChanged() {
    // A change comes as a burst of notices: read them all, then look at the path once. Only the
    // kernel may send on this socket; its contents are not needed, the path is read afresh.
    char buffer[8192];
    bool any = false;
    bool overrun = false;
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromSize = sizeof from;
        const auto got = ::recvfrom(routes_, buffer, sizeof buffer, 0,
                                    reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) {
            // Drained (EAGAIN), or notices were lost (ENOBUFS): then the path is read anyway.
            overrun = errno == ENOBUFS;
            break;
        }
        if (got == 0) {
            break;
        }
        any = any || from.nl_pid == 0;
    }
    if (any || overrun) {
        check();
    }
}

void SystemNetworkPathMonitor::networkManagerStateChanged(uint) {
    check();
}

void SystemNetworkPathMonitor::check() {
    // Off the GUI thread: the system bus may be slow to answer.
    queue_->submit([handler = handler_] { handler(readPath(networkManagerReachability())); });
}

void ScriptedNetworkPathMonitor::start(SerialQueue& queue, Handler handler) {
    queue_ = &queue;
    handler_ = std::move(handler);
}

void ScriptedNetworkPathMonitor::report(NetworkPath path) {
    if (queue_) {
        queue_->submit([handler = handler_, path = std::move(path)] { handler(path); });
    }
}

NetworkMonitor::NetworkMonitor(QObject* parent)
    : NetworkMonitor(std::make_unique<SystemNetworkPathMonitor>(), parent) {}

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkPathMonitor> monitor, QObject* parent)
    : QObject(parent)
    , handoff_(std::make_shared<MainThreadHandoff>(this))
    , queue_("torvane.network-monitor")
    , monitor_(std::move(monitor)) {}

NetworkMonitor::~NetworkMonitor() {
    // A report already on its way finds no monitor and is dropped.
    handoff_->close();
}

NetworkStatus NetworkMonitor::status(const NetworkPath& path) {
    NetworkStatus s;
    s.online = path.satisfied;
    if (s.online && !path.availableInterfaces.empty()) {
        s.network = path.availableInterfaces.front();
    }
    return s;
}

void NetworkMonitor::start() {
    // The handler touches no field: it computes the status and hands it to the GUI thread.
    monitor_->start(queue_, [this, handoff = handoff_](const NetworkPath& path) {
        handoff->post([this, s = status(path)] { update(s); });
    });
}

void NetworkMonitor::update(NetworkStatus status) {
    if (current_ == status) {
        return;
    }
    current_ = std::move(status);
    if (onChange) {
        onChange();
    }
}

} // namespace torvane::runtime

namespace torvane::runtime {
BOOST_DESCRIBE_STRUCT(NetworkStatus, (), (online, network))
} // namespace torvane::runtime

TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::NetworkStatus)

#include "moc_NetworkMonitor.cpp"
