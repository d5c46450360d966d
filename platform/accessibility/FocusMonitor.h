#pragma once
// Which element has the keyboard focus, as the apps announce it, and whether it is a secure
// (password) field by the one secure-field rule (SecureText.h). Readers that must not take a
// password's keystrokes ask it; a focus they cannot know counts as unknown, never as safe.

#include "platform/accessibility/Accessibility.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace torvane::platform::ax {

struct FocusState {
    Element element;
    // The app of the element; none until known.
    std::optional<ProcessID> pid;
    // A secure text field, or one whose kind is not known yet.
    bool secure = true;

    friend bool operator==(const FocusState&, const FocusState&) = default;
};

class FocusMonitor {
public:
    using Observer = std::function<void(const std::optional<FocusState>&)>;

    virtual ~FocusMonitor() = default;

    // The element that last announced it took the focus and has not announced losing it;
    // none when no app announced one.
    virtual std::optional<FocusState> current() const = 0;
    // The elements the app announced taking the focus, the latest first, kept after its window
    // lost the focus to another app's: what takes the keys once the app's window is active
    // again is the latest of them still in that window. Empty when the app announced none
    // while followed.
    virtual std::vector<Element> recentFocusOf(ProcessID pid) const;
    // Told after every change of current(), on the monitor's own thread.
    int addObserver(Observer observer) const;
    void removeObserver(int id) const;
    std::size_t observerCount() const;

protected:
    void notify(const std::optional<FocusState>& state) const;

private:
    mutable std::mutex observersMutex_;
    mutable std::map<int, Observer> observers_;
    mutable int nextObserver_ = 1;
};

// A focus set by a test.
class SimulatedFocusMonitor final : public FocusMonitor {
public:
    // A state with a process id also becomes that app's last focus.
    void set(std::optional<FocusState> state);
    std::optional<FocusState> current() const override;
    std::vector<Element> recentFocusOf(ProcessID pid) const override;

private:
    mutable std::mutex mutex_;
    std::optional<FocusState> state_;
    std::vector<FocusState> recent_;
};

} // namespace torvane::platform::ax
