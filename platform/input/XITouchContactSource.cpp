#include "platform/input/TouchContactSource.h"
#include "platform/input/XInputSupport.h"
#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

Q_LOGGING_CATEGORY(lcTouch, "torvane.input.touch")

namespace torvane::platform::input {

struct XITouchContactSource::Listener {
    xcb_connection_t* conn = nullptr;
    std::uint8_t xiOpcode = 0;
    int stopFd = -1;
    std::thread thread;
    // Replaced by a later start; read on the listener's thread.
    std::mutex sinkMutex;
    std::shared_ptr<Sink> sink;
    // The touches down on each device, by touch id (listener's thread only).
    std::map<std::uint16_t, std::set<std::uint32_t>> down;

    ~Listener() { xcb::endReader(thread, stopFd, conn); }

    // Empty when listening, else why not.
    std::string install(const std::string& display) {
        xcb_window_t root = 0;
        conn = xcb::connectDisplay(display, &root);
        if (xcb_connection_has_error(conn)) {
            return "cannot open the X11 display";
        }
        int minor = 0;
        if (auto error = queryXInput2(conn, &xiOpcode, &minor); !error.empty()) {
            return error;
        }
        if (minor < 2) {
            return "the X server's XInput extension has no touch events (older than 2.2)";
        }
        if (!hasTouchDevice()) {
            return "no input device reports touch contacts";
        }
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE |
                   XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END};
        auto* error =
            xcb_request_check(conn, xcb_input_xi_select_events_checked(conn, root, 1, &mask.head));
        if (error) {
            free(error);
            return "the X server refused to report raw touch events";
        }
        stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd < 0) {
            return "cannot make the listener's stop signal";
        }
        return {};
    }

    bool hasTouchDevice() {
        auto* reply = xcb_input_xi_query_device_reply(
            conn, xcb_input_xi_query_device(conn, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!reply) {
            return false;
        }
        bool found = false;
        for (auto d = xcb_input_xi_query_device_infos_iterator(reply); d.rem && !found;
             xcb_input_xi_device_info_next(&d)) {
            for (auto c = xcb_input_xi_device_info_classes_iterator(d.data); c.rem;
                 xcb_input_device_class_next(&c)) {
                if (c.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH) {
                    found = true;
                    break;
                }
            }
        }
        free(reply);
        return found;
    }

    void run() {
        for (;;) {
            while (auto* event = xcb_poll_for_event(conn)) {
                handle(event);
                free(event);
            }
            if (xcb_connection_has_error(conn)) {
                qCWarning(lcTouch) << "the display closed; touch contacts are no longer read";
                return;
            }
            if (!xcb::waitForEvents(conn, stopFd)) {
                return;
            }
        }
    }

    void handle(xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
            return;
        }
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (ge->extension != xiOpcode) {
            return;
        }
        // The three raw touch events share their layout.
        auto* raw = reinterpret_cast<xcb_input_raw_touch_begin_event_t*>(event);
        auto& touches = down[raw->sourceid];
        switch (ge->event_type) {
        case XCB_INPUT_RAW_TOUCH_BEGIN:
        case XCB_INPUT_RAW_TOUCH_UPDATE:
            touches.insert(raw->detail);
            break;
        case XCB_INPUT_RAW_TOUCH_END:
            touches.erase(raw->detail);
            break;
        default:
            return;
        }
        std::shared_ptr<Sink> s;
        {
            std::lock_guard lock(sinkMutex);
            s = sink;
        }
        if (s) {
            (*s)(TouchFrame{raw->sourceid, int(touches.size())});
        }
    }
};

XITouchContactSource::XITouchContactSource(std::string display)
    : display_(std::move(display)) {}

XITouchContactSource::~XITouchContactSource() = default;

bool XITouchContactSource::start(Sink sink) {
    std::lock_guard lock(mutex_);
    auto shared = std::make_shared<Sink>(std::move(sink));
    if (listener_) {
        std::lock_guard sinkLock(listener_->sinkMutex);
        listener_->sink = std::move(shared);
        return true;
    }
    auto listener = std::make_unique<Listener>();
    lastError_ = listener->install(display_);
    if (!lastError_.empty()) {
        qCInfo(lcTouch).noquote() << "no touch contacts:" << QString::fromStdString(lastError_);
        return false;
    }
    listener->sink = std::move(shared);
    auto* l = listener.get();
    listener->thread = std::thread([l] {
        pthread_setname_np(pthread_self(), "touch-contacts");
        l->run();
    });
    listener_ = std::move(listener);
    return true;
}

std::string XITouchContactSource::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

} // namespace torvane::platform::input
