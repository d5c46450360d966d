#include "KinestoKit/snapshot/ElementActions.h"

#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/snapshot/ElementText.h"

#include <algorithm>
#include <cctype>

namespace kinesto {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return lowercased(a) == lowercased(b);
}

bool isMenuRole(std::string_view role) {
    return role == "AXMenuBar" || role == "AXMenuBarItem" || role == "AXMenu" ||
           role == "AXMenuItem";
}

bool neverListed(std::string_view action) {
    return action == "AXPress" || action == "AXShowDefaultUI" || action == "AXShowAlternateUI" ||
           action == "AXShowMenu" || action == "AXConfirm" || action == "AXScrollToVisible";
}

// Whether a white-space character ends right before byte `i`.
bool followsSpace(std::string_view text, std::size_t i) {
    std::size_t start = i;
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
            break;
        }
    }
    return start < i && whitespaceLengthAt(text, start) == i - start;
}

void skipSpaces(std::string_view text, std::size_t& i) {
    while (auto n = whitespaceLengthAt(text, i)) {
        i += n;
    }
}

// Where a label starts at or after `from`: at the start of the text or after white space,
// followed by optional white space and a colon. Answers the label's position and the
// position just after the colon.
std::optional<std::pair<std::size_t, std::size_t>>
labelAt(std::string_view text, std::string_view label, std::size_t from) {
    // The labels are ASCII: fold only ASCII letters, so that every position found in the
    // folded copy is the same position in the text (a full lower-casing can change the
    // length of other characters, such as a dotted capital I).
    std::string lower(text);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    std::size_t pos = from;
    while (pos <= lower.size()) {
        auto hit = lower.find(label, pos);
        if (hit == std::string::npos) {
            return std::nullopt;
        }
        bool startOK = hit == 0 || followsSpace(text, hit);
        std::size_t after = hit + label.size();
        std::size_t i = after;
        skipSpaces(text, i);
        if (startOK && i < text.size() && text[i] == ':') {
            return std::pair{hit, i + 1};
        }
        pos = after;
    }
    return std::nullopt;
}

} // namespace

bool hasPrimaryClickAction(const std::vector<std::string>& actions) {
    return std::any_of(actions.begin(), actions.end(), [](const std::string& a) {
        return equalsIgnoringCase(a, "AXPress") || equalsIgnoringCase(a, "AXConfirm") ||
               equalsIgnoringCase(a, "AXOpen");
    });
}

bool isGenericPrimaryActionSummaryBoundary(std::string_view role,
                                           const std::vector<std::string>& actions) {
    return (role == "AXGroup" || role == "AXUnknown") && hasPrimaryClickAction(actions);
}

std::vector<std::string> meaningfulRawActions(const std::vector<std::string>& actions,
                                              std::string_view role) {
    bool verticalPaging = role == "AXScrollArea" &&
                          std::any_of(actions.begin(), actions.end(), [](const std::string& a) {
                              return a == "AXScrollUpByPage" || a == "AXScrollDownByPage";
                          });
    std::vector<std::string> out;
    for (auto& a : actions) {
        if (neverListed(a)) {
            continue;
        }
        if (isMenuRole(role) && (a == "AXCancel" || a == "AXPick")) {
            continue;
        }
        if (verticalPaging && (a == "AXScrollLeftByPage" || a == "AXScrollRightByPage")) {
            continue;
        }
        out.push_back(a);
    }
    return out;
}

std::optional<std::string> accessibilityActionDescriptionName(std::string_view action) {
    auto name = labelAt(action, "name", 0);
    if (!name) {
        return std::nullopt;
    }
    std::size_t start = name->second;
    skipSpaces(action, start);
    std::size_t end = action.size();
    for (auto label : {"target", "selector", "button clicked"}) {
        if (auto hit = labelAt(action, label, start)) {
            end = std::min(end, hit->first);
        }
    }
    auto value = trimmed(action.substr(start, end - start));
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

std::string secondaryActionDisplayName(std::string_view action) {
    if (auto name = accessibilityActionDescriptionName(action)) {
        return *name;
    }
    if (action == "AXZoomWindow") {
        return "zoom the window";
    }
    std::string_view rest = action;
    if (rest.starts_with("AX")) {
        rest.remove_prefix(2);
    }
    return splitCamelCase(replacingAll(rest, "ByPage", ""));
}

std::string normalizedSecondaryActionName(std::string_view name) {
    std::string text = trimmed(name);
    std::replace(text.begin(), text.end(), '_', ' ');
    std::replace(text.begin(), text.end(), '-', ' ');
    std::string joined;
    std::size_t i = 0;
    while (i < text.size()) {
        skipSpaces(text, i);
        std::size_t j = i;
        while (j < text.size() && whitespaceLengthAt(text, j) == 0) {
            ++j;
        }
        if (j > i) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined.append(text, i, j - i);
        }
        i = j;
    }
    return lowercased(joined);
}

std::set<std::string> normalizedSecondaryActionCandidates(std::string_view name) {
    std::set<std::string> out;
    auto n = normalizedSecondaryActionName(name);
    if (!n.empty()) {
        out.insert(n);
    }
    if (auto described = accessibilityActionDescriptionName(name)) {
        auto d = normalizedSecondaryActionName(*described);
        if (!d.empty()) {
            out.insert(d);
        }
    }
    return out;
}

bool secondaryActionNamesEquivalent(std::string_view a, std::string_view b) {
    auto ca = normalizedSecondaryActionCandidates(a);
    auto cb = normalizedSecondaryActionCandidates(b);
    return std::any_of(ca.begin(), ca.end(), [&](const std::string& x) { return cb.count(x); });
}

std::vector<std::string> meaningfulActions(const std::vector<std::string>& actions,
                                           std::string_view role) {
    auto raw = meaningfulRawActions(actions, role);
    std::vector<std::string> display;
    display.reserve(raw.size());
    for (auto& r : raw) {
        display.push_back(secondaryActionDisplayName(r));
    }
    std::vector<std::string> out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool clash = false;
        for (std::size_t j = 0; j < raw.size() && !clash; ++j) {
            clash = j != i && secondaryActionNamesEquivalent(display[i], display[j]);
        }
        for (std::size_t k = 0; k < actions.size() && !clash; ++k) {
            clash = actions[k] != raw[i] && equalsIgnoringCase(actions[k], display[i]);
        }
        out.push_back(clash ? raw[i] : display[i]);
    }
    return out;
}

} // namespace kinesto
