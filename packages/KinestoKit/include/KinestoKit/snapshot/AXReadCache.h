#pragma once
// One capture's memory of accessibility reads.
//
// The first read of any prefetched attribute of an element fetches the whole prefetched
// list of that element in one batched request; later reads are answered from memory, and
// an attribute the element lacks is remembered as absent. A cache lives for one capture
// and is bound as the current cache of the thread for the duration of a walk, so the
// attribute helpers below go through it.

#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/SecureText.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kinesto {

namespace ax = torvane::platform::ax;
using ax::Element;
using ax::ElementList;
using ax::OptionalValue;
using ax::Value;

// The 19 attributes the renderer, the builder and the capture read of nearly every element.
const std::vector<std::string>& renderedAttributes();

class AXReadCache {
public:
    struct Reader {
        std::function<std::optional<std::vector<OptionalValue>>(const Element&,
                                                                const std::vector<std::string>&)>
            attributes;
        std::function<OptionalValue(const Element&, std::string_view)> attribute;
        std::function<std::optional<std::vector<std::string>>(const Element&)> actions;
        std::function<bool(const Element&, std::string_view)> isSettable;
        // Reads a whole subtree at once, where the backend reads many elements in parallel;
        // none when it reads element by element. It answers for the four functions above, so
        // a reader that replaces one of them replaces or clears this one too.
        std::function<std::optional<std::vector<ax::TreeReadEntry>>(const Element&,
                                                                    const ax::TreeReadRequest&)>
            tree;
        // Reads several elements at once, where the backend has their requests in flight
        // together; none when it reads element by element. Like `tree`, it answers for the
        // functions above.
        std::function<std::optional<std::vector<ax::TreeReadEntry>>(
            const std::vector<ax::ElementReadRequest>&)>
            elements;

        // Reads through each element's own backend.
        static Reader live();
    };

    // Binds a cache as the thread's current cache for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(AXReadCache* cache);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AXReadCache* previous_;
    };

    explicit AXReadCache(std::vector<std::string> prefetching = renderedAttributes(),
                         Reader reader = Reader::live());
    AXReadCache(const AXReadCache&) = delete;
    AXReadCache& operator=(const AXReadCache&) = delete;

    static AXReadCache* current();

    OptionalValue value(const Element& element, std::string_view name);
    std::vector<OptionalValue> values(const Element& element,
                                      const std::vector<std::string>& names);
    std::optional<std::vector<std::string>> actions(const Element& element);
    bool isSettable(const Element& element, std::string_view name);
    ElementList children(const Element& element, const std::function<ElementList()>& compute);
    // Reads the still unknown names of an element in one request (nothing for fewer than two).
    void batch(const Element& element, const std::vector<std::string>& names);
    // Fills the cache for a subtree in one go, when the reader reads trees: the prefetched
    // names, "AXFocused", the action names and whether "AXValue" and "AXFocused" are settable
    // of at most `maxElements` elements in outline order. Elements it could not read are left
    // to later reads. Setting `stop` from another thread ends the read early.
    void prefetchTree(const Element& root, int maxElements, int maxDepth,
                      const std::atomic<bool>* stop = nullptr);
    // Reads the still unknown names (and, where asked, the action names) of several elements
    // in one request, when the reader reads several elements at once; elements it could not
    // read are left to later reads.
    void batchElements(const std::vector<ax::ElementReadRequest>& requests);
    // What the cache keeps for a name, as stored and without any rule applied: nothing when the
    // name is unknown, an absent value when it is known to be absent. A secure field's
    // content is never among it.
    std::optional<OptionalValue> kept(const Element& element, std::string_view name) const;
    // The parent of every element that a kept child list names, by those lists.
    std::unordered_map<Element, Element, ax::ElementHash> parentsFromChildren() const;
    // Whether the cache knows an attribute of the element to be settable; nothing when unknown.
    std::optional<bool> keptSettable(const Element& element, std::string_view name) const;

    const std::vector<std::string>& prefetched() const { return prefetched_; }

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using NameSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

    struct Entry {
        // Every name whose answer is known: a value, or none for an absent attribute. A
        // flat list: an element has a few dozen names at most, and one allocation beats
        // a node per name.
        std::vector<std::pair<std::string, OptionalValue>> known;
        bool prefetched = false;
        std::optional<std::vector<std::string>> actions;
        bool hasActions = false;
        std::unordered_map<std::string, bool, StringHash, std::equal_to<>> settable;
        std::optional<ElementList> children;

        void store(std::string_view name, OptionalValue value);
        // Stores the answers of the names not known yet, a text field's content only once the
        // element's role and subrole, as now known, say it is no secure field.
        void storeAnswers(const std::vector<std::string>& names,
                          std::vector<OptionalValue>& answers);
        // The names of a request that the entry (none: an element not read yet) does not know
        // yet, each once.
        static std::vector<std::string> unknownOf(const Entry* entry,
                                                  const std::vector<std::string>& names);
        // Whether content may be kept depends on what the element is, not on which names a
        // caller happened to ask for: a request for content also asks for whichever of the
        // role and subrole the entry does not know.
        static void askIdentityWithContent(const Entry* entry, std::vector<std::string>& names);
        // The action names a read answered, unless they are known already.
        void keepActions(const ax::AXResult<std::vector<std::string>>& answer);
        bool isKnown(std::string_view name) const { return find(name) != nullptr; }
        const OptionalValue* find(std::string_view name) const {
            for (auto& [n, v] : known) {
                if (n == name) {
                    return &v;
                }
            }
            return nullptr;
        }
    };

    void prefetch(const Element& element);
    OptionalValue cachedOrRead(const Element& element, std::string_view name);

    std::vector<std::string> prefetched_;
    NameSet prefetchedSet_;
    Reader reader_;
    mutable std::mutex lock_;
    std::unordered_map<Element, Entry, ax::ElementHash> entries_;
};

// Attribute helpers: through the current cache when one is bound, else live. Neither path
// ever answers the value or selected text of a secure text field.
OptionalValue attributeValue(const Element& element, std::string_view name);
// A string whose trimmed form is not empty (returned untrimmed).
std::optional<std::string> stringValue(const Element& element, std::string_view name);
std::optional<bool> boolValue(const Element& element, std::string_view name);
std::optional<Element> copyElement(const Element& element, std::string_view name);
std::optional<ElementList> copyArray(const Element& element, std::string_view name);
bool isSettable(const Element& element, std::string_view name);
std::optional<std::vector<std::string>> copyActions(const Element& element);
// The owning process; 0 when it cannot be told.
ax::ProcessID pid(const Element& element);

// The secure-field rule: the platform layer's one pair of predicates, used by every reader.
using ax::isPasswordText;
using ax::isSecureTextField;

// Text helpers shared by the toolkit.
bool isBlank(std::string_view text);
std::string trimmed(std::string_view text);
// The length in bytes of the white-space or newline character that starts at byte `i`
// (ASCII blanks and the Unicode spaces), 0 when there is none.
std::size_t whitespaceLengthAt(std::string_view text, std::size_t i);

} // namespace kinesto
