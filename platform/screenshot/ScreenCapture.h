#pragma once
// The picture of the whole screen, from which the user picks the area of a screenshot. Linux has
// no system screenshot tool to rely on, so the app reads the screen itself: on an X11 display
// from the root window (X11ScreenCapture.h, made by platform/desktop's choice); the simulated
// form hands out a picture a test gives it.

#include <QImage>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::platform::screenshot {

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // What the screen shows now, in device pixels with a top-left origin; none when it cannot be
    // read. Safe on any thread (the app calls it on a worker).
    virtual std::optional<QImage> captureScreen() = 0;
    // What one area of the screen shows now (device pixels, top-left origin); none when it
    // cannot be read or lies off the screen. By default cut from the whole screen.
    virtual std::optional<QImage> captureArea(const QRect& area) {
        auto screen = captureScreen();
        if (!screen || !screen->rect().contains(area)) {
            return std::nullopt;
        }
        return screen->copy(area);
    }
    // What several small areas of the screen show now, read together (device pixels, top-left
    // origin), one picture per area in their order; none when any cannot be read or lies off
    // the screen. By default one area after the other.
    virtual std::optional<std::vector<QImage>> captureRegion(const std::vector<QRect>& areas) {
        std::vector<QImage> out;
        out.reserve(areas.size());
        for (const auto& area : areas) {
            auto image = captureArea(area);
            if (!image) {
                return std::nullopt;
            }
            out.push_back(std::move(*image));
        }
        return out;
    }
};

class SimulatedScreenCapture final : public ScreenCapture {
public:
    explicit SimulatedScreenCapture(std::optional<QImage> picture)
        : picture_(std::move(picture)) {}
    std::optional<QImage> captureScreen() override { return picture_; }

private:
    std::optional<QImage> picture_;
};

} // namespace torvane::platform::screenshot
