#pragma once
// The accessibility layer: what the toolkit asks of other apps' accessibility elements.
//
// Attribute, role, subrole and action names are the toolkit's own vocabulary ("AXRole",
// "AXButton", "AXPress", ...); a backend maps its platform's roles, states and actions
// onto them. Text ranges count UTF-16 code units whatever the platform counts in. Every
// call that reaches another app waits at most the messaging time-out of that element (or
// of its app, or the global one) and answers `cannotComplete` when it runs out.

#include "platform/accessibility/AXValue.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::ax {

enum class AXError {
    success,
    failure,
    illegalArgument,
    invalidElement,
    cannotComplete, // the app did not answer within the messaging time-out
    attributeUnsupported,
    actionUnsupported,
    parameterizedAttributeUnsupported,
    noValue,
    apiDisabled, // this process is not trusted for accessibility
    notImplemented,
};

const char* toString(AXError error);
// The error's number as accessibility APIs conventionally report it (0 for success,
// negative for failures), for messages that name it.
int code(AXError error);

template <class T>
struct AXResult {
    AXError error = AXError::failure;
    std::optional<T> value;

    static AXResult ok(T v) { return AXResult{AXError::success, std::move(v)}; }
    static AXResult fail(AXError e) { return AXResult{e, std::nullopt}; }
    bool isOk() const { return error == AXError::success && value.has_value(); }
};

// One entry of a batched read: a value, or the reason there is none.
struct AttributeAnswer {
    AXError error = AXError::success;
    OptionalValue value;
};

using ProcessID = std::int32_t;

// What a tree read asks of every element of a subtree.
struct TreeReadRequest {
    // Read of every element, as by copyMultipleAttributeValues.
    std::vector<std::string> attributes;
    // Also each element's action names.
    bool actions = false;
    // Also whether these attributes of each element are settable.
    std::vector<std::string> settable;
    // How many elements at most, taken in depth-first order (the order an outline prints
    // them), and how deep below the root; 0 leaves either to the backend's own bound.
    int maxElements = 0;
    int maxDepth = 0;
    // Once set (by another thread), no further element is asked for; what is in flight is
    // awaited, and the entries read so far are answered.
    const std::atomic<bool>* stop = nullptr;
};

// One element of a tree read. `error` is the element's own (it could not be read at all);
// otherwise `attributes` is parallel to the request's names and `settable` to its settable
// names, and `actions` holds the action names' answer when they were asked for.
struct TreeReadEntry {
    Element element;
    AXError error = AXError::success;
    std::vector<AttributeAnswer> attributes;
    std::optional<AXResult<std::vector<std::string>>> actions;
    std::vector<AXResult<bool>> settable;
};

// One element of a read of several elements at once: the attributes to read of it, as by
// copyMultipleAttributeValues, and whether its action names too.
struct ElementReadRequest {
    Element element;
    std::vector<std::string> attributes;
    bool actions = false;
};

class Accessibility {
public:
    static constexpr double defaultMessagingTimeout = 6.0;

    virtual ~Accessibility() = default;

    // Whether this process may read other apps' elements.
    virtual bool isProcessTrusted() const = 0;
    // The element of the whole desktop: its "AXChildren" are the application elements of the
    // apps that joined the accessibility bus, and it knows the focused app and element.
    virtual Element systemWideElement() const = 0;
    virtual Element applicationElement(ProcessID pid) const = 0;

    // One round trip for many attributes; the answer list is parallel to `names`.
    virtual AXResult<std::vector<AttributeAnswer>>
    copyMultipleAttributeValues(const Element& element,
                                const std::vector<std::string>& names) const = 0;
    virtual AXResult<Value> copyAttributeValue(const Element& element,
                                               std::string_view name) const = 0;
    virtual AXResult<Value> copyParameterizedAttributeValue(const Element& element,
                                                            std::string_view name,
                                                            const Value& parameter) const = 0;
    virtual AXResult<std::vector<std::string>> copyActionNames(const Element& element) const = 0;
    virtual AXResult<bool> isAttributeSettable(const Element& element,
                                               std::string_view name) const = 0;
    virtual AXError setAttributeValue(const Element& element, std::string_view name,
                                      const Value& value) const = 0;
    virtual AXError performAction(const Element& element, std::string_view action) const = 0;
    // The deepest element of `application` (or of any app, for the system-wide element)
    // at a point in screen coordinates (top-left origin).
    virtual AXResult<Element> elementAtPosition(const Element& application, double x,
                                                double y) const = 0;
    // Sets the messaging time-out of one element, of a whole app (its application
    // element) or of every call (the system-wide element); 0 restores the default.
    virtual AXError setMessagingTimeout(const Element& element, double seconds) const = 0;
    // The process that owns the element.
    virtual AXResult<ProcessID> pid(const Element& element) const = 0;
    // The window server's number of a window element; absent when there is none.
    virtual std::optional<std::uint32_t> windowNumber(const Element& window) const = 0;
    // Reads a subtree, root first, with many requests to the app in flight at once, for
    // platforms whose apps answer one request at a time; the children that lead on are the
    // elements' "AXChildren". None (the default) when the backend reads element by element
    // as fast, and callers then read each element themselves. Entries come in depth-first
    // order.
    virtual std::optional<std::vector<TreeReadEntry>>
    readTree(const Element& root, const TreeReadRequest& request) const {
        return std::nullopt;
    }
    // Reads several elements of this backend with all their requests in flight at once,
    // each as copyMultipleAttributeValues and copyActionNames would; the entries are parallel
    // to the requests (no settable answers). None (the default) when the backend reads
    // element by element as fast.
    virtual std::optional<std::vector<TreeReadEntry>>
    readElements(const std::vector<ElementReadRequest>& requests) const {
        return std::nullopt;
    }
    // How many calls a read of several elements is best sent with at most (the calls the
    // backend keeps in flight); 0 when it has no such bound.
    virtual int callWindow() const { return 0; }
};

} // namespace torvane::platform::ax
