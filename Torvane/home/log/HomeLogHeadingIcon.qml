import QtQuick
import Torvane.Home

// A control of the log's headings and its calendar: a hover icon on the headings' capsule,
// which shows while hovered.
HomeLogActionIcon {
    id: icon

    headingStyle: true
    background: HomeLogHeadingLabel {
        enabled: icon.enabled
    }
}
