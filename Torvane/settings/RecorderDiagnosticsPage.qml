import QtQuick
import Torvane.Capture
import Torvane.Settings

// The developer page "Recorder Diagnostics": the capture inspector over the session's
// recorder, with the runtime's connection state while it is not connected.
RecordingView {
    property QtObject session
    property SettingsHub hub
    objectName: "recorderDiagnosticsPage"
    model: session.recording
    connectionStatus: session.runtimeConnectionLabel
}
