#include "platform/input/PointerMotionSource.h"
#include "platform/input/XInputSupport.h"
#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

Q_LOGGING_CATEGORY(lcPointer, "torvane.input.pointer")

namespace torvane::platform::input {

namespace {

xcb_atom_t atom(xcb_connection_t* conn, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Tells touchpads from other pointer devices on one connection.
class Classifier {
public:
    explicit Classifier(xcb_connection_t* conn)
        : conn_(conn)
        , touchpadType_(atom(conn, "TOUCHPAD"))
        , tapping_(atom(conn, "libinput Tapping Enabled")) {
        readTypes();
    }

    bool isTouchpad(std::uint16_t device) {
        if (const auto found = known_.find(device); found != known_.end()) {
            return found->second;
        }
        const bool touchpad = classify(device);
        known_.emplace(device, touchpad);
        return touchpad;
    }
    // Devices came or went: every device is classified again when next seen.
    void forget() {
        known_.clear();
        readTypes();
    }

    xcb_connection_t* connection() const { return conn_; }

private:
    bool classify(std::uint16_t device) const {
        if (touchpadType_ != XCB_ATOM_NONE) {
            if (const auto t = types_.find(device);
                t != types_.end() && t->second == touchpadType_) {
                return true;
            }
        }
        return tapping_ != XCB_ATOM_NONE && hasProperty(device, tapping_);
    }

    bool hasProperty(std::uint16_t device, xcb_atom_t property) const {
        auto* reply = xcb_input_xi_list_properties_reply(
            conn_, xcb_input_xi_list_properties(conn_, device), nullptr);
        if (!reply) {
            return false;
        }
        const auto* atoms = xcb_input_xi_list_properties_properties(reply);
        const int n = xcb_input_xi_list_properties_properties_length(reply);
        bool found = false;
        for (int i = 0; i < n && !found; ++i) {
            found = atoms[i] == property;
        }
        free(reply);
        return found;
    }

    // The device types X keeps of the devices (the first version of the extension's list).
    void readTypes() {
        types_.clear();
        auto* reply =
            xcb_input_list_input_devices_reply(conn_, xcb_input_list_input_devices(conn_), nullptr);
        if (!reply) {
            return;
        }
        const auto* devices = xcb_input_list_input_devices_devices(reply);
        const int n = xcb_input_list_input_devices_devices_length(reply);
        for (int i = 0; i < n; ++i) {
            types_[devices[i].device_id] = devices[i].device_type;
        }
        free(reply);
    }

    xcb_connection_t* conn_;
    xcb_atom_t touchpadType_;
    xcb_atom_t tapping_;
    std::map<std::uint16_t, xcb_atom_t> types_;
    std::map<std::uint16_t, bool> known_;
};

// The 8-bit values of a device's property; empty when it has none.
std::vector<std::uint8_t> bytes(xcb_connection_t* conn, std::uint16_t device, xcb_atom_t property,
                                std::uint32_t count) {
    std::vector<std::uint8_t> out;
    if (property == XCB_ATOM_NONE) {
        return out;
    }
    auto* reply = xcb_input_xi_get_property_reply(
        conn, xcb_input_xi_get_property(conn, device, 0, property, XCB_ATOM_ANY, 0, count),
        nullptr);
    if (reply && reply->format == 8 && reply->num_items > 0) {
        const auto* data = static_cast<const std::uint8_t*>(xcb_input_xi_get_property_items(reply));
        out.assign(data, data + reply->num_items);
    }
    free(reply);
    return out;
}

} // namespace

struct XIPointerMotionSource::Listener {
    XIPointerMotionSource* source = nullptr;
    xcb_connection_t* conn = nullptr;
    std::uint8_t xiOpcode = 0;
    int stopFd = -1;
    std::thread thread;
    std::unique_ptr<Classifier> classifier;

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
        // Raw motion through the master pointers names the physical device as its source and
        // comes once per motion; hierarchy changes come from every device.
        struct Mask {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        };
        Mask masks[2] = {
            {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION},
            {{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY},
        };
        for (auto& mask : masks) {
            if (auto* error = xcb_request_check(
                    conn, xcb_input_xi_select_events_checked(conn, root, 1, &mask.head))) {
                free(error);
                return "the X server refused to report raw pointer motion";
            }
        }
        classifier = std::make_unique<Classifier>(conn);
        stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd < 0) {
            return "cannot make the listener's stop signal";
        }
        return {};
    }

    void run() {
        for (;;) {
            while (auto* event = xcb_poll_for_event(conn)) {
                handle(event);
                free(event);
            }
            if (xcb_connection_has_error(conn)) {
                qCWarning(lcPointer) << "the display closed; pointer motion is no longer read";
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
        if (ge->event_type == XCB_INPUT_HIERARCHY) {
            classifier->forget();
            return;
        }
        if (ge->event_type != XCB_INPUT_RAW_MOTION) {
            return;
        }
        auto* raw = reinterpret_cast<xcb_input_raw_motion_event_t*>(event);
        source->moved({raw->sourceid, classifier->isTouchpad(raw->sourceid)});
    }
};

XIPointerMotionSource::XIPointerMotionSource(std::string display)
    : display_(std::move(display)) {}

XIPointerMotionSource::~XIPointerMotionSource() {
    listener_.reset();
}

bool XIPointerMotionSource::startListening() {
    auto listener = std::make_unique<Listener>();
    listener->source = this;
    if (const auto error = listener->install(display_); !error.empty()) {
        qCInfo(lcPointer).noquote()
            << "pointer motion is not read:" << QString::fromStdString(error);
        return false;
    }
    auto* l = listener.get();
    listener->thread = std::thread([l] {
        pthread_setname_np(pthread_self(), "pointer-motion");
        l->run();
    });
    listener_ = std::move(listener);
    return true;
}

void XIPointerMotionSource::stopListening() {
    listener_.reset();
}

std::vector<TouchpadClickMethod> XIPointerMotionSource::touchpadClickMethods() const {
    std::vector<TouchpadClickMethod> out;
    xcb_window_t root = 0;
    auto* conn = xcb::connectDisplay(display_, &root);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return out;
    }
    const auto clickMethod = atom(conn, "libinput Click Method Enabled");
    const auto leftHanded = atom(conn, "libinput Left Handed Enabled");
    Classifier classifier(conn);
    auto* reply = xcb_input_xi_query_device_reply(
        conn, xcb_input_xi_query_device(conn, XCB_INPUT_DEVICE_ALL), nullptr);
    if (reply) {
        for (auto d = xcb_input_xi_query_device_infos_iterator(reply); d.rem;
             xcb_input_xi_device_info_next(&d)) {
            if (d.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER ||
                !classifier.isTouchpad(d.data->deviceid)) {
                continue;
            }
            // Two values: button areas, click finger.
            const auto method = bytes(conn, d.data->deviceid, clickMethod, 2);
            if (method.size() < 2) {
                continue;
            }
            const auto hand = bytes(conn, d.data->deviceid, leftHanded, 1);
            out.push_back({method[0] != 0, method[1] != 0, !hand.empty() && hand[0] != 0});
        }
        free(reply);
    }
    xcb_disconnect(conn);
    return out;
}

} // namespace torvane::platform::input
