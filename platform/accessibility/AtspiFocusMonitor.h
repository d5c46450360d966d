#pragma once
// The focus as apps announce it on the accessibility bus: "object:state-changed:focused"
// events, which toolkits send once a listener has registered for them with the bus's registry.
// The events are read on a thread of the monitor's own from a connection of its own; each
// element that takes the focus counts as secure until its role has been read.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/accessibility/FocusMonitor.h"

#include <memory>
#include <string>

namespace torvane::platform::ax {

class AtspiFocusMonitor final : public FocusMonitor {
public:
    // Listens on the bus of `accessibility`, which must outlive the monitor; listening starts
    // with the first question (current(), or an observer).
    explicit AtspiFocusMonitor(const AtspiAccessibility& accessibility);
    ~AtspiFocusMonitor() override;

    std::optional<FocusState> current() const override;
    std::vector<Element> recentFocusOf(ProcessID pid) const override;
    // Starts listening now; false, with the reason in `error`, when the bus refuses.
    bool listen(std::string* error = nullptr) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::ax
