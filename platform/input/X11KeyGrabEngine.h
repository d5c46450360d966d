#pragma once
// The one way keys are taken from the app in front on an X11 display, shared by every key grab:
// passive grabs on the root window, in synchronous keyboard mode, of each key code whose
// unshifted symbol is one the grab names (read through xkbcommon in every layout of the mapping
// and grabbed again whenever it changes), each with the modifier sets the grab allows. A grabbed
// press freezes the keyboard until it is answered on the GUI thread: a take lets the keyboard run
// on (the key's release comes here with it), a hand-on replays the press to the focused window as
// if no grab were there. The connection is read on a thread of its own, which replays a press
// itself when no decision came in time. XKB's detectable auto-repeat tells repeats from presses.
// The grabs are all or none: when the desktop refuses one (another program holds it), nothing is
// taken and a later grab tries again.
//
// Internal to the key grabs of this directory.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace torvane::platform::input {

class X11KeyGrabEngine {
public:
    static constexpr std::chrono::milliseconds decisionTimeout{50};

    struct Rules {
        // Whether a key whose unshifted symbol (an X keysym) is this is taken.
        std::function<bool(std::uint32_t keysym)> grabs;
        // Besides none and the locks (Caps Lock, Num Lock): whether presses with Shift and with
        // the third-level shift (AltGr), alone or together, are asked about too.
        bool shifted = false;
        // Whether the text a press types is worked out for the decision.
        bool text = false;
        // For messages: "the dock's keys".
        std::string what;
        // The reader thread's name (at most 15 characters).
        std::string threadName;
    };

    struct Press {
        // The key's unshifted symbol in the layout of the press, and its symbol and text with the
        // press's modifiers (the text only when the rules ask for it).
        std::uint32_t base = 0;
        std::uint32_t keysym = 0;
        std::string text;
        bool isRepeat = false;
    };

    // `display` as for xcb_connect (DISPLAY when empty).
    X11KeyGrabEngine(std::string display, Rules rules);
    ~X11KeyGrabEngine();
    X11KeyGrabEngine(const X11KeyGrabEngine&) = delete;
    X11KeyGrabEngine& operator=(const X11KeyGrabEngine&) = delete;

    // Asked on the GUI thread, for each press: whether it is taken.
    void setDecide(std::function<bool(const Press&)> decide) { decide_ = std::move(decide); }

    bool grab();
    // When this returns, the desktop has let go of the keys; a press still frozen goes on.
    void ungrab();
    bool grabbed() const;
    std::string lastError() const;
    int timedOut() const;

    struct Connection;

private:
    bool connect();
    void decide(std::uint64_t serial, const Press& press);

    std::string display_;
    Rules rules_;
    std::function<bool(const Press&)> decide_;
    std::shared_ptr<Connection> connection_;
    std::string connectError_;
};

} // namespace torvane::platform::input
