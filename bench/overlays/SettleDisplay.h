#pragma once
// For the benchmarks that move windows: one side's moves must not slow down the other's.

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace torvane::overlays::bench {

// Waits until the display server has handled every request so far, and takes the events it sent
// back.
inline void settle() {
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11) {
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    QCoreApplication::processEvents();
}

} // namespace torvane::overlays::bench
