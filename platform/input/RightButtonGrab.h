#pragma once
// Taking the right mouse button from the apps for a while: while the grab is held, a right press
// anywhere on the desktop, with any modifiers, comes to us instead of the app under the pointer,
// and so does the release of that press. The grab covers only the right button: the other
// buttons, the wheel and the keyboard never come here.
//
// The desktop's own rules decide who gets a release, so a release always goes where its press
// went: a press taken while the grab was held keeps its release with us even when the grab is
// given back before the button comes up, and a press the app got before the grab was taken keeps
// its release with the app.
//
// GUI thread only: presses and releases are handed to the handlers on the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace torvane::platform::input {

class RightButtonGrab {
public:
    struct Handlers {
        std::function<void()> pressed;
        std::function<void()> released;
        // Who set them: one user of the button may give way to the next before it goes.
        const void* owner = nullptr;
    };

    virtual ~RightButtonGrab() = default;

    // Where the presses and releases taken are handed, in place of earlier handlers.
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    const void* owner() const { return handlers_.owner; }
    // Takes the right button from now on. False, with nothing taken, when the desktop refused
    // (another program holds it) or cannot be reached; a later call tries again.
    virtual bool grab() = 0;
    // Gives the right button back to the apps; a press already taken still brings its release.
    virtual void ungrab() = 0;
    virtual bool grabbed() const = 0;

protected:
    Handlers handlers_;
};

// The desktop's rules played by a test: the user's presses and releases go to the grab or to
// the app, handed to the handlers on the caller's thread.
class SimulatedRightButtonGrab final : public RightButtonGrab {
public:
    enum class Receiver { app, grab };

    // Whether the next grab() is refused, as when another program holds the button.
    void setRefused(bool refused);
    // The user presses or releases the right button: where the event went.
    Receiver press();
    Receiver release();
    // How many grabs were taken, and how many presses and releases reached the app.
    int grabs() const { return grabs_; }
    int appEvents() const { return appEvents_; }

    bool grab() override;
    void ungrab() override;
    bool grabbed() const override { return grabbed_; }

private:
    bool refused_ = false;
    bool grabbed_ = false;
    // Where the press that is down went, while the button is down.
    bool down_ = false;
    Receiver pressedTo_ = Receiver::app;
    int grabs_ = 0;
    int appEvents_ = 0;
};

// The right button of an X11 display: a passive grab of button 3 with any modifiers on the root
// window (pointer and keyboard left running), on a connection of its own that is read on the
// GUI thread. X's active grab, which lasts from a grabbed press to its release whatever becomes
// of the passive one, gives the release rule above. The connection is made at the first grab.
class X11RightButtonGrab final : public RightButtonGrab {
public:
    // `display` as for xcb_connect (DISPLAY when empty).
    explicit X11RightButtonGrab(std::string display = {});
    ~X11RightButtonGrab() override;
    X11RightButtonGrab(const X11RightButtonGrab&) = delete;
    X11RightButtonGrab& operator=(const X11RightButtonGrab&) = delete;

    bool grab() override;
    void ungrab() override;
    bool grabbed() const override { return grabbed_; }

    // Why the last grab failed, for the log.
    std::string lastError() const { return lastError_; }

    struct Connection;

private:
    bool connect();
    void read();

    std::string display_;
    std::unique_ptr<Connection> connection_;
    bool grabbed_ = false;
    std::string lastError_;
};

} // namespace torvane::platform::input
