#include "platform/cursor/SimulatedCursorDesktop.h"

#include <QPainter>
#include <cmath>

namespace torvane::platform::cursor {

SimulatedCursorPanel::SimulatedCursorPanel(Size size, CursorDesktop::Paint paint,
                                           std::uint32_t number)
    : size_(size)
    , paint_(std::move(paint))
    , number_(number) {}

void SimulatedCursorPanel::setOrigin(double x, double y) {
    origin_ = {x, y};
}

void SimulatedCursorPanel::orderAbove(std::uint32_t windowID) {
    visible_ = true;
    orderings_.push_back("above " + std::to_string(windowID));
}

void SimulatedCursorPanel::orderFront() {
    visible_ = true;
    orderings_.push_back("front");
}

void SimulatedCursorPanel::orderOut() {
    visible_ = false;
    orderings_.push_back("out");
}

void SimulatedCursorPanel::setLevel(int level) {
    level_ = level;
    orderings_.push_back("level " + std::to_string(level));
}

QImage SimulatedCursorPanel::render(double scale) const {
    QImage image(int(std::ceil(size_.width * scale)), int(std::ceil(size_.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    if (paint_) {
        QPainter painter(&image);
        paint_(painter);
    }
    return image;
}

SimulatedCursorDesktop::SimulatedCursorDesktop(double start)
    : now_(start)
    , screens_{{{0, 0, 1440, 900}, {0, 25, 1440, 875}}}
    , main_(0) {}

void SimulatedCursorDesktop::setScreens(std::vector<Screen> screens,
                                        std::optional<std::size_t> mainIndex) {
    screens_ = std::move(screens);
    main_ = mainIndex;
}

bool SimulatedCursorDesktop::canPresent() const {
    return canPresent_ && !screens_.empty();
}

std::optional<Screen> SimulatedCursorDesktop::mainScreen() const {
    if (main_ && *main_ < screens_.size()) {
        return screens_[*main_];
    }
    return std::nullopt;
}

std::unique_ptr<CursorPanel> SimulatedCursorDesktop::makePanel(Size size, Paint paint) {
    ++panelsMade_;
    auto panel = std::make_unique<SimulatedCursorPanel>(size, std::move(paint),
                                                        std::uint32_t(9000 + panelsMade_));
    lastPanel_ = panel.get();
    return panel;
}

CursorDesktop::TimerId SimulatedCursorDesktop::startTimer(double interval, bool repeating,
                                                          std::function<void()> fire) {
    TimerId id = ++nextTimer_;
    timers_[id] =
        Timer{now_ + std::max(interval, 0.0), std::max(interval, 0.0), repeating, std::move(fire)};
    return id;
}

void SimulatedCursorDesktop::cancelTimer(TimerId id) {
    timers_.erase(id);
    frameTimers_.erase(id);
}

void SimulatedCursorDesktop::advance(double seconds) {
    advanceTo(now_ + std::max(seconds, 0.0));
}

void SimulatedCursorDesktop::advanceTo(double end) {
    for (;;) {
        // The earliest due timer; ties go to the one started first.
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.deadline <= end &&
                (due == timers_.end() || it->second.deadline < due->second.deadline)) {
                due = it;
            }
        }
        if (due == timers_.end()) {
            break;
        }
        now_ = std::max(now_, due->second.deadline);
        auto fire = due->second.fire;
        if (due->second.repeating && due->second.interval > 0) {
            due->second.deadline += due->second.interval;
        } else {
            frameTimers_.erase(due->first);
            timers_.erase(due);
        }
        fire();
    }
    now_ = std::max(now_, end);
}

void SimulatedCursorDesktop::runFrames() {
    while (!frameTimers_.empty()) {
        double next = INFINITY;
        for (auto id : frameTimers_) {
            next = std::min(next, timers_.at(id).deadline);
        }
        advanceTo(next);
    }
}

CursorDesktop::TimerId SimulatedCursorDesktop::scheduleFrame(double seconds,
                                                             std::function<void()> frame) {
    ++frames_;
    if (onFrame_) {
        onFrame_(frames_);
    }
    auto id = startTimer(seconds, false, std::move(frame));
    frameTimers_.insert(id);
    return id;
}

} // namespace torvane::platform::cursor
