#pragma once
// The input layer on an X11 display, over xcb.
//
// Routes:
//   - global: the XTest extension, as the user's own devices would; the pointer moves.
//   - process and window: events sent to the target window (SendEvent), to the deepest
//     subwindow under the point, stamped with the server's time; the pointer does not move and
//     the window manager's focus stays. Apps take these for real input except where a toolkit
//     refuses sent events (xterm by default, some browsers); Qt and GTK apps take them.
//   - the window route's synthetic focus: a sent FocusIn before and a FocusOut after, so the
//     app handles the events as its focused window's and does not ask the window manager to
//     activate it; should it ask all the same, closing the focus gives the activation back to
//     the window that had it.
// Keys are found in the running keyboard map (the first two levels of each key); a character
// without a key is typed through a spare key (one with no symbol) mapped to it. An app reads a
// key with the keyboard map it fetched last, so a spare key is given back (or lent to another
// character, when a text has more such characters than there are spare keys) only once the
// apps it typed into have read it: each is asked for the drag-and-drop selection on the same
// connection as the keys, and its answer (a refusal) comes after it handled them. An app that
// does not answer within two seconds gets a fixed pause instead.
//
// Windows go through the window manager's hints (EWMH and ICCCM): activation by
// _NET_ACTIVE_WINDOW, moves by _NET_MOVERESIZE_WINDOW, minimising by WM_CHANGE_STATE and
// restoring by mapping the window again. The region off the user's screens lies to the right
// of the root window, where a window stays mapped; the Composite extension keeps a covered or
// off-screen window drawing into its own pixmap. The window list comes from the window layer.

#include "platform/input/InputDesktop.h"
#include "platform/windows/WindowServer.h"

#include <memory>
#include <string>

namespace torvane::platform::input {

class X11InputDesktop final : public InputDesktop {
public:
    // Connects to the display (DISPLAY when none is given); null, with the reason in `error`,
    // when it cannot. `windows` gives the window list and must outlive the backend.
    static std::unique_ptr<X11InputDesktop> connect(const windows::WindowServer& windows,
                                                    const std::string& display = {},
                                                    std::string* error = nullptr);
    ~X11InputDesktop() override;

    // The pointer's position in screen points (for tests and the global route's callers).
    std::optional<Point> pointerPosition() const;

    bool canPost(Route::Kind route) const override;
    PostResult postMouse(const Route& route, const MouseEvent& event) override;
    PostResult postScroll(const Route& route, const ScrollEvent& event) override;
    PostResult postKey(const Route& route, const KeyEvent& event) override;
    PostResult postText(const Route& route, std::u16string_view text) override;
    void restoreKeyboard() override;
    PostResult setSyntheticFocus(std::uint32_t window, ProcessID pid, bool focused) override;
    std::vector<std::string> missingWindowRouteFacilities() const override;
    std::uint32_t heldModifiers() const override;
    std::optional<double> secondsSinceLeftMouseDown() const override;
    std::optional<std::uint32_t> activeWindow() const override;
    std::optional<ProcessID> windowOwner(std::uint32_t window) const override;
    bool activate(std::uint32_t window) override;
    bool activateApp(ProcessID pid) override;
    std::optional<Rect> windowFrame(std::uint32_t window) const override;
    PostResult moveWindow(std::uint32_t window, Point topLeft) override;
    std::optional<bool> isMinimized(std::uint32_t window) const override;
    PostResult setMinimized(std::uint32_t window, bool minimized) override;
    bool appIsHidden(ProcessID pid) const override;
    WatchToken watchActivations(std::function<void(std::optional<ProcessID>)> changed) override;
    void unwatch(WatchToken token) override;
    std::optional<Rect> agentRegion(std::string* why) const override;
    std::vector<std::string> missingOcclusionFacilities() const override;
    std::variant<bool, std::string> setOcclusionNotifications(bool enabled,
                                                              std::uint32_t window) override;

    struct Impl;

private:
    explicit X11InputDesktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::input
