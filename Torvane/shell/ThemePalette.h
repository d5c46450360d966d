#pragma once
// The widgets' look (the tray menu): Qt's Fusion style, as the views have it, in a palette made
// from the app's theme (Theme.qml), so that a menu is as dark as the windows and its disabled
// items are dimmer than the others.

#include <QPalette>

class QQmlEngine;

namespace torvane::shell {

// The widgets' palette from the theme the engine's views use.
QPalette themePalette(QQmlEngine& engine);
// Gives the application's widgets the Fusion style and that palette.
void applyWidgetTheme(QQmlEngine& engine);

} // namespace torvane::shell
