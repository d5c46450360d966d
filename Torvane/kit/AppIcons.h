#pragma once
// The app's icons, named as the views name them (the symbol names of the design), drawn from one
// table: a freedesktop icon name of the Adwaita icon theme (installed by the setup script), or
// the app's own drawing where that theme has no fitting icon. Symbolic icons are single-colour
// shapes that the views tint with the theme's colours.

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace torvane::messages::AppIcons {

// The reserved name of the product's face mark, which no icon uses.
inline constexpr char face[] = "torvane.face";

struct Source {
    // The freedesktop icon name, or empty for one of the app's own drawings.
    QString themeName;
    // The app's own drawing (a resource path), or empty.
    QString ownFile;
};

// Where a symbol's icon comes from; none for a name the table does not hold.
std::optional<Source> source(const QString& symbol);
// Every symbol name of the table.
QStringList symbols();
// The file the icon is drawn from: the theme's scalable icon or the app's own drawing; empty
// when neither is found.
QString file(const QString& symbol);
// The icon at a pixel size, every opaque pixel in the given colour; a null image when the
// symbol has no icon.
QImage tinted(const QString& symbol, int pixelSize, const QColor& color);

} // namespace torvane::messages::AppIcons
