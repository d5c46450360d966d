#pragma once
// The app's one Qt Quick Controls style (the QML module Torvane.Kit.Style, on Fusion for the
// controls it does not draw itself): buttons, check boxes, switches, fields, menus and tooltips
// in the theme's colours, dark or light with the desktop, their edges at 3:1 on the grounds,
// their text plain. The controls it leaves to Fusion take the theme too: Fusion's own palette
// is set up only when Fusion is the style, so they read the application's, which the theme
// gives (applyWidgetTheme).

namespace torvane::messages {

// Chooses the style for every engine made after it; called before the first QML is loaded.
void useAppStyle();

} // namespace torvane::messages
