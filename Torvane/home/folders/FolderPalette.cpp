#include "Torvane/home/folders/FolderPalette.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace torvane::home::organization {

namespace {

using Pair = std::array<std::string_view, 2>; // dark, light

// The desktop's standard colours, as this app draws them in each appearance.
constexpr std::array<Pair, paletteSize> standardColors = {{
    {"ff5f57", "e0352b"}, // red
    {"ff9f0a", "e9820c"}, // orange
    {"ffd60a", "e0b000"}, // yellow
    {"32d74b", "2aa23f"}, // green
    {"40c8e0", "2a9fb4"}, // teal
    {"2f8cff", "0064e0"}, // blue
    {"bf5af2", "9a3fd0"}, // purple
    {"ff4f79", "e02e5c"}, // pink
    {"98989d", "8a8a8e"}, // gray
}};

constexpr std::array<Pair, paletteSize> earthColors = {{
    {"c8644b", "a94e37"},
    {"d08a45", "b4722f"},
    {"c9a24a", "a8852f"},
    {"7d9a5b", "617f42"},
    {"5e9a8c", "3f7f71"},
    {"5f86a3", "466d8c"},
    {"8c6f9e", "725686"},
    {"b56b7a", "985363"},
    {"9a8f84", "7f7469"},
}};

constexpr std::array<Pair, paletteSize> nordColors = {{
    {"bf616a", "a5464f"},
    {"d08770", "b86a52"},
    {"ebcb8b", "b8913c"},
    {"a3be8c", "6f8f55"},
    {"88c0d0", "4f93a6"},
    {"81a1c1", "5e7fa3"},
    {"b48ead", "8f6a8a"},
    {"d08bb5", "ac5d93"},
    {"9aa5b8", "7a879c"},
}};

// How far a `scheme` colour is drawn toward the accent colour.
constexpr double schemeBlend = 0.38;

QColor pick(const Pair& pair, bool dark) {
    return hex(dark ? pair[0] : pair[1]);
}

QColor blend(const QColor& from, const QColor& toward, double amount) {
    const auto a = from.toRgb();
    const auto b = toward.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * amount),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * amount),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * amount), 1.0f);
}

} // namespace

std::string_view label(FolderPalette palette) {
    switch (palette) {
    case FolderPalette::finder:
        return "Finder";
    case FolderPalette::earth:
        return "Earth";
    case FolderPalette::nord:
        return "Nord";
    case FolderPalette::scheme:
        break;
    }
    return "Scheme";
}

QColor hex(std::string_view text) {
    std::uint32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || error != std::errc() || at != end) {
        value = 0;
    }
    return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

QColor folderColor(FolderPalette palette, std::int64_t index, const Appearance& appearance) {
    if (index < 0 || index >= static_cast<std::int64_t>(paletteSize)) {
        index = fallbackColor;
    }
    const auto i = static_cast<std::size_t>(index);
    switch (palette) {
    case FolderPalette::finder:
        return pick(standardColors[i], appearance.dark);
    case FolderPalette::earth:
        return pick(earthColors[i], appearance.dark);
    case FolderPalette::nord:
        return pick(nordColors[i], appearance.dark);
    case FolderPalette::scheme:
        break;
    }
    const auto standard = pick(standardColors[i], appearance.dark);
    // Without an accent colour the standard colour stands unchanged.
    if (!appearance.accent.isValid()) {
        return standard;
    }
    return blend(standard, appearance.accent, schemeBlend);
}

std::vector<QColor> colors(FolderPalette palette, const Appearance& appearance) {
    std::vector<QColor> out;
    out.reserve(paletteSize);
    for (std::size_t i = 0; i < paletteSize; ++i) {
        out.push_back(folderColor(palette, static_cast<std::int64_t>(i), appearance));
    }
    return out;
}

std::int64_t nextColor(const std::vector<Folder>& folders) {
    static constexpr std::array<std::int64_t, paletteSize> order = {5, 3, 1, 6, 0, 4, 7, 2, 8};
    std::set<std::int64_t> used;
    for (const auto& f : folders) {
        used.insert(f.color);
    }
    for (const auto index : order) {
        if (!used.contains(index)) {
            return index;
        }
    }
    return static_cast<std::int64_t>(folders.size() % paletteSize);
}

} // namespace torvane::home::organization
