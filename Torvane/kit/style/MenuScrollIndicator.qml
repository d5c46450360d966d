import QtQuick.Controls

// The scroll indicator of a menu's list, by its own file: a menu makes it only once its list
// can move (Menu.qml), so that a menu never taller than its window loads none.
ScrollIndicator {}
