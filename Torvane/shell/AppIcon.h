#pragma once
// The app's icon: the product mark (a light "t" with its two dots on a dark disc), drawn from
// shapes alone so that it needs no font and no display. The windows and the tray show it, and
// setup installs it into the user's icon theme, where the desktop entry's "Icon=" finds it.

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QIcon;

namespace torvane::shell::AppIcon {

// The name the icon theme and the desktop entry know the icon by.
inline constexpr const char* name = "torvane";
// The sizes, in pixels, setup installs and the icon holds.
inline constexpr std::array<int, 8> sizes{16, 22, 24, 32, 48, 64, 128, 256};

// The mark, `side` pixels square, on a transparent ground.
QImage image(int side);
// The mark at every size (a GUI application must exist).
QIcon icon();
// Writes the mark as "<side>x<side>/apps/torvane.png" under `themeFolder` (the hicolor theme of
// an icons folder), one file a size; the files written, or none when one could not be.
std::optional<QStringList> install(const QString& themeFolder);

} // namespace torvane::shell::AppIcon
