import QtQuick
import Torvane.Overlays

// The pulsing circle that stands for a run under way (an icon whose `isRunning` is set).
PulsingSymbol {
    base: "circle"
    baseOpacity: 1
    pulse: "circle.fill"
}
