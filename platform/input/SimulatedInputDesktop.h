#pragma once
// A scripted input desktop for tests and demos: it records what is posted instead of posting
// it, and keeps a small set of windows whose activation, frames and minimised state change
// as the toolkit asks (or as a test scripts). Nothing here waits.

#include "platform/input/InputDesktop.h"

#include <map>
#include <mutex>
#include <set>

namespace torvane::platform::input {

class SimulatedInputDesktop final : public InputDesktop {
public:
    // One posted thing, in order.
    struct Text {
        std::u16string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Focus {
        std::uint32_t window = 0;
        bool focused = false;
        friend bool operator==(const Focus&, const Focus&) = default;
    };
    using Event = std::variant<MouseEvent, ScrollEvent, KeyEvent, Text, Focus>;
    struct Posted {
        Route route;
        Event event;
    };

    struct Window {
        ProcessID pid = 0;
        Rect frame;
        bool minimized = false;
    };

    // --- Scripting ---
    void setCanPost(Route::Kind route, bool can);
    // The posts with these indexes (0 the first, counting every posting call, focus ones
    // too) fail with this error.
    void failPosts(std::size_t first, std::size_t count, PostError error);
    void setMissingWindowRouteFacilities(std::vector<std::string> names);
    void setHeldModifiers(std::uint32_t modifiers);
    void setSecondsSinceLeftMouseDown(std::optional<double> seconds);
    void addWindow(std::uint32_t id, Window window);
    void removeWindow(std::uint32_t id);
    // Makes a window active as the user would, telling the watchers.
    void userActivates(std::optional<std::uint32_t> window);
    // Whether moves take effect (a window manager that ignores them leaves frames as they are).
    void setMovesLand(bool land);
    // Whether moves of one window take effect.
    void setStuck(std::uint32_t window, bool stuck);
    void failMoves(std::optional<PostError> error);
    void failUnminimize(std::optional<PostError> error);
    void setAgentRegion(std::optional<Rect> region);
    void setMissingOcclusionFacilities(std::vector<std::string> names);
    // Switching this window's occlusion setting fails with this text.
    void failOcclusion(std::uint32_t window, std::optional<std::string> reason);

    // --- Reading ---
    std::vector<Posted> posted() const;
    void clearPosted();
    int keyboardRestores() const;
    std::optional<Window> window(std::uint32_t id) const;
    std::vector<std::uint32_t> activations() const;
    std::map<std::uint32_t, bool> occlusionSettings() const;
    std::size_t watcherCount() const;

    // InputDesktop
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

private:
    PostResult record(const Route& route, Event event);
    void setActive(std::optional<std::uint32_t> window);

    mutable std::recursive_mutex mutex_;
    std::set<Route::Kind> cannotPost_;
    std::size_t failFirst_ = 0;
    std::size_t failCount_ = 0;
    PostError failError_;
    std::size_t postCount_ = 0;
    std::vector<Posted> posted_;
    int restores_ = 0;
    std::vector<std::string> missingWindowRoute_;
    std::uint32_t held_ = 0;
    std::optional<double> sinceLeftDown_;
    std::map<std::uint32_t, Window> windows_;
    std::vector<std::uint32_t> zOrder_; // most recently active last
    std::optional<std::uint32_t> active_;
    std::vector<std::uint32_t> activations_;
    bool movesLand_ = true;
    std::set<std::uint32_t> stuck_;
    std::optional<PostError> moveError_;
    std::optional<PostError> unminimizeError_;
    std::optional<Rect> agentRegion_;
    std::vector<std::string> missingOcclusion_;
    std::map<std::uint32_t, bool> occlusion_;
    std::map<std::uint32_t, std::string> occlusionFailures_;
    std::map<WatchToken, std::function<void(std::optional<ProcessID>)>> watchers_;
    WatchToken nextToken_ = 1;
};

} // namespace torvane::platform::input
