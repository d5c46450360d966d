#pragma once
// The accessibility layer over AT-SPI, spoken over D-Bus (QtDBus).
//
// The accessibility bus is found through org.a11y.Bus on the session bus (or
// AT_SPI_BUS_ADDRESS), and org.a11y.Status IsEnabled is switched on so that toolkits started
// from then on join it. The registry's desktop is the system-wide element and lists the
// apps; an element is its app's bus name and its object path; an element's process is its
// bus connection's. What each attribute is read from is in AtspiVocabulary.h.
//
// Every read is asynchronous underneath: a batched read sends the calls its attributes need
// at once and waits for all of them, and a tree read (readTree) keeps a window of calls in
// flight over many elements, breadth of the tree first in the renderer's order, because the
// toolkits answer no batched read and the target app's main thread is the bottleneck. A call
// that gets no answer within the messaging time-out answers `cannotComplete`; for an action
// that means the app may still have acted.

#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/WindowSystemBridge.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane::platform::ax {

class AtspiAccessibility final : public Accessibility {
public:
    struct Options {
        // The accessibility bus; found through the session bus when absent.
        std::optional<std::string> busAddress;
        // How many calls a tree read keeps in flight.
        int callWindow = 160;
        // Sets org.a11y.Status IsEnabled so that toolkits started later join the bus.
        bool enableToolkits = true;
    };

    // Connects to the accessibility bus; null, with the reason in `error`, when there is none.
    static std::unique_ptr<AtspiAccessibility> connect(const Options& options,
                                                       std::string* error = nullptr);
    ~AtspiAccessibility() override;

    void setWindowSystemBridge(const WindowSystemBridge* bridge);
    // Calls sent to apps since the start (for benchmarks: round trips per element).
    std::uint64_t callCount() const;
    // The element's bus name and object path, for messages and tests.
    std::optional<std::pair<std::string, std::string>> address(const Element& element) const;
    // The element at a bus name and object path (as the bus's events name their sources).
    Element elementAt(const std::string& bus, const std::string& path) const;
    // The accessibility bus's address, for listeners of its events.
    const std::string& busAddress() const;

    // Accessibility
    bool isProcessTrusted() const override;
    Element systemWideElement() const override;
    Element applicationElement(ProcessID pid) const override;
    AXResult<std::vector<AttributeAnswer>>
    copyMultipleAttributeValues(const Element& element,
                                const std::vector<std::string>& names) const override;
    AXResult<Value> copyAttributeValue(const Element& element,
                                       std::string_view name) const override;
    AXResult<Value> copyParameterizedAttributeValue(const Element& element, std::string_view name,
                                                    const Value& parameter) const override;
    AXResult<std::vector<std::string>> copyActionNames(const Element& element) const override;
    AXResult<bool> isAttributeSettable(const Element& element,
                                       std::string_view name) const override;
    AXError setAttributeValue(const Element& element, std::string_view name,
                              const Value& value) const override;
    AXError performAction(const Element& element, std::string_view action) const override;
    AXResult<Element> elementAtPosition(const Element& application, double x,
                                        double y) const override;
    AXError setMessagingTimeout(const Element& element, double seconds) const override;
    AXResult<ProcessID> pid(const Element& element) const override;
    std::optional<std::uint32_t> windowNumber(const Element& window) const override;
    std::optional<std::vector<TreeReadEntry>>
    readTree(const Element& root, const TreeReadRequest& request) const override;
    std::optional<std::vector<TreeReadEntry>>
    readElements(const std::vector<ElementReadRequest>& requests) const override;
    int callWindow() const override;

    struct Impl;

private:
    explicit AtspiAccessibility(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::ax
