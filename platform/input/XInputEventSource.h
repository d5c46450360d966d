#pragma once
// The input listener of an X11 display: XInput2 raw events of every keyboard and pointer
// (real devices and XTEST's alike), read on a thread of its own from a connection of its own.
//
// Raw events carry no pointer position and no modifier state: a press's and a release's position
// is the server's own, from its recorded copy of the core event (XRecordButtons), and that of
// a drag (or of a button when nothing is recorded) is asked of the server; the modifiers and the
// text a key types come from an XKB keymap state (xkbcommon) that follows the keys themselves,
// starting from the server's state when listening starts and rebuilt when the keyboard's mapping
// changes.

#include "platform/input/InputEventSource.h"

#include <memory>
#include <string>

namespace torvane::platform::input {

class XInputEventSource final : public InputEventSource {
public:
    // `display` as for xcb_connect (DISPLAY when empty); `idle` answers the idle time.
    explicit XInputEventSource(std::string display = {},
                               std::function<std::optional<double>()> idle = {});
    ~XInputEventSource() override;

    bool start(Sink sink) override;
    void stop() override;
    std::optional<double> secondsSinceLastInput() const override;

    // Why the last start failed, for the log.
    std::string lastError() const;

    struct Listener;

private:
    std::string display_;
    std::function<std::optional<double>()> idle_;
    std::unique_ptr<Listener> listener_;
    std::string lastError_;
};

} // namespace torvane::platform::input
