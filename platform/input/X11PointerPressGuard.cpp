#include "platform/input/PointerPressGuard.h"
#include "platform/input/X11GrabWait.h"
#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace torvane::platform::input {

namespace {

Q_LOGGING_CATEGORY(lcPressGuard, "torvane.input.pressguard")

using Clock = std::chrono::steady_clock;

// The buttons held back: left, middle, right and the two side buttons; never the wheel's.
constexpr std::array<std::uint8_t, 5> guardedButtons = {1, 2, 3, 8, 9};
constexpr std::uint16_t buttonMasks = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                      XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;

PointerPress::Button buttonOf(std::uint8_t detail) {
    switch (detail) {
    case 1:
        return PointerPress::Button::left;
    case 3:
        return PointerPress::Button::right;
    default:
        return PointerPress::Button::other;
    }
}

} // namespace

struct X11PointerPressGuard::Connection {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    int stopFd = -1;
    int wakeFd = -1;
    std::thread reader;
    std::unique_ptr<QObject> context;
    X11PointerPressGuard* owner = nullptr;

    // Shared by the GUI thread and the reader.
    mutable std::mutex lock;
    bool broken = false;
    std::array<bool, guardedButtons.size()> held{};
    struct Pending {
        unsigned long long serial = 0;
        Clock::time_point deadline;
    };
    // The press the pointer is frozen on, until it is answered.
    std::optional<Pending> pending;
    unsigned long long nextSerial = 1;
    // A swallowed press's active grab runs until every button is up.
    bool swallowing = false;
    std::string lastError;
    int timedOut = 0;
    int swallowed = 0;

    ~Connection() {
        xcb::endReader(reader, stopFd, nullptr);
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
        context.reset();
        if (conn) {
            // Closing the connection ends its grabs and thaws the pointer.
            xcb_disconnect(conn);
        }
    }

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    bool holdsLeft() const { return held[0]; }
    bool holdsAny() const {
        for (bool h : held) {
            if (h) {
                return true;
            }
        }
        return false;
    }

    // Grabs each button not held yet (the right one only with `right`, else it lets it go); one
    // refused is left alone. Lock held.
    void grabButtons(bool right) {
        std::array<std::optional<xcb_void_cookie_t>, guardedButtons.size()> cookies;
        for (std::size_t i = 0; i < guardedButtons.size(); ++i) {
            if (guardedButtons[i] == 3 && !right) {
                if (held[i]) {
                    xcb_ungrab_button(conn, 3, root, XCB_MOD_MASK_ANY);
                    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
                    held[i] = false;
                }
                continue;
            }
            if (!held[i]) {
                cookies[i] = xcb_grab_button_checked(
                    conn, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                    XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, guardedButtons[i],
                    XCB_MOD_MASK_ANY);
            }
        }
        for (std::size_t i = 0; i < guardedButtons.size(); ++i) {
            if (!cookies[i]) {
                continue;
            }
            if (auto* error = xcb_request_check(conn, *cookies[i])) {
                if (i == 0) {
                    lastError = error->error_code == XCB_ACCESS
                                    ? "another program holds the left button"
                                    : "the X server refused the grab of the left button (error " +
                                          std::to_string(error->error_code) + ")";
                }
                free(error);
            } else {
                held[i] = true;
            }
        }
        if (xcb_connection_has_error(conn)) {
            lastError = "the connection to the X11 display broke";
            held.fill(false);
        }
    }

    // Ends every grab and returns once the server has. Lock held.
    void ungrabButtons() {
        for (std::size_t i = 0; i < guardedButtons.size(); ++i) {
            if (held[i]) {
                xcb_ungrab_button(conn, guardedButtons[i], root, XCB_MOD_MASK_ANY);
            }
        }
        held.fill(false);
        if (swallowing) {
            xcb_ungrab_pointer(conn, XCB_CURRENT_TIME);
            swallowing = false;
        }
        free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }

    // Answers the frozen press. Lock held.
    void answer(bool lands) {
        if (!pending) {
            return;
        }
        xcb_allow_events(conn, lands ? XCB_ALLOW_REPLAY_POINTER : XCB_ALLOW_ASYNC_POINTER,
                         XCB_CURRENT_TIME);
        xcb_flush(conn);
        if (!lands) {
            swallowing = true;
            ++swallowed;
        }
        pending.reset();
    }

    void run() {
        for (;;) {
            // One read of the socket, then what it brought: a second read would only come back
            // empty, a system call on every press.
            for (auto* event = xcb_poll_for_event(conn); event;
                 event = xcb_poll_for_queued_event(conn)) {
                handle(event);
                free(event);
            }
            if (xcb_connection_has_error(conn)) {
                std::lock_guard guard(lock);
                broken = true;
                held.fill(false);
                pending.reset();
                qCWarning(lcPressGuard) << "the press guard lost its X11 connection";
                return;
            }
            std::optional<Clock::time_point> deadline;
            {
                std::lock_guard guard(lock);
                if (pending) {
                    deadline = pending->deadline;
                }
            }
            if (!waitForGrabEvents(conn, stopFd, wakeFd, deadline)) {
                return;
            }
            std::lock_guard guard(lock);
            if (pending && Clock::now() >= pending->deadline) {
                // Too slow a decision: the pointer must not stay frozen.
                ++timedOut;
                answer(true);
            }
        }
    }

    void handle(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_BUTTON_PRESS) {
            const auto& e = *reinterpret_cast<const xcb_button_press_event_t*>(event);
            const PointerPress press{double(e.root_x), double(e.root_y), buttonOf(e.detail)};
            // Taken before the lock: the GUI thread publishes under a lock of its own.
            const auto rules = owner->published();
            unsigned long long serial = 0;
            {
                std::lock_guard guard(lock);
                if (swallowing) {
                    return; // another button under the swallowed press's grab
                }
                pending = Pending{nextSerial++, Clock::now() + decisionTimeout};
                if (rules) {
                    // Decided here, with no turn of the GUI thread.
                    answer(rules->lands(press));
                    return;
                }
                serial = pending->serial;
            }
            if (context) {
                auto* guardOwner = owner;
                QMetaObject::invokeMethod(
                    context.get(),
                    [guardOwner, serial, press] { guardOwner->decide(serial, press); },
                    Qt::QueuedConnection);
            }
        } else if (type == XCB_BUTTON_RELEASE) {
            const auto& e = *reinterpret_cast<const xcb_button_release_event_t*>(event);
            std::lock_guard guard(lock);
            // The state is the one before this release: the grab ends with the last button up.
            const std::uint16_t down = e.state & buttonMasks;
            const std::uint16_t self = e.detail >= 1 && e.detail <= 5
                                           ? std::uint16_t(XCB_BUTTON_MASK_1 << (e.detail - 1))
                                           : 0;
            if ((down & ~self) == 0) {
                swallowing = false;
            }
        }
    }
};

X11PointerPressGuard::X11PointerPressGuard(std::string display)
    : display_(std::move(display)) {}

X11PointerPressGuard::~X11PointerPressGuard() {
    ungrab();
}

bool X11PointerPressGuard::connect() {
    if (connection_ && !connection_->broken) {
        return true;
    }
    connection_.reset();
    auto c = std::make_shared<Connection>();
    c->owner = this;
    c->conn = xcb::connectDisplay(display_, &c->root);
    if (xcb_connection_has_error(c->conn)) {
        connectError_ = "cannot connect to the X11 display";
        return false;
    }
    c->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    c->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (c->stopFd < 0 || c->wakeFd < 0) {
        connectError_ = "cannot make the press guard's reader";
        return false;
    }
    c->context = std::make_unique<QObject>();
    auto* raw = c.get();
    c->reader = std::thread([raw] {
        pthread_setname_np(pthread_self(), "spotlight.press");
        raw->run();
    });
    connection_ = std::move(c);
    return true;
}

bool X11PointerPressGuard::grab(bool right) {
    if (!connect()) {
        return false;
    }
    bool left = false;
    {
        std::lock_guard guard(connection_->lock);
        connection_->grabButtons(right);
        left = connection_->holdsLeft();
    }
    connection_->wake();
    return left;
}

void X11PointerPressGuard::ungrab() {
    if (!connection_) {
        return;
    }
    std::lock_guard guard(connection_->lock);
    if (connection_->broken) {
        return;
    }
    struct Wake {
        Connection& c;
        ~Wake() { c.wake(); }
    } wake{*connection_};
    // A press still frozen goes on; a swallowed one still held gives the pointer back.
    connection_->answer(true);
    if (connection_->holdsAny() || connection_->swallowing) {
        connection_->ungrabButtons();
    }
}

bool X11PointerPressGuard::grabbed() const {
    if (!connection_) {
        return false;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->holdsLeft();
}

std::string X11PointerPressGuard::lastError() const {
    if (!connection_) {
        return connectError_;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->lastError.empty() ? connectError_ : connection_->lastError;
}

int X11PointerPressGuard::timedOut() const {
    if (!connection_) {
        return 0;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->timedOut;
}

int X11PointerPressGuard::swallowed() const {
    if (!connection_) {
        return 0;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->swallowed;
}

void X11PointerPressGuard::decide(unsigned long long serial, PointerPress press) {
    const bool lands = !handlers_.lands || handlers_.lands(press);
    if (!connection_) {
        return;
    }
    std::lock_guard guard(connection_->lock);
    if (connection_->pending && connection_->pending->serial == serial) {
        connection_->answer(lands);
    }
}

} // namespace torvane::platform::input
