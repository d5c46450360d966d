#pragma once
// What screen readers and computer-use agents learn of, and can do with, the app's Qt Quick
// controls. Qt Quick 6.4's own accessible items answer the press action of a button with
// success and do nothing, report a disabled control as enabled, give a menu-bar item the role of
// the whole menu bar, a busy indicator no role ("unknown"), and a scroll bar a value and steps
// that move nothing. The app's interface takes their place for:
//
//  - every button-like control (Button, CheckBox, Switch, ItemDelegate, TabButton, MenuItem,
//    MenuBarItem, ...): its press and toggle actions act as the keyboard's click does (checking,
//    the exclusive group of tabs, the control's Action, the closing of its menu, the click
//    handlers), and only while it is enabled and shown; its states say disabled, checkable and
//    checked, pressed, a tab's selection, a menu-bar item's popup, and for a disclosure with a
//    property `expanded` whether it is open;
//  - every busy indicator: a progress bar, busy while it runs;
//  - every scroll bar and scroll indicator: its position as its value, and a scroll bar's
//    steps and the setting of it;
//  - every text field: its text, and its editing while it is editable, and a secret field's
//    silence (TextFieldAccessible.h).
//
//  - every item that declares a property `accessiblePress` set to true: the press action, which
//    reaches its `Accessible.onPressAction` whatever its role (Qt offers a press only to a few
//    roles).
//
// Views need no handler of their own for these; a control of another kind (an item made into a
// control) still declares its role, name and actions through `Accessible`.

namespace torvane::shell {

// Installs the accessibility factory once per process; call before any window is shown.
void installControlAccessibility();

} // namespace torvane::shell
