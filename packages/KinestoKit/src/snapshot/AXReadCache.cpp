#include "KinestoKit/snapshot/AXReadCache.h"

#include <algorithm>

namespace kinesto {

namespace {

thread_local AXReadCache* currentCache = nullptr;

const std::string* stringIn(const OptionalValue& v) {
    return ax::asString(v);
}

// A read entry's answers as the cache keeps them: a value, or none where there was none.
std::vector<OptionalValue> valuesOf(std::vector<ax::AttributeAnswer>& attributes) {
    std::vector<OptionalValue> values;
    values.reserve(attributes.size());
    for (auto& a : attributes) {
        values.push_back(a.error == ax::AXError::success ? std::move(a.value) : std::nullopt);
    }
    return values;
}

} // namespace

const std::vector<std::string>& renderedAttributes() {
    static const std::vector<std::string> names = {
        "AXRole",           "AXSubrole",     "AXRoleDescription",
        "AXTitle",          "AXDescription", "AXHelp",
        "AXValue",          "AXIdentifier",  "AXSelected",
        "AXExpanded",       "AXEnabled",     "AXPlaceholderValue",
        "AXPlaceholder",    "AXPosition",    "AXSize",
        "AXChildren",       "AXRows",        "AXContents",
        "AXVisibleChildren", "AXElementBusy"};
    return names;
}

bool isBlank(std::string_view text) {
    // Whitespace and newlines: ASCII blanks plus the common Unicode spaces.
    return trimmed(text).empty();
}

std::size_t whitespaceLengthAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) {
        return 0;
    }
    std::size_t len = 0;
    auto isSpaceAt = [&]() -> bool {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            len = 1;
            return true;
        }
        // U+0085, U+00A0 (C2 85 / C2 A0), U+2000-U+200A, U+2028, U+2029, U+202F, U+205F
        // (E2 80 xx / E2 81 9F), U+3000 (E3 80 80), U+1680 (E1 9A 80)
        if (c == 0xC2 && i + 1 < text.size()) {
            unsigned char d = static_cast<unsigned char>(text[i + 1]);
            if (d == 0x85 || d == 0xA0) {
                len = 2;
                return true;
            }
        }
        if (c == 0xE2 && i + 2 < text.size()) {
            unsigned char d = static_cast<unsigned char>(text[i + 1]);
            unsigned char e = static_cast<unsigned char>(text[i + 2]);
            if (d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF)) {
                len = 3;
                return true;
            }
            if (d == 0x81 && e == 0x9F) {
                len = 3;
                return true;
            }
        }
        if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0x80) {
            len = 3;
            return true;
        }
        if (c == 0xE1 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9A &&
            static_cast<unsigned char>(text[i + 2]) == 0x80) {
            len = 3;
            return true;
        }
        return false;
    };
    return isSpaceAt() ? len : 0;
}

std::string trimmed(std::string_view text) {
    auto isSpaceAt = [&](std::size_t i, std::size_t& len) -> bool {
        len = whitespaceLengthAt(text, i);
        return len > 0;
    };
    std::size_t begin = 0;
    std::size_t len = 0;
    while (begin < text.size() && isSpaceAt(begin, len)) {
        begin += len;
    }
    std::size_t end = text.size();
    // Walk back to the start of each trailing character and test it.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (isSpaceAt(start, len) && start + len == end) {
            end = start;
        } else {
            break;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

AXReadCache::Reader AXReadCache::Reader::live() {
    Reader r;
    r.attributes =
        [](const Element& e,
           const std::vector<std::string>& names) -> std::optional<std::vector<OptionalValue>> {
        if (!e.backend()) {
            return std::nullopt;
        }
        auto answer = e.backend()->copyMultipleAttributeValues(e, names);
        if (answer.error != ax::AXError::success || !answer.value ||
            answer.value->size() != names.size()) {
            return std::nullopt;
        }
        std::vector<OptionalValue> out;
        out.reserve(names.size());
        for (auto& a : *answer.value) {
            out.push_back(a.error == ax::AXError::success ? a.value : std::nullopt);
        }
        return out;
    };
    r.attribute = [](const Element& e, std::string_view name) -> OptionalValue {
        if (!e.backend()) {
            return std::nullopt;
        }
        auto answer = e.backend()->copyAttributeValue(e, name);
        return answer.error == ax::AXError::success ? answer.value : std::nullopt;
    };
    r.actions = [](const Element& e) -> std::optional<std::vector<std::string>> {
        if (!e.backend()) {
            return std::nullopt;
        }
        auto answer = e.backend()->copyActionNames(e);
        return answer.error == ax::AXError::success ? answer.value : std::nullopt;
    };
    r.isSettable = [](const Element& e, std::string_view name) {
        if (!e.backend()) {
            return false;
        }
        auto answer = e.backend()->isAttributeSettable(e, name);
        return answer.error == ax::AXError::success && answer.value.value_or(false);
    };
    r.tree =
        [](const Element& root,
           const ax::TreeReadRequest& request) -> std::optional<std::vector<ax::TreeReadEntry>> {
        if (!root.backend()) {
            return std::nullopt;
        }
        return root.backend()->readTree(root, request);
    };
    r.elements = [](const std::vector<ax::ElementReadRequest>& requests)
        -> std::optional<std::vector<ax::TreeReadEntry>> {
        if (requests.empty() || !requests.front().element.backend()) {
            return std::nullopt;
        }
        const auto* backend = requests.front().element.backend();
        for (auto& r : requests) {
            if (r.element.backend() != backend) {
                return std::nullopt;
            }
        }
        return backend->readElements(requests);
    };
    return r;
}

AXReadCache::Scope::Scope(AXReadCache* cache)
    : previous_(currentCache) {
    currentCache = cache;
}

AXReadCache::Scope::~Scope() {
    currentCache = previous_;
}

AXReadCache* AXReadCache::current() {
    return currentCache;
}

void AXReadCache::Entry::store(std::string_view name, OptionalValue value) {
    for (auto& [n, v] : known) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    if (known.empty()) {
        known.reserve(24);
    }
    known.emplace_back(std::string(name), std::move(value));
}

AXReadCache::AXReadCache(std::vector<std::string> prefetching, Reader reader)
    : prefetched_(std::move(prefetching))
    , prefetchedSet_(prefetched_.begin(), prefetched_.end())
    , reader_(std::move(reader)) {}

std::optional<OptionalValue> AXReadCache::kept(const Element& element,
                                               std::string_view name) const {
    std::lock_guard lock(lock_);
    auto it = entries_.find(element);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    if (auto* known = it->second.find(name)) {
        return *known;
    }
    return std::nullopt;
}

std::unordered_map<Element, Element, ax::ElementHash> AXReadCache::parentsFromChildren() const {
    std::unordered_map<Element, Element, ax::ElementHash> parents;
    std::lock_guard lock(lock_);
    for (auto& [element, entry] : entries_) {
        auto* children = entry.find("AXChildren");
        auto* list = children && *children ? std::get_if<ElementList>(&**children) : nullptr;
        if (!list) {
            continue;
        }
        for (auto& child : *list) {
            parents.try_emplace(child, element);
        }
    }
    return parents;
}

std::optional<bool> AXReadCache::keptSettable(const Element& element, std::string_view name) const {
    std::lock_guard lock(lock_);
    auto it = entries_.find(element);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    auto found = it->second.settable.find(name);
    if (found == it->second.settable.end()) {
        return std::nullopt;
    }
    return found->second;
}

OptionalValue AXReadCache::value(const Element& element, std::string_view name) {
    if (prefetchedSet_.find(name) != prefetchedSet_.end()) {
        prefetch(element);
    }
    return cachedOrRead(element, name);
}

std::vector<OptionalValue> AXReadCache::values(const Element& element,
                                               const std::vector<std::string>& names) {
    batch(element, names);
    std::vector<OptionalValue> out;
    out.reserve(names.size());
    for (auto& n : names) {
        out.push_back(cachedOrRead(element, n));
    }
    return out;
}

void AXReadCache::prefetch(const Element& element) {
    bool wasPrefetched;
    {
        std::lock_guard lock(lock_);
        auto& entry = entries_[element];
        wasPrefetched = entry.prefetched;
        entry.prefetched = true;
    }
    if (!wasPrefetched) {
        batch(element, prefetched_);
    }
}

std::vector<std::string> AXReadCache::Entry::unknownOf(const Entry* entry,
                                                       const std::vector<std::string>& names) {
    std::vector<std::string> unknown;
    for (auto& n : names) {
        if ((!entry || !entry->isKnown(n)) &&
            std::find(unknown.begin(), unknown.end(), n) == unknown.end()) {
            unknown.push_back(n);
        }
    }
    return unknown;
}

void AXReadCache::Entry::askIdentityWithContent(const Entry* entry,
                                                std::vector<std::string>& names) {
    static const std::string identityNames[] = {"AXRole", "AXSubrole"};
    if (std::none_of(names.begin(), names.end(),
                     [](const std::string& n) { return ax::isSecureContentAttribute(n); })) {
        return;
    }
    for (auto& n : identityNames) {
        if ((!entry || !entry->isKnown(n)) &&
            std::find(names.begin(), names.end(), n) == names.end()) {
            names.push_back(n);
        }
    }
}

void AXReadCache::batch(const Element& element, const std::vector<std::string>& names) {
    std::vector<std::string> pending;
    {
        std::lock_guard lock(lock_);
        auto it = entries_.find(element);
        const Entry* entry = it == entries_.end() ? nullptr : &it->second;
        pending = Entry::unknownOf(entry, names);
        if (pending.size() < 2) {
            return;
        }
        Entry::askIdentityWithContent(entry, pending);
    }
    auto answer = reader_.attributes(element, pending);
    if (!answer || answer->size() != pending.size()) {
        return;
    }
    std::lock_guard lock(lock_);
    entries_[element].storeAnswers(pending, *answer);
}

void AXReadCache::Entry::keepActions(const ax::AXResult<std::vector<std::string>>& answer) {
    if (!hasActions) {
        actions = answer.error == ax::AXError::success ? answer.value : std::nullopt;
        hasActions = true;
    }
}

void AXReadCache::Entry::storeAnswers(const std::vector<std::string>& names,
                                      std::vector<OptionalValue>& answers) {
    bool content = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (ax::isSecureContentAttribute(names[i])) {
            content = true;
        } else if (!isKnown(names[i])) {
            store(names[i], std::move(answers[i]));
        }
    }
    auto text = [&](std::string_view name) -> std::optional<std::string> {
        auto* v = find(name);
        auto* s = v ? stringIn(*v) : nullptr;
        return s ? std::optional(*s) : std::nullopt;
    };
    // A secure field's content is never kept, even when the platform handed it over.
    if (!content || isSecureTextField(text("AXRole"), text("AXSubrole"))) {
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (ax::isSecureContentAttribute(names[i]) && !isKnown(names[i])) {
            store(names[i], std::move(answers[i]));
        }
    }
}

void AXReadCache::prefetchTree(const Element& root, int maxElements, int maxDepth,
                               const std::atomic<bool>* stop) {
    if (!reader_.tree) {
        return;
    }
    // The focus costs a tree read nothing more (it is one of the states it reads anyway), and
    // lets the snapshot find the focused element without walking the window a second time.
    ax::TreeReadRequest request;
    request.attributes = prefetched_;
    const bool readsFocus =
        prefetchedSet_.find(std::string_view("AXFocused")) == prefetchedSet_.end();
    if (readsFocus) {
        request.attributes.push_back("AXFocused");
    }
    request.actions = true;
    request.settable = {"AXValue", "AXFocused"};
    request.maxElements = maxElements;
    request.maxDepth = maxDepth;
    request.stop = stop;
    auto entries = reader_.tree(root, request);
    if (!entries) {
        return;
    }
    std::lock_guard lock(lock_);
    for (auto& e : *entries) {
        if (e.error != ax::AXError::success || e.attributes.size() != request.attributes.size()) {
            continue;
        }
        auto answers = valuesOf(e.attributes);
        auto& entry = entries_[e.element];
        entry.prefetched = true;
        if (readsFocus) {
            if (!entry.isKnown("AXFocused")) {
                entry.store("AXFocused", std::move(answers.back()));
            }
            answers.pop_back();
        }
        entry.storeAnswers(prefetched_, answers);
        if (e.actions) {
            entry.keepActions(*e.actions);
        }
        for (std::size_t i = 0; i < e.settable.size() && i < request.settable.size(); ++i) {
            if (e.settable[i].error == ax::AXError::success) {
                entry.settable.try_emplace(request.settable[i],
                                           e.settable[i].value.value_or(false));
            }
        }
    }
}

void AXReadCache::batchElements(const std::vector<ax::ElementReadRequest>& requests) {
    if (!reader_.elements) {
        return;
    }
    std::vector<ax::ElementReadRequest> pending;
    {
        std::lock_guard lock(lock_);
        for (auto& request : requests) {
            auto it = entries_.find(request.element);
            const Entry* entry = it == entries_.end() ? nullptr : &it->second;
            ax::ElementReadRequest asked{request.element,
                                         Entry::unknownOf(entry, request.attributes),
                                         request.actions && !(entry && entry->hasActions)};
            Entry::askIdentityWithContent(entry, asked.attributes);
            if (!asked.attributes.empty() || asked.actions) {
                pending.push_back(std::move(asked));
            }
        }
    }
    if (pending.empty()) {
        return;
    }
    auto entries = reader_.elements(pending);
    if (!entries || entries->size() != pending.size()) {
        return;
    }
    std::lock_guard lock(lock_);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto& e = (*entries)[i];
        auto& asked = pending[i];
        if (e.error != ax::AXError::success || e.attributes.size() != asked.attributes.size()) {
            continue;
        }
        auto answers = valuesOf(e.attributes);
        auto& entry = entries_[asked.element];
        entry.storeAnswers(asked.attributes, answers);
        if (asked.actions && e.actions) {
            entry.keepActions(*e.actions);
        }
    }
}

OptionalValue AXReadCache::cachedOrRead(const Element& element, std::string_view name) {
    auto text = [&](std::string_view n) -> std::optional<std::string> {
        auto v = value(element, n);
        auto* s = stringIn(v);
        return s ? std::optional(*s) : std::nullopt;
    };
    if (isPasswordText(name, text)) {
        return std::nullopt;
    }
    if (auto known = kept(element, name)) {
        return std::move(*known);
    }
    auto answer = reader_.attribute(element, name);
    std::lock_guard lock(lock_);
    entries_[element].store(name, answer);
    return answer;
}

std::optional<std::vector<std::string>> AXReadCache::actions(const Element& element) {
    {
        std::lock_guard lock(lock_);
        auto it = entries_.find(element);
        if (it != entries_.end() && it->second.hasActions) {
            return it->second.actions;
        }
    }
    auto answer = reader_.actions(element);
    std::lock_guard lock(lock_);
    auto& entry = entries_[element];
    entry.actions = answer;
    entry.hasActions = true;
    return answer;
}

bool AXReadCache::isSettable(const Element& element, std::string_view name) {
    {
        std::lock_guard lock(lock_);
        auto it = entries_.find(element);
        if (it != entries_.end()) {
            if (auto s = it->second.settable.find(name); s != it->second.settable.end()) {
                return s->second;
            }
        }
    }
    bool answer = reader_.isSettable(element, name);
    std::lock_guard lock(lock_);
    entries_[element].settable.insert_or_assign(std::string(name), answer);
    return answer;
}

ElementList AXReadCache::children(const Element& element,
                                  const std::function<ElementList()>& compute) {
    {
        std::lock_guard lock(lock_);
        auto it = entries_.find(element);
        if (it != entries_.end() && it->second.children) {
            return *it->second.children;
        }
    }
    auto result = compute();
    std::lock_guard lock(lock_);
    entries_[element].children = result;
    return result;
}

namespace {

OptionalValue liveRead(const Element& element, std::string_view name) {
    if (!element.backend()) {
        return std::nullopt;
    }
    auto answer = element.backend()->copyAttributeValue(element, name);
    return answer.error == ax::AXError::success ? answer.value : std::nullopt;
}

} // namespace

OptionalValue attributeValue(const Element& element, std::string_view name) {
    if (auto* cache = AXReadCache::current()) {
        return cache->value(element, name);
    }
    auto readText = [&](std::string_view n) -> std::optional<std::string> {
        auto v = liveRead(element, n);
        if (auto* s = stringIn(v)) {
            return *s;
        }
        return std::nullopt;
    };
    if (isPasswordText(name, readText)) {
        return std::nullopt;
    }
    return liveRead(element, name);
}

std::optional<std::string> stringValue(const Element& element, std::string_view name) {
    auto v = attributeValue(element, name);
    auto* s = stringIn(v);
    if (!s || isBlank(*s)) {
        return std::nullopt;
    }
    return *s;
}

std::optional<bool> boolValue(const Element& element, std::string_view name) {
    auto v = attributeValue(element, name);
    if (!v) {
        return std::nullopt;
    }
    if (auto* b = std::get_if<bool>(&*v)) {
        return *b;
    }
    if (auto* n = std::get_if<ax::Number>(&*v)) {
        if (n->value == 0 || n->value == 1) {
            return n->value == 1;
        }
    }
    return std::nullopt;
}

std::optional<Element> copyElement(const Element& element, std::string_view name) {
    auto v = attributeValue(element, name);
    if (auto* e = ax::asElement(v)) {
        return *e;
    }
    return std::nullopt;
}

std::optional<ElementList> copyArray(const Element& element, std::string_view name) {
    auto v = attributeValue(element, name);
    if (auto* l = ax::asElementList(v)) {
        return *l;
    }
    return std::nullopt;
}

bool isSettable(const Element& element, std::string_view name) {
    if (auto* cache = AXReadCache::current()) {
        return cache->isSettable(element, name);
    }
    if (!element.backend()) {
        return false;
    }
    auto answer = element.backend()->isAttributeSettable(element, name);
    return answer.error == ax::AXError::success && answer.value.value_or(false);
}

std::optional<std::vector<std::string>> copyActions(const Element& element) {
    if (auto* cache = AXReadCache::current()) {
        return cache->actions(element);
    }
    if (!element.backend()) {
        return std::nullopt;
    }
    auto answer = element.backend()->copyActionNames(element);
    return answer.error == ax::AXError::success ? answer.value : std::nullopt;
}

ax::ProcessID pid(const Element& element) {
    if (!element.backend()) {
        return 0;
    }
    auto answer = element.backend()->pid(element);
    return answer.isOk() ? *answer.value : 0;
}

} // namespace kinesto
