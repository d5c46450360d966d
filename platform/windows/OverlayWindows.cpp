#include "platform/windows/OverlayWindows.h"

#include <QObject>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace torvane::platform::windows {

namespace {

// Takes the window out of the order and puts it right after `after` (at the top when `after`
// is not in the order).
void restackAfter(std::vector<std::uint32_t>& order, std::uint32_t window,
                  std::optional<std::uint32_t> after) {
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    const auto at = after ? std::find(order.begin(), order.end(), *after) : order.end();
    order.insert(at == order.end() ? order.end() : at + 1, window);
}

} // namespace

void OverlayWindows::setFrame(QWindow& window, const QRect& frame) {
    window.setGeometry(frame);
}

SimulatedOverlayWindows::SimulatedOverlayWindows()
    : teller_(std::make_unique<QObject>()) {}

SimulatedOverlayWindows::~SimulatedOverlayWindows() = default;

void SimulatedOverlayWindows::setFrame(QWindow& window, const QRect& frame) {
    frames[&window] = frame;
    if (!window.handle()) {
        calls.push_back({"frame", 0});
        window.setGeometry(frame);
        return;
    }
    calls.push_back({"frame", std::uint32_t(window.winId())});
    untold_.emplace_back(&window, frame);
    if (untold_.size() == 1) {
        QMetaObject::invokeMethod(
            teller_.get(), [this] { tellFrames(); }, Qt::QueuedConnection);
    }
}

void SimulatedOverlayWindows::tellFrames() {
    // A window told of its frame may ask for another one meanwhile: that one is told next turn.
    const auto untold = std::exchange(untold_, {});
    for (const auto& [window, frame] : untold) {
        if (window) {
            window->setGeometry(frame);
        }
    }
}

bool SimulatedOverlayWindows::orderAbove(QWindow& window, std::optional<std::uint32_t> other) {
    const auto self = std::uint32_t(window.winId());
    calls.push_back({"orderAbove", self, other});
    if (other && (std::count(gone.begin(), gone.end(), *other) ||
                  !std::count(stacking.begin(), stacking.end(), *other))) {
        return false;
    }
    restackAfter(stacking, self, other);
    return true;
}

void SimulatedOverlayWindows::orderAbove(QWindow& window, QWindow& sibling) {
    const auto self = std::uint32_t(window.winId());
    const auto below = std::uint32_t(sibling.winId());
    calls.push_back({"orderAbove", self, below});
    restackAfter(stacking, self, below);
}

bool SimulatedOverlayWindows::setInputRegion(QWindow& window, const std::vector<QRect>& rects) {
    calls.push_back({"inputRegion", std::uint32_t(window.winId())});
    inputRegions[std::uint32_t(window.winId())] = rects;
    return true;
}

std::optional<bool> SimulatedOverlayWindows::isDirectlyAbove(QWindow& window, std::uint32_t other) {
    const auto self = std::find(stacking.begin(), stacking.end(), std::uint32_t(window.winId()));
    const auto below = std::find(stacking.begin(), stacking.end(), other);
    if (below == stacking.end()) {
        return std::nullopt;
    }
    return self != stacking.end() && self == below + 1;
}

} // namespace torvane::platform::windows
