#include "platform/input/RightButtonGrab.h"
#include "platform/windows/XcbSupport.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace torvane::platform::input {

namespace {

constexpr xcb_button_t rightButton = 3;
constexpr std::uint16_t buttonEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

} // namespace

struct X11RightButtonGrab::Connection {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    // Reads the connection on the thread that made it (the GUI thread).
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection() {
        notifier.reset();
        if (conn) {
            // Closing the connection gives back any grab it still holds.
            xcb_disconnect(conn);
        }
    }
};

X11RightButtonGrab::X11RightButtonGrab(std::string display)
    : display_(std::move(display)) {}

X11RightButtonGrab::~X11RightButtonGrab() {
    ungrab();
}

bool X11RightButtonGrab::connect() {
    if (connection_) {
        return true;
    }
    auto c = std::make_unique<Connection>();
    c->conn = xcb::connectDisplay(display_, &c->root);
    if (xcb_connection_has_error(c->conn)) {
        lastError_ = "cannot connect to the X11 display";
        return false;
    }
    c->notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c->conn), QSocketNotifier::Read);
    QObject::connect(c->notifier.get(), &QSocketNotifier::activated, c->notifier.get(),
                     [this] { read(); });
    connection_ = std::move(c);
    return true;
}

bool X11RightButtonGrab::grab() {
    if (grabbed_) {
        return true;
    }
    if (!connect()) {
        return false;
    }
    auto* conn = connection_->conn;
    // The pointer and keyboard keep running (asynchronous modes), and events go to the root
    // window, so the app under the pointer sees neither the press nor its release.
    auto cookie = xcb_grab_button_checked(conn, 0, connection_->root, buttonEvents,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                          XCB_NONE, rightButton, XCB_MOD_MASK_ANY);
    auto* error = xcb_request_check(conn, cookie);
    // Waiting for the answer may have queued events that the socket will not announce again.
    QMetaObject::invokeMethod(
        connection_->notifier.get(), [this] { read(); }, Qt::QueuedConnection);
    if (error) {
        lastError_ = error->error_code == XCB_ACCESS
                         ? "another program holds the right mouse button"
                         : "the X server refused the grab of the right mouse button (error " +
                               std::to_string(error->error_code) + ")";
        free(error);
        return false;
    }
    if (xcb_connection_has_error(conn)) {
        lastError_ = "the connection to the X11 display broke";
        return false;
    }
    grabbed_ = true;
    return true;
}

void X11RightButtonGrab::ungrab() {
    if (!grabbed_) {
        return;
    }
    grabbed_ = false;
    if (connection_) {
        // A press already taken keeps X's active grab, and so its release, until it comes up.
        // The round trip makes the button free when this returns: another program that grabs
        // it next, or the next click, is never raced by a request still on its way.
        const auto cookie = xcb_ungrab_button_checked(connection_->conn, rightButton,
                                                      connection_->root, XCB_MOD_MASK_ANY);
        std::free(xcb_request_check(connection_->conn, cookie));
        // The release of a press still held may have been queued while waiting.
        QMetaObject::invokeMethod(
            connection_->notifier.get(), [this] { read(); }, Qt::QueuedConnection);
    }
}

void X11RightButtonGrab::read() {
    if (!connection_) {
        return;
    }
    auto* conn = connection_->conn;
    while (auto* event = xcb_poll_for_event(conn)) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
            const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (button->detail == rightButton) {
                const auto& handler =
                    type == XCB_BUTTON_PRESS ? handlers_.pressed : handlers_.released;
                if (handler) {
                    handler();
                }
            }
        }
        free(event);
        if (!connection_) {
            return;
        }
    }
    if (xcb_connection_has_error(conn)) {
        // The display went away: nothing is held any more, and a later grab connects again.
        // The notifier is the one announcing this read: it goes once the read is over.
        grabbed_ = false;
        connection_->notifier->setEnabled(false);
        connection_->notifier.release()->deleteLater();
        connection_.reset();
    }
}

} // namespace torvane::platform::input
