#include "Torvane/home/window/HomeZoom.h"

#include <QQmlEngine>
#include <algorithm>
#include <charconv>

namespace torvane::home {

namespace {
// The stored step; anything that is not exactly one of the steps reads as 1 and stays stored
// as it is until the next change.
double storedStep(const identity::UserDefaults& defaults) {
    const auto text = defaults.string(HomeZoom::key);
    if (!text) {
        return 1;
    }
    double value = 0;
    const auto* end = text->data() + text->size();
    if (auto [at, error] = std::from_chars(text->data(), end, value);
        error != std::errc() || at != end) {
        return 1;
    }
    return std::find(HomeZoom::steps.begin(), HomeZoom::steps.end(), value) != HomeZoom::steps.end()
               ? value
               : 1;
}

std::string stored(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("1");
}
} // namespace

HomeZoom::HomeZoom(identity::UserDefaults& defaults, const identity::Clock& clock, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , clock_(clock)
    , scale_(storedStep(defaults)) {}

HomeZoom& HomeZoom::shared() {
    static HomeZoom* zoom =
        new HomeZoom(identity::UserDefaults::standard(), identity::Clock::system());
    return *zoom;
}

HomeZoom* HomeZoom::create(QQmlEngine*, QJSEngine*) {
    auto* zoom = &shared();
    QQmlEngine::setObjectOwnership(zoom, QQmlEngine::CppOwnership);
    return zoom;
}

void HomeZoom::zoomIn() {
    const auto next =
        std::find_if(steps.begin(), steps.end(), [&](double s) { return s > scale_; });
    set(next == steps.end() ? std::nullopt : std::optional<double>(*next));
}

void HomeZoom::zoomOut() {
    const auto next =
        std::find_if(steps.rbegin(), steps.rend(), [&](double s) { return s < scale_; });
    set(next == steps.rend() ? std::nullopt : std::optional<double>(*next));
}

void HomeZoom::reset() {
    set(1.0);
}

double HomeZoom::badgeRemaining() const {
    if (!changedAt_) {
        return 0;
    }
    return std::max(0.0, *changedAt_ + badgeSeconds - clock_.uptime());
}

void HomeZoom::set(std::optional<double> value) {
    if (!value) {
        return;
    }
    const bool differs = *value != scale_;
    scale_ = *value;
    changedAt_ = clock_.uptime();
    defaults_.set(key, stored(*value));
    if (differs) {
        emit scaleChanged();
    }
    emit changedAtChanged();
}

} // namespace torvane::home

#include "moc_HomeZoom.cpp" // NOLINT(bugprone-suspicious-include)
