#pragma once
// A focus desktop that a test scripts: the apps, which one is in front, which are covered,
// the browser's windows and the input the tap hears. Scripting calls may come from any thread;
// activations and input wait in a queue until the guard's pump() takes them, and descriptor()
// wakes the guard's thread for them. A bring-back makes the app the front app unless a test
// says the desktop refuses it.

#include "platform/focus/FocusDesktop.h"

#include <deque>
#include <map>
#include <mutex>
#include <variant>
#include <vector>

namespace torvane::platform::focus {

class SimulatedFocusDesktop final : public FocusDesktop {
public:
    explicit SimulatedFocusDesktop(ProcessID self = 1);
    ~SimulatedFocusDesktop() override;

    // ---- scripting ----
    void addApp(App app);
    void removeApp(ProcessID pid);
    // Puts a process in front without telling the guard (as a change it has not heard yet).
    void setFront(std::optional<ProcessID> pid);
    // Puts a process in front and tells the guard that the front app changed.
    void activate(ProcessID pid);
    void setCovered(ProcessID pid, bool covered);
    void setBrowserWindows(std::set<std::uint32_t> windows);
    // Whether listen() can start a tap (true at first).
    void setTapAvailable(bool available);
    void setHardwareClick(std::optional<double> secondsAgo);
    void setCommandHeld(bool held);
    void setLeftClick(std::optional<double> secondsAgo);
    // Whether bringing an app back takes effect (true at first).
    void setBringBackWorks(bool works);
    // Input the tap hears, delivered at the guard's next pump.
    void hear(InputNotice notice);

    // ---- what the guard did ----
    std::vector<ProcessID> broughtBack() const;
    // The bounds each bring-back by bounds named, in order.
    std::vector<ax::Rect> broughtBackBounds() const;
    std::vector<ProcessID> raised() const;
    int frontReads() const;

    // FocusDesktop
    int descriptor() const override;
    void pump(const Activated& activated, const Heard& heard) override;
    std::optional<ProcessID> frontProcess() override;
    std::optional<App> app(ProcessID pid) override;
    void bringBack(ProcessID pid) override;
    void bringBack(ProcessID pid, const ax::Rect& bounds) override;
    bool covered(ProcessID pid) override;
    std::set<std::uint32_t> browserWindows() override;
    void raise(ProcessID pid) override;
    ProcessID currentPID() const override;
    bool listen() override;
    std::optional<double> secondsSinceHardwareClick() override;
    bool commandHeld() override;
    std::optional<double> secondsSinceLeftClick() override;

private:
    struct Activation {};
    using Arrival = std::variant<Activation, InputNotice>;
    void enqueue(Arrival arrival);

    const ProcessID self_;
    int wake_ = -1;
    mutable std::mutex mutex_;
    std::map<ProcessID, App> apps_;
    std::optional<ProcessID> front_;
    std::set<ProcessID> covered_;
    std::set<std::uint32_t> browserWindows_;
    bool tapAvailable_ = true;
    bool tap_ = false;
    std::optional<double> hardwareClick_;
    bool commandHeld_ = false;
    std::optional<double> leftClick_;
    bool bringBackWorks_ = true;
    std::deque<Arrival> arrivals_;
    std::vector<ProcessID> broughtBack_;
    std::vector<ProcessID> raised_;
    std::vector<ax::Rect> broughtBackBounds_;
    int frontReads_ = 0;
};

} // namespace torvane::platform::focus
