#pragma once
// Where the pointer's buttons went down and up, as the X server saw each press and release.
//
// XInput2's raw events carry no position, and asking the server for the pointer once a raw
// event has been read finds it where it has moved since: a quick drag's press lands some way
// along the drag. The RECORD extension hands a client copies of the core ButtonPress and
// ButtonRelease device events, each with the root position at its time; the listener matches
// them to its raw events by their server time. Only buttons are recorded (no keys, no motion),
// on two connections of its own (RECORD streams its data on a connection that takes no other
// request), read on the listener's thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace torvane::platform::input {

class XRecordButtons {
public:
    struct Position {
        std::int16_t x = 0;
        std::int16_t y = 0;
    };

    XRecordButtons();
    ~XRecordButtons();
    XRecordButtons(const XRecordButtons&) = delete;
    XRecordButtons& operator=(const XRecordButtons&) = delete;

    // Starts recording the buttons of `display` (DISPLAY when empty): an empty text when it
    // records, else why not (the listener then asks the server for the pointer instead).
    std::string start(const std::string& display);
    // The descriptor to wait on beside the listener's own connection; -1 when not recording.
    int fd() const;
    // Takes in what has arrived, without waiting.
    void read();
    // Where button `button` went down (`press`) or up at server time `time`, waiting at most
    // `wait` for the server's copy of it; none when it does not come or nothing is recorded.
    std::optional<Position> position(bool press, std::uint32_t time, std::uint8_t button,
                                     std::chrono::milliseconds wait);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace torvane::platform::input
