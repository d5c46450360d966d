#include "KinestoKit/input/SkyKeyboardDispatcher.h"

#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/input/SkyClickDispatcher.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"

#include <QString>
#include <mutex>

namespace kinesto {

using input::Route;
namespace win = torvane::platform::windows;
namespace Modifier = input::Modifier;

std::optional<SkyMenuKeyEquivalent> skyMenuKeyEquivalent(const ParsedKeyPress& key) {
    bool shortcut = false;
    int modifiers = 0;
    for (auto& m : key.modifiers) {
        shortcut = shortcut || m.flag == Modifier::control;
        modifiers |= m.flag == Modifier::shift   ? 1
                     : m.flag == Modifier::alt   ? 2
                     : m.flag == Modifier::super ? 4
                                                 : 0;
    }
    auto display = QString::fromStdString(key.displayValue);
    if (!shortcut || display.size() != 1) {
        return std::nullopt;
    }
    return SkyMenuKeyEquivalent{display.toUpper().toStdString(), modifiers};
}

bool skyMenuItemMatches(const std::optional<std::string>& cmdChar,
                        const std::optional<int>& cmdModifiers, const std::optional<bool>& enabled,
                        const SkyMenuKeyEquivalent& equivalent) {
    if (!cmdChar || enabled == false) {
        return false;
    }
    return QString::fromStdString(*cmdChar).toUpper().toStdString() == equivalent.character &&
           cmdModifiers.value_or(0) == equivalent.modifiers;
}

bool skyKeyWindowMatchesTarget(const std::vector<win::WindowInfo>& list, std::uint32_t windowID,
                               ax::ProcessID pid) {
    return skyClickWindowMatchesTarget(list, windowID, pid);
}

namespace SkyKeyboardDispatcher {

double keyWindowFallbackSettle() {
    static const double v = InputTiming::milliseconds("KINESTO_SKY_KEY_SETTLE_MS",
                                                      keyWindowFallbackSettleDefaultMilliseconds);
    return v;
}

double releaseSettle() {
    static const double v =
        InputTiming::milliseconds("KINESTO_SKY_KEY_RELEASE_MS", releaseSettleDefaultMilliseconds);
    return v;
}

namespace {

std::mutex& dispatchLock() {
    static std::mutex lock;
    return lock;
}

std::string focusFailure(const input::PostError& e) {
    return "click_method 'sky_click' synthetic target-focus event failed (" + e.reason + ")";
}

template <class Body>
void deliver(const SkyKeyboardTarget& target, const InputServices& s, Body&& body) {
    auto capability = windowRouteCapability(s);
    if (!capability.missingFacilities.empty()) {
        throw ComputerUseError::message("key_method 'sky_key' is unavailable: " +
                                        capability.unavailableReason());
    }
    std::lock_guard lock(dispatchLock());
    auto& desktop = s.input();
    if (desktop.appIsHidden(target.pid)) {
        throw ComputerUseError::stateUnavailable(
            "sky_key target app is hidden. Unhide it first; sky_key does not change window "
            "visibility.");
    }
    auto list = s.windows ? s.windows->windowList(win::allWindows, 0) : std::nullopt;
    if (!skyKeyWindowMatchesTarget(list.value_or(std::vector<win::WindowInfo>{}), target.windowID,
                                   target.pid)) {
        throw ComputerUseError::stateUnavailable(
            "sky_key target window no longer exists or is no longer owned by the target app. Run "
            "get_app_state again.");
    }
    const auto route = Route::toWindow(target.windowID, target.pid);
    auto front = s.apps ? s.apps->frontmostPID() : std::nullopt;
    if (front == target.pid) {
        body(route);
        return;
    }
    auto& clock = *s.clock;
    const double start = clock.now();
    if (auto e = desktop.setSyntheticFocus(target.windowID, target.pid, true)) {
        throw ComputerUseError::message(focusFailure(*e));
    }
    s.sleep(s.pacing.focusRecordSettle);
    auto endFocus = [&]() -> input::PostResult {
        auto e = desktop.setSyntheticFocus(target.windowID, target.pid, false);
        if (!e) {
            s.sleep(s.pacing.focusRecordSettle);
        }
        return e;
    };
    // The synthetic focus makes the window the app's key window as well.
    TimingLog::log("sky_key.activate", start, clock);
    try {
        double waited = clock.now();
        s.sleep(s.pacing.keyWindowFallbackSettle);
        TimingLog::log("sky_key.key_window", waited, clock);
        double delivered = clock.now();
        body(route);
        TimingLog::log("sky_key.deliver", delivered, clock);
    } catch (...) {
        endFocus();
        throw;
    }
    s.sleep(s.pacing.releaseSettle);
    if (auto e = endFocus()) {
        throw ComputerUseError::message(focusFailure(*e));
    }
    TimingLog::log("sky_key.total", start, clock);
}

// An item's facts as the menu search reads them.
struct MenuItemFacts {
    std::optional<std::string> role;
    std::optional<std::string> cmdChar;
    std::optional<int> cmdModifiers;
    std::optional<bool> enabled;
};

MenuItemFacts menuItemFacts(const std::vector<ax::AttributeAnswer>& answers) {
    // In the order of menuItemAttributes.
    MenuItemFacts f;
    auto value = [&](std::size_t i) -> const ax::OptionalValue& { return answers[i].value; };
    if (auto* s = ax::asString(value(0))) {
        f.role = *s;
    }
    if (auto* s = ax::asString(value(1))) {
        f.cmdChar = *s;
    }
    if (auto* n = value(2) ? std::get_if<ax::Number>(&*value(2)) : nullptr) {
        f.cmdModifiers = int(n->value);
    }
    if (auto* b = value(3) ? std::get_if<bool>(&*value(3)) : nullptr) {
        f.enabled = *b;
    } else if (auto* n = value(3) ? std::get_if<ax::Number>(&*value(3)) : nullptr) {
        f.enabled = n->value != 0;
    }
    return f;
}

const std::vector<std::string> menuItemAttributes = {"AXRole", "AXMenuItemCmdChar",
                                                     "AXMenuItemCmdModifiers", "AXEnabled"};

bool matches(const MenuItemFacts& f, const SkyMenuKeyEquivalent& equivalent) {
    return f.role == "AXMenuItem" &&
           skyMenuItemMatches(f.cmdChar, f.cmdModifiers, f.enabled, equivalent);
}

std::optional<ax::Element> firstMenuItem(const ax::Accessibility& a, const ax::Element& element,
                                         const SkyMenuKeyEquivalent& equivalent, int depth) {
    if (depth > 5) {
        return std::nullopt;
    }
    auto children = a.copyAttributeValue(element, "AXChildren");
    auto* list = ax::asElementList(children.value);
    if (!list) {
        return std::nullopt;
    }
    for (auto& child : *list) {
        auto answers = a.copyMultipleAttributeValues(child, menuItemAttributes);
        if (answers.isOk() && matches(menuItemFacts(*answers.value), equivalent)) {
            return child;
        }
        if (auto found = firstMenuItem(a, child, equivalent, depth + 1)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<ax::Element> menuItem(const SkyMenuKeyEquivalent& equivalent, ax::ProcessID pid,
                                    const InputServices& s) {
    if (!s.accessibility) {
        return std::nullopt;
    }
    const auto& a = *s.accessibility;
    auto bar = a.copyAttributeValue(a.applicationElement(pid), "AXMenuBar");
    auto* element = ax::asElement(bar.value);
    if (!element) {
        return std::nullopt;
    }
    // A backend whose apps answer one request at a time reads the whole menu tree at once;
    // its entries come depth first, each item before its submenus, as the search goes.
    ax::TreeReadRequest request;
    request.attributes = menuItemAttributes;
    request.maxDepth = 6;
    if (auto entries = a.readTree(*element, request)) {
        for (std::size_t i = 1; i < entries->size(); ++i) {
            auto& entry = (*entries)[i];
            if (entry.error == ax::AXError::success && entry.attributes.size() == 4 &&
                matches(menuItemFacts(entry.attributes), equivalent)) {
                return entry.element;
            }
        }
        return std::nullopt;
    }
    return firstMenuItem(a, *element, equivalent, 0);
}

} // namespace

void typeText(const SkyKeyboardTarget& target, std::string_view text,
              const InputServices& services) {
    deliver(target, services,
            [&](const Route& route) { InputSimulation::typeTextAlong(route, text, services); });
}

void pressKey(const SkyKeyboardTarget& target, std::string_view key,
              const InputServices& services) {
    auto parsed = KeyPressParser::parse(key);
    deliver(target, services, [&](const Route& route) {
        if (auto equivalent = skyMenuKeyEquivalent(parsed)) {
            if (auto item = menuItem(*equivalent, target.pid, services)) {
                auto error = services.accessibility->performAction(*item, "AXPress");
                if (error != ax::AXError::success) {
                    throw ComputerUseError::message("sky_key could not press the menu item for '" +
                                                    std::string(key) + "' (AXError " +
                                                    std::to_string(ax::code(error)) + ")");
                }
                services.sleep(0.1);
                return;
            }
        }
        InputSimulation::pressKeyAlong(route, key, services);
    });
}

} // namespace SkyKeyboardDispatcher

} // namespace kinesto
