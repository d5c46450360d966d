#include "platform/screenshot/X11ScreenChanges.h"

#include "platform/windows/XcbSupport.h"

#include <QSocketNotifier>
#include <memory>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace torvane::platform::screenshot {

namespace {

using xcb::Reply;

class X11ScreenChanges final : public ScreenChanges {
public:
    X11ScreenChanges(xcb_connection_t* connection, xcb_window_t root, std::uint8_t eventBase)
        : connection_(connection)
        , root_(root)
        , eventBase_(eventBase) {}
    ~X11ScreenChanges() override {
        stop();
        xcb_disconnect(connection_);
    }

    bool watch(std::function<void(const QRect&)> changed) override {
        changed_ = std::move(changed);
        if (notifier_) {
            return true;
        }
        if (xcb_connection_has_error(connection_)) {
            return false;
        }
        damage_ = xcb_generate_id(connection_);
        // One event when the screen is first drawn on after the last subtraction: a burst of
        // drawing wakes the watcher once per turn of its event loop, however many requests drew.
        xcb_damage_create(connection_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
        xcb_flush(connection_);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                      QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read(); });
        return true;
    }

    void stop() override {
        notifier_.reset();
        if (damage_ != 0) {
            xcb_damage_destroy(connection_, damage_);
            xcb_flush(connection_);
            damage_ = 0;
        }
        changed_ = nullptr;
    }

    bool watching() const override { return notifier_ && !xcb_connection_has_error(connection_); }

private:
    void read() {
        QRect bounds;
        // Writing may read what the display sent meanwhile into the connection's queue, where
        // the socket no longer wakes the notifier: what came in during the subtraction's flush
        // is taken, and subtracted, here too.
        auto next = xcb_poll_for_event;
        for (;;) {
            QRect more;
            while (auto* event = next(connection_)) {
                Reply<xcb_generic_event_t> owned(event);
                if ((event->response_type & 0x7f) == eventBase_ + XCB_DAMAGE_NOTIFY) {
                    const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    // Those of a watch stopped before are old news.
                    if (notify->damage == damage_) {
                        more |= QRect(notify->area.x, notify->area.y, notify->area.width,
                                      notify->area.height);
                    }
                }
            }
            if (xcb_connection_has_error(connection_)) {
                lost();
                return;
            }
            if (more.isEmpty()) {
                break;
            }
            bounds |= more;
            // Clears what was reported, so that the next drawing anywhere is reported again.
            xcb_damage_subtract(connection_, damage_, XCB_NONE, XCB_NONE);
            xcb_flush(connection_);
            next = xcb_poll_for_queued_event;
        }
        if (!bounds.isEmpty() && changed_) {
            changed_(bounds);
        }
    }

    // No more changes will come: the watcher is told once, and stops.
    void lost() {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
        damage_ = 0;
        auto changed = std::move(changed_);
        changed_ = nullptr;
        if (changed) {
            changed(QRect());
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::uint8_t eventBase_;
    xcb_damage_damage_t damage_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const QRect&)> changed_;
};

} // namespace

std::unique_ptr<ScreenChanges> connectX11Changes(const std::string& display, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<ScreenChanges> {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    xcb_window_t root = XCB_NONE;
    auto* connection = xcb::connectDisplay(display, &root);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return fail("the X display cannot be reached");
    }
    const auto* ext = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!ext || !ext->present) {
        xcb_disconnect(connection);
        return fail("the X display has no Damage extension");
    }
    // The client must state the version it speaks before the extension takes requests.
    Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!version) {
        xcb_disconnect(connection);
        return fail("the X display's Damage extension did not answer");
    }
    return std::make_unique<X11ScreenChanges>(connection, root, ext->first_event);
}

} // namespace torvane::platform::screenshot
