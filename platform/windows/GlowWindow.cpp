#include "platform/windows/GlowWindow.h"

#include <algorithm>
#include <utility>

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

namespace {

class OnDemandGlowWindow final : public GlowWindow {
public:
    explicit OnDemandGlowWindow(std::function<std::unique_ptr<GlowWindow>()> make)
        : make_(std::move(make)) {}

    bool available() const override {
        const auto* layer = made();
        return layer && layer->available();
    }
    bool composited() const override {
        const auto* layer = made();
        return layer && layer->composited();
    }
    std::vector<QRect> displays() const override {
        const auto* layer = made();
        return layer ? layer->displays() : std::vector<QRect>{};
    }
    std::optional<QRect> frame(std::uint32_t target) const override {
        const auto* layer = made();
        return layer ? layer->frame(target) : std::nullopt;
    }
    bool isShown(std::uint32_t target) const override {
        const auto* layer = made();
        return layer && layer->isShown(target);
    }
    int level(std::uint32_t target) const override {
        const auto* layer = made();
        return layer ? layer->level(target) : 0;
    }
    std::optional<std::uint32_t> desktop(std::uint32_t target) const override {
        const auto* layer = made();
        return layer ? layer->desktop(target) : std::nullopt;
    }
    void watch(std::optional<std::uint32_t> target) override {
        if (auto* layer = made()) {
            layer->watch(target);
        }
    }
    bool create() override {
        auto* layer = made();
        return layer && layer->create();
    }
    bool exists() const override { return layer_ && layer_->exists(); }
    std::uint32_t windowID() const override { return layer_ ? layer_->windowID() : 0; }
    bool setShape(const std::optional<QRegion>& region) override {
        auto* layer = made();
        return layer && layer->setShape(region);
    }
    bool draw(const QImage& image, QColor solid) override {
        auto* layer = made();
        return layer && layer->draw(image, solid);
    }
    bool place(const QRect& frame, std::uint32_t above) override {
        auto* layer = made();
        return layer && layer->place(frame, above);
    }
    bool moveTo(QPoint origin) override {
        auto* layer = made();
        return layer && layer->moveTo(origin);
    }
    bool map() override {
        auto* layer = made();
        return layer && layer->map();
    }
    void unmap() override {
        if (layer_) {
            layer_->unmap();
        }
    }
    void setOpacity(double alpha) override {
        if (auto* layer = made()) {
            layer->setOpacity(alpha);
        }
    }

private:
    GlowWindow* made() const {
        if (make_) {
            layer_ = std::exchange(make_, nullptr)();
            if (layer_) {
                // Its events reach whoever listens here, whenever they set themselves.
                layer_->onEvent = [this](Event event, std::uint32_t target) {
                    if (onEvent) {
                        onEvent(event, target);
                    }
                };
            }
        }
        return layer_.get();
    }

    mutable std::function<std::unique_ptr<GlowWindow>()> make_;
    mutable std::unique_ptr<GlowWindow> layer_;
};

} // namespace

std::unique_ptr<GlowWindow> glowWindowOnDemand(std::function<std::unique_ptr<GlowWindow>()> make) {
    return std::make_unique<OnDemandGlowWindow>(std::move(make));
}

} // namespace torvane::platform::windows
