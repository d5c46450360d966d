#include "NetworkMonitor.h"

#include "Torvane/contracts/RecordCoding.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>
#include <boost/describe/class.hpp>

namespace torvane::runtime {

namespace {

constexpr int pollIntervalMs = 5000;

std::optional<bool> reachability() {
    auto* info = QNetworkInformation::instance();
    if (!info) {
        return std::nullopt;
    }
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Online:
        return true;
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    default:
        return false;
    }
}

} // namespace

SystemNetworkPathMonitor::SystemNetworkPathMonitor() = default;
SystemNetworkPathMonitor::~SystemNetworkPathMonitor() = default;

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
    // Without a reachability report, a running interface with a routable address counts.
    path.satisfied = reachable.value_or(hasAddress);
    return path;
}

void SystemNetworkPathMonitor::start(SerialQueue& queue, Handler handler) {
    queue_ = &queue;
    handler_ = std::move(handler);
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        auto* info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { check(); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { check(); });
    }
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, [this] { check(); });
    poll_->start(pollIntervalMs);
    check();
}

void SystemNetworkPathMonitor::check() {
    const auto reachable = reachability();
    queue_->submit([handler = handler_, reachable] { handler(readPath(reachable)); });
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
