#include "Torvane/overlays/cards/OverlayTypography.h"

#include "Torvane/kit/Theme.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

namespace torvane::overlays {

using home::HomeFonts;

OverlayTypography::OverlayTypography(QObject* parent)
    : QObject(parent)
    , systemBodySize_(preferredBodySize()) {}

OverlayTypography& OverlayTypography::shared() {
    // Made once, on first use, also when several threads ask at once.
    static OverlayTypography* typography = new OverlayTypography(nullptr);
    return *typography;
}

OverlayTypography* OverlayTypography::create(QQmlEngine*, QJSEngine*) {
    auto* typography = &shared();
    QQmlEngine::setObjectOwnership(typography, QQmlEngine::CppOwnership);
    return typography;
}

double OverlayTypography::preferredBodySize() {
    return HomeFonts::baseSize(HomeFonts::Style::body);
}

void OverlayTypography::setScale(double scale) {
    if (scale == scale_) {
        return;
    }
    scale_ = scale;
    // The Home fonts' overlay text size is this same scale.
    if (this == &shared()) {
        HomeFonts::shared().setOverlayTextScale(scale);
    }
    ++revision_;
    emit scaleChanged();
    emit revisionChanged();
}

OverlayTypography::ScaleToken OverlayTypography::pushScale(double scale) {
    const ScaleToken token = nextToken_++;
    holders_.push_back({token, scale_});
    setScale(scale);
    return token;
}

void OverlayTypography::releaseScale(ScaleToken token) {
    const auto it = std::find_if(holders_.begin(), holders_.end(),
                                 [token](const Holder& h) { return h.token == token; });
    if (it == holders_.end()) {
        return;
    }
    const double before = it->before;
    if (std::next(it) == holders_.end()) {
        holders_.erase(it);
        setScale(before);
        return;
    }
    // An older holder: the one above it now goes back to what this one found.
    std::next(it)->before = before;
    holders_.erase(it);
}

void OverlayTypography::setSystemBodySize(double size) {
    if (size == systemBodySize_) {
        return;
    }
    systemBodySize_ = size;
    ++revision_;
    emit systemBodySizeChanged();
    emit revisionChanged();
}

double OverlayTypography::size(Style style, double zoom) const {
    return HomeFonts::baseSize(style) * scale_ * zoom;
}

QFont OverlayTypography::font(Style style, std::optional<QFont::Weight> weight, double zoom) const {
    const int pixels = std::max(1, int(std::lround(size(style, zoom))));
    // Without a weight the style keeps its own; with one only the style's size is used.
    return messages::Theme::shared().font(pixels, weight.value_or(HomeFonts::ownWeight(style)));
}

QFont OverlayTypography::font(const QString& style, int weight, double zoom,
                              int /*revision*/) const {
    const auto named = HomeFonts::styleNamed(style.toStdString());
    return font(named, weight < 0 ? std::nullopt : std::optional(QFont::Weight(weight)), zoom);
}

} // namespace torvane::overlays

#include "moc_OverlayTypography.cpp" // NOLINT(bugprone-suspicious-include)
