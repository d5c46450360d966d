#pragma once
// A deterministic accessibility backend built from JSON fixtures.
//
// A fixture describes apps, their windows and menu bars, and element trees (roles,
// subroles, titles, values, frames, actions, states and any further attribute). A script of
// changes can be attached that is applied between calls: an element added, removed,
// recreated (same content, new identity) or changed, an app that stops answering or answers
// slowly, trust withdrawn. Time passes only on the injected clock: a slow app advances it by
// its delay, an app that does not answer by the messaging time-out.
//
// Fixture shape (all keys optional unless noted):
//   { "trusted": true, "focusedApp": 501,
//     "apps": [ { "pid": 501 (required), "name": "Notes", "bundleIdentifier": "...",
//                 "focused": "<element id>", "windows": [<element>...], "menuBar": <element>,
//                 "settable": [<attribute>...],
//                 "attributes": {...}, "respond": "normal"|"slow"|"unresponsive", "delay": 0.5 } ],
//     "script": [ { "afterCalls": 3, "changes": [<change>...] } ] }
//   element: { "id": "save", "role": "AXButton", "subrole", "title", "description", "value",
//              "identifier", "help", "roleDescription", "placeholder", "url", "selected",
//              "expanded", "enabled", "minimized", "frame": [x, y, w, h],
//              "actions": [...], "settable": [...], "windowNumber": 7,
//              "layout": {"lineHeight": 16, "charWidth": 8, "scroll": 0},
//              "attributes": { "AXName": <value> }, "children": [<element>...] }
//   A text with a "layout" is laid out in lines at its line breaks (each character charWidth
//   wide, each line lineHeight high, the first `scroll` lines above the element's top): it
//   answers "AXVisibleCharacterRange" (the lines within its frame and its window's),
//   "AXLineRangeForIndex" and the boxes of its ranges line by line. Without one, a text has no
//   lines, and its glyphs spread evenly over one line of its frame.
//   value: a string, number or bool; {"point": [x, y]}, {"size": [w, h]},
//          {"rect": [x, y, w, h]}, {"range": [location, length]}, {"url": "..."},
//          {"element": "<id>"}, {"elements": ["<id>", ...]}
//   change: {"op": "set", "element", "attribute", "value" (null removes)},
//           {"op": "insert", "parent", "index" (default: append), "element"},
//           {"op": "remove", "element"}, {"op": "recreate", "element"},
//           {"op": "respond", "pid", "mode", "delay"}, {"op": "trust", "value"},
//           {"op": "focus", "pid", "element"}, {"op": "actions", "element", "actions"}

#include "platform/accessibility/Accessibility.h"
#include "platform/clock/Clock.h"

#include <atomic>
#include <boost/json/value.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace torvane::platform::ax {

class FixtureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SimulatedAccessibility final : public Accessibility {
public:
    struct CallCounts {
        int batched = 0;       // multi-attribute requests
        int single = 0;        // single attribute reads
        int parameterized = 0; // parameterised reads
        int actionNames = 0;
        int settable = 0;
        int writes = 0;
        int performed = 0;
        int hitTests = 0;
        int severalElements = 0; // reads of several elements at once
        int elementsRead = 0;    // the elements those reads asked about
        int total() const {
            return batched + single + parameterized + actionNames + settable + writes + performed +
                   hitTests + severalElements;
        }
    };

    enum class Responsiveness { normal, slow, unresponsive };

    explicit SimulatedAccessibility(Clock& clock);
    ~SimulatedAccessibility() override;

    // Loads a fixture (adds its apps to those already loaded); throws FixtureError.
    void load(const boost::json::value& fixture);
    void loadFile(const std::filesystem::path& path);
    // Applies one scripted change now; throws FixtureError for a malformed change.
    void applyChange(const boost::json::value& change);

    // The current handle of a fixture element (it changes when the element is recreated);
    // a null element when there is none.
    Element element(std::string_view fixtureID) const;
    std::string fixtureID(const Element& element) const;

    CallCounts calls() const;
    void resetCallCounts();
    // How many single reads asked for one attribute name.
    int singleReads(std::string_view name) const;
    // Every (fixture id, name) pair that was read singly or in a batch, in call order.
    std::vector<std::pair<std::string, std::string>> readLog() const;
    // Whether reads are logged (on by default; benchmarks switch it off).
    void setReadLogging(bool on);
    std::vector<std::pair<std::string, std::string>> performedActions() const;

    void setTrusted(bool trusted);
    // The calls a read of several elements is best sent with at most (0 at first: no bound).
    void setCallWindow(int calls);
    void setResponsiveness(ProcessID pid, Responsiveness mode, double delay = 0);

    // Answers an app gives that a fixture cannot describe: an action or attribute write that
    // times out, fails part way or has an effect. A hook runs outside the backend's lock with
    // the element's fixture id, before the backend acts, and may apply changes; an answer it
    // gives is the call's answer (the backend then does nothing of its own), none lets the
    // backend answer.
    using ActionHook = std::function<std::optional<AXError>(const std::string& fixtureID,
                                                            std::string_view action)>;
    using WriteHook = std::function<std::optional<AXError>(
        const std::string& fixtureID, std::string_view attribute, const Value& value)>;
    void setActionHook(ActionHook hook);
    void setWriteHook(WriteHook hook);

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
    // One request for all the elements, as an app that answers many requests in flight at
    // once meets it: slowed once, by its slowest app.
    std::optional<std::vector<TreeReadEntry>>
    readElements(const std::vector<ElementReadRequest>& requests) const override;
    int callWindow() const override;

private:
    struct State;
    // The hook's answer for a live element of this backend, none otherwise.
    std::optional<AXError>
    hooked(const Element& element,
           const std::function<std::optional<AXError>(const std::string&)>& ask) const;

    Clock& clock_;
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
    ActionHook actionHook_;
    WriteHook writeHook_;
    std::atomic<int> callWindow_{0};
};

} // namespace torvane::platform::ax
