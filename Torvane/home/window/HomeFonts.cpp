#include "Torvane/home/window/HomeFonts.h"

#include "Torvane/kit/Theme.h"

#include <QQmlEngine>
#include <array>
#include <cmath>

namespace torvane::home {

namespace {
struct Named {
    std::string_view name;
    HomeFonts::Style style;
};
constexpr std::array<Named, 12> styleNames{{
    {"largeTitle", HomeFonts::Style::largeTitle},
    {"title", HomeFonts::Style::title1},
    {"title1", HomeFonts::Style::title1},
    {"title2", HomeFonts::Style::title2},
    {"title3", HomeFonts::Style::title3},
    {"headline", HomeFonts::Style::headline},
    {"subheadline", HomeFonts::Style::subheadline},
    {"body", HomeFonts::Style::body},
    {"callout", HomeFonts::Style::callout},
    {"footnote", HomeFonts::Style::footnote},
    {"caption", HomeFonts::Style::caption1},
    {"caption2", HomeFonts::Style::caption2},
}};

QFont themed(double pixels, int weight) {
    // Fonts take whole pixels; the size is rounded only here.
    return messages::Theme::shared().font(std::max(1, int(std::lround(pixels))),
                                          QFont::Weight(weight));
}
} // namespace

HomeFonts::Style HomeFonts::styleNamed(std::string_view name) {
    for (const auto& n : styleNames) {
        if (n.name == name) {
            return n.style;
        }
    }
    return Style::body;
}

double HomeFonts::baseSize(Style style) {
    // The theme's type styles, by their names there; it has one caption size for both captions.
    static constexpr std::array<const char*, 11> themeNames{
        "largeTitle", "title1",  "title2",   "title3",  "headline", "subheadline",
        "body",       "callout", "footnote", "caption", "caption"};
    return messages::Theme::shared().property(themeNames.at(std::size_t(style))).toDouble();
}

QFont::Weight HomeFonts::ownWeight(Style style) {
    return style == Style::headline ? QFont::DemiBold : QFont::Normal;
}

HomeFonts::HomeFonts(QObject* parent)
    : QObject(parent) {}

HomeFonts& HomeFonts::shared() {
    static HomeFonts* fonts = new HomeFonts;
    return *fonts;
}

HomeFonts* HomeFonts::create(QQmlEngine*, QJSEngine*) {
    auto* fonts = &shared();
    QQmlEngine::setObjectOwnership(fonts, QQmlEngine::CppOwnership);
    return fonts;
}

QFont HomeFonts::zoomed(Style style, double zoom, int weight) {
    return themed(zoomedSize(style, zoom), weight < 0 ? ownWeight(style) : weight);
}

QFont HomeFonts::font(const QString& style, double zoom, int weight) const {
    return zoomed(styleNamed(style.toStdString()), zoom, weight);
}

QFont HomeFonts::sizedFont(double size, double zoom, int weight) const {
    return themed(size * zoom, weight);
}

QFont HomeFonts::defaultFont(double zoom) const {
    return zoomed(Style::body, zoom);
}

double HomeFonts::overlaySize(const QString& style, double zoom) const {
    return baseSize(styleNamed(style.toStdString())) * overlayTextScale_ * zoom;
}

QFont HomeFonts::overlayFont(const QString& style, double zoom, int weight) const {
    const auto named = styleNamed(style.toStdString());
    return themed(overlaySize(style, zoom), weight < 0 ? ownWeight(named) : weight);
}

double HomeFonts::pixelSize(const QString& style, double zoom) const {
    return zoomedSize(styleNamed(style.toStdString()), zoom);
}

void HomeFonts::setOverlayTextScale(double scale) {
    if (scale == overlayTextScale_) {
        return;
    }
    overlayTextScale_ = scale;
    emit overlayTextScaleChanged();
}

} // namespace torvane::home

#include "moc_HomeFonts.cpp" // NOLINT(bugprone-suspicious-include)
