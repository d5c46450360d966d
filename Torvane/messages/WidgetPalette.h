#pragma once
// The widgets' look (the tray and its menus): Qt's Fusion style, as the views have it, in a
// palette made from the app's theme, so that a menu is as dark or as light as the windows and
// its disabled items are dimmer than the others. It follows the theme when the desktop's colour
// scheme changes.

#include <QPalette>

namespace torvane::messages {

class Theme;

// The widgets' palette for the theme as it is now.
QPalette widgetPalette(const Theme& theme);
// Gives the application's widgets the Fusion style and the shared theme's palette, now and
// after every change of the theme. Needs a QApplication.
void applyWidgetTheme();

} // namespace torvane::messages
