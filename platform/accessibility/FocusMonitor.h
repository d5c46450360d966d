#pragma once
// Which element has the keyboard focus, as the apps announce it, and whether it is a secure
// (password) field by the one secure-field rule (SecureText.h). Readers that must not take a
// password's keystrokes ask it; a focus they cannot know counts as unknown, never as safe.

#include "platform/accessibility/Accessibility.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>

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
    // Told after every change of current(), on the monitor's own thread.
    int addObserver(Observer observer);
    void removeObserver(int id);

protected:
    void notify(const std::optional<FocusState>& state) const;

private:
    mutable std::mutex observersMutex_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

// A focus set by a test.
class SimulatedFocusMonitor final : public FocusMonitor {
public:
    void set(std::optional<FocusState> state);
    std::optional<FocusState> current() const override;

private:
    mutable std::mutex mutex_;
    std::optional<FocusState> state_;
};

} // namespace torvane::platform::ax
