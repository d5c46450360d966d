#include "platform/xdg/IconTheme.h"

#include <array>

namespace torvane::platform::xdg {

namespace fs = std::filesystem;

namespace {

bool isPicture(const fs::path& path) {
    const auto extension = path.extension();
    std::error_code ec;
    return (extension == ".png" || extension == ".xpm") && fs::is_regular_file(path, ec);
}

} // namespace

std::optional<fs::path> iconFile(const std::string& icon, const EnvironmentReader& environment) {
    if (icon.empty()) {
        return std::nullopt;
    }
    const fs::path named(icon);
    if (named.is_absolute()) {
        return isPicture(named) ? std::optional(named) : std::nullopt;
    }
    // A name never leaves the theme's folders.
    if (icon.find('/') != std::string::npos || icon == "." || icon == "..") {
        return std::nullopt;
    }
    std::vector<fs::path> dataFolders;
    for (const auto& applications : applicationFolders(environment)) {
        dataFolders.push_back(applications.parent_path());
    }
    static constexpr std::array sizes = {"64x64", "48x48", "96x96", "128x128", "256x256",
                                         "32x32", "24x24", "22x22", "16x16",   "512x512"};
    for (const auto& data : dataFolders) {
        for (const char* size : sizes) {
            auto candidate = data / "icons" / "hicolor" / size / "apps" / (icon + ".png");
            if (isPicture(candidate)) {
                return candidate;
            }
        }
    }
    for (const auto& data : dataFolders) {
        for (const char* extension : {".png", ".xpm"}) {
            auto candidate = data / "pixmaps" / (icon + extension);
            if (isPicture(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

} // namespace torvane::platform::xdg
