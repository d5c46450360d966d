#include "platform/windows/GlowWindow.h"

#include <algorithm>

namespace torvane::platform::windows {

int SimulatedGlowWindow::count(const std::string& what) const {
    return int(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
}

void SimulatedGlowWindow::post(Event event, std::uint32_t target) {
    if (watched == target && onEvent) {
        onEvent(event, target);
    }
}

std::optional<QRect> SimulatedGlowWindow::frame(std::uint32_t target) const {
    const auto it = targets.find(target);
    if (it == targets.end()) {
        return std::nullopt;
    }
    return it->second.frame;
}

bool SimulatedGlowWindow::isShown(std::uint32_t target) const {
    const auto it = targets.find(target);
    return it != targets.end() && it->second.shown;
}

int SimulatedGlowWindow::level(std::uint32_t target) const {
    const auto it = targets.find(target);
    return it == targets.end() ? 0 : it->second.level;
}

std::optional<std::uint32_t> SimulatedGlowWindow::desktop(std::uint32_t target) const {
    const auto it = targets.find(target);
    return it == targets.end() ? std::nullopt : it->second.desktop;
}

void SimulatedGlowWindow::watch(std::optional<std::uint32_t> target) {
    watched = target;
}

bool SimulatedGlowWindow::create() {
    calls.push_back({"create", {}, 0});
    if (failsCreate) {
        return false;
    }
    made_ = true;
    return true;
}

bool SimulatedGlowWindow::setShape(const std::optional<QRegion>& region) {
    calls.push_back({"shape", region ? region->boundingRect() : QRect(), 0});
    return !failsShape;
}

bool SimulatedGlowWindow::draw(const QImage& image, QColor solid) {
    calls.push_back({"draw", QRect(QPoint(), image.size()), solid.alphaF()});
    return true;
}

bool SimulatedGlowWindow::place(const QRect& frame, std::uint32_t above) {
    calls.push_back({"place", frame, double(above)});
    placed = frame;
    return true;
}

bool SimulatedGlowWindow::moveTo(QPoint origin) {
    calls.push_back({"moveTo", QRect(origin, placed.size()), 0});
    placed.moveTopLeft(origin);
    return true;
}

bool SimulatedGlowWindow::map() {
    calls.push_back({"map", {}, 0});
    if (failsMap) {
        return false;
    }
    mapped = true;
    return true;
}

void SimulatedGlowWindow::unmap() {
    calls.push_back({"unmap", {}, 0});
    mapped = false;
}

void SimulatedGlowWindow::setOpacity(double alpha) {
    calls.push_back({"opacity", {}, alpha});
    opacity = alpha;
}

} // namespace torvane::platform::windows
