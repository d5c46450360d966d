#include "KinestoKit/service/AccessibilityClickSequence.h"

#include "KinestoKit/service/ClickTargets.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

#include <algorithm>

namespace kinesto {

using ax::AXError;

namespace {

std::string actionFailedMessage(std::string_view action, AXError result) {
    return "performAction(" + std::string(action) + ") on the accessibility bus failed with " +
           std::to_string(ax::code(result));
}

} // namespace

ClickActionAnswer clickActionAnswer(AXError result, std::string_view action) {
    switch (result) {
    case AXError::success:
        return ClickActionAnswer::ran;
    case AXError::illegalArgument:
    case AXError::invalidElement:
    case AXError::actionUnsupported:
    case AXError::notImplemented:
        return ClickActionAnswer::notRun;
    case AXError::attributeUnsupported:
        return live::equalsIgnoringCase(action, "AXOpen") ? ClickActionAnswer::opened
                                                          : ClickActionAnswer::mayHaveActed;
    case AXError::noValue:
    case AXError::cannotComplete:
    case AXError::failure:
        return ClickActionAnswer::mayHaveActed;
    default:
        return ClickActionAnswer::failed;
    }
}

std::string clickMayHaveActedMessage(std::string_view what, AXError result) {
    std::string reason = result == AXError::cannotComplete
                             ? "the app did not answer in time"
                             : "the app answered AXError " + std::to_string(ax::code(result));
    return "click: " + std::string(what) + " went out and " + reason +
           "; it may have acted, so no other click method was tried. Read the app state before "
           "retrying; a repeat could act twice.";
}

bool openedDespiteAnswer(AXError result, std::string_view action) {
    return result == AXError::attributeUnsupported && live::equalsIgnoringCase(action, "AXOpen");
}

bool clickActionRan(AXError result, std::string_view action) {
    switch (clickActionAnswer(result, action)) {
    case ClickActionAnswer::ran:
    case ClickActionAnswer::opened:
        return true;
    case ClickActionAnswer::notRun:
        return false;
    case ClickActionAnswer::mayHaveActed:
        throw ComputerUseError::message(clickMayHaveActedMessage(action, result));
    case ClickActionAnswer::failed:
        break;
    }
    throw ComputerUseError::message(actionFailedMessage(action, result));
}

bool clickAttributeWasSet(AXError result, std::string_view attribute) {
    switch (result) {
    case AXError::success:
        return true;
    case AXError::illegalArgument:
    case AXError::invalidElement:
    case AXError::actionUnsupported:
    case AXError::notImplemented:
    case AXError::attributeUnsupported:
    case AXError::noValue:
        return false;
    case AXError::cannotComplete:
    case AXError::failure:
        throw ComputerUseError::message(
            clickMayHaveActedMessage("setting " + std::string(attribute), result));
    default:
        break;
    }
    throw ComputerUseError::message("setAttributeValue(" + std::string(attribute) +
                                    ") on the accessibility bus failed with " +
                                    std::to_string(ax::code(result)));
}

std::optional<std::string> disabledControlRefusal(std::optional<bool> enabled,
                                                  const std::optional<std::string>& role,
                                                  std::string_view elementIndex) {
    if (enabled != false || role == "AXMenuItem" || role == "AXMenuBarItem") {
        return std::nullopt;
    }
    return "element " + std::string(elementIndex) +
           " is disabled, so nothing was sent. Wait for it to be enabled, or act on another "
           "element.";
}

bool canUseActivationOnlyClickFallback(const std::optional<std::string>& role) {
    return role == "AXWindow";
}

bool performClickActionSequence(std::string_view action, int repeatCount,
                                const std::function<AXError()>& send,
                                const std::function<void()>& pause) {
    int planned = repeatCount < 2 ? 1 : repeatCount;
    for (int n = 1; n <= planned; ++n) {
        if (n > 1) {
            pause();
        }
        auto result = send();
        switch (clickActionAnswer(result, action)) {
        case ClickActionAnswer::ran:
            continue;
        case ClickActionAnswer::opened:
            return true;
        case ClickActionAnswer::notRun:
            if (n == 1) {
                return false;
            }
            throw ComputerUseError::message(
                "click: " + std::string(action) + " " + std::to_string(n) + " of " +
                std::to_string(planned) + " was refused after " + std::to_string(n - 1) +
                " went out; no other click method was tried. Read the app state before "
                "retrying.");
        case ClickActionAnswer::mayHaveActed:
            throw ComputerUseError::message(clickMayHaveActedMessage(action, result));
        case ClickActionAnswer::failed:
            throw ComputerUseError::message(actionFailedMessage(action, result));
        }
    }
    return true;
}

// ---- The routes.

bool ComputerUseService::performFirstAXClickStages(const ElementRecord& record,
                                                   const AppSnapshot& snapshot,
                                                   MouseButtonKind button, int clickCount,
                                                   bool& rowPreferred,
                                                   std::optional<ax::Point> clickedPoint) {
    rowPreferred = shouldPreferContainingWebRowAXClick(record, snapshot);
    debugClickDecision("record=" + clickDebugDescription(record) +
                       " preferContainingWebRowAXClick=" + (rowPreferred ? "true" : "false"));
    if (rowPreferred) {
        if (performContainingWebRowClick(record, snapshot, button, clickCount)) {
            pauseBeforeReadBack(0.15);
            return true;
        }
        return false;
    }
    if (performPreferredClick(record, button, clickCount)) {
        debugClickDecision("handled by preferred target " + clickDebugDescription(record));
        pauseBeforeReadBack(0.15);
        return true;
    }
    for (auto& descendant : descendantClickCandidates(record, snapshot, nullptr)) {
        if (descendant->isSyntheticText || !descendant->localFrame ||
            descendant->localFrame->width <= 0 || descendant->localFrame->height <= 0) {
            continue;
        }
        auto role =
            descendant->element ? structuralText(*descendant->element, "AXRole") : std::nullopt;
        auto subrole =
            descendant->element ? structuralText(*descendant->element, "AXSubrole") : std::nullopt;
        if ((role && ClickTargets::isNeverPressedRole(*role)) ||
            (subrole && ClickTargets::isWindowButtonSubrole(*subrole))) {
            continue;
        }
        // A control elsewhere in the element (for a window, anywhere in it) is not what a
        // click at this point meant.
        if (clickedPoint &&
            !live::contains(live::insetBy(*descendant->localFrame, -2), *clickedPoint)) {
            continue;
        }
        if (performPreferredClick(*descendant, button, clickCount)) {
            debugClickDecision("handled by descendant " + clickDebugDescription(*descendant));
            pauseBeforeReadBack(0.15);
            return true;
        }
    }
    return false;
}

bool ComputerUseService::performAXClickSequence(const ElementRecord& record,
                                                const AppSnapshot& snapshot, MouseButtonKind button,
                                                int clickCount, bool includeNearbyHitTesting,
                                                bool allowActivationFallback) {
    auto handled = [&](std::string_view how, const ElementRecord& by) {
        debugClickDecision(std::string(how) + clickDebugDescription(by));
        pauseBeforeReadBack(0.15);
        return true;
    };
    bool rowPreferred = false;
    if (performFirstAXClickStages(record, snapshot, button, clickCount, rowPreferred)) {
        return true;
    }
    if (!rowPreferred && includeNearbyHitTesting) {
        auto frame = clickFrame(record, snapshot);
        auto points = frame ? localClickActionPoints(*frame, record.isSyntheticText)
                            : std::vector<ax::Point>{};
        for (auto& point : points) {
            auto hit = hitTestElement(point, snapshot);
            if (!hit) {
                hit = bestElement(point, snapshot);
            }
            if (!hit) {
                continue;
            }
            if (!isLikelySyntheticSideActionCandidate(record.localFrame, hit->localFrame,
                                                      hasPrimaryClickAction(*hit),
                                                      accessibilityLabels(hit->element)) &&
                isSafeFallbackCandidate(*hit, std::nullopt) &&
                performPreferredClick(*hit, button, clickCount)) {
                return handled("handled by hit record ", *hit);
            }
            if (!shouldScanDescendantsOfHitRecord(frame, hit->localFrame)) {
                continue;
            }
            std::optional<ax::Rect> target;
            if (record.localFrame) {
                target = frame;
            }
            for (auto& descendant : descendantClickCandidates(*hit, snapshot, &record)) {
                if (!descendant->isSyntheticText && isSafeFallbackCandidate(*descendant, target) &&
                    performPreferredClick(*descendant, button, clickCount)) {
                    return handled("handled by hit descendant ", *descendant);
                }
            }
        }
    }
    if (allowActivationFallback && !record.isSyntheticText && button == MouseButtonKind::left &&
        record.element &&
        canUseActivationOnlyClickFallback(structuralText(*record.element, "AXRole")) &&
        activateClickTarget(*record.element, record.rawActions)) {
        return handled("handled by activation fallback ", record);
    }
    return false;
}

ComputerUseService::ClickStructureScope::ClickStructureScope(ComputerUseService& service)
    : slot_(service.clickStructure_)
    , saved_(service.clickStructure_) {
    if (!slot_) {
        own_.emplace(
            std::vector<std::string>{"AXParent", "AXRole", "AXSubrole", "AXEnabled", "AXSelected"});
        slot_ = &*own_;
    }
}

ComputerUseService::ClickStructureScope::~ClickStructureScope() {
    slot_ = saved_;
}

bool ComputerUseService::performPreferredClick(const ElementRecord& record, MouseButtonKind button,
                                               int clickCount) {
    if (!record.element) {
        return false;
    }
    const Element& element = *record.element;
    if (button == MouseButtonKind::right) {
        return performAction("AXShowMenu", element, record.rawActions, clickCount);
    }
    if (button == MouseButtonKind::middle) {
        return false;
    }
    // The element's ancestors are asked after by several of the routes below: their parents,
    // roles and subroles are read once, each element's in one request.
    ClickStructureScope structure(*this);
    // Read once for the click: each asking walks the element's ancestors on the bus.
    std::optional<bool> webArea;
    auto inWebArea = [&] {
        if (!webArea) {
            webArea = hasAncestorRole("AXWebArea", element);
        }
        return *webArea;
    };
    if (clickCount < 2) {
        if (!inWebArea() && selectContainingListItem(element)) {
            return true;
        }
        if (isTextEntryRole(record.role) &&
            !live::containsIgnoringCase(record.rawActions, "AXPress") && !inWebArea() &&
            focusTextEntry(element)) {
            return true;
        }
    }
    auto pressed = listItemSelectionBeforePress(element, record.rawActions, inWebArea);
    if (performAction("AXPress", element, record.rawActions, clickCount)) {
        if (pressed) {
            keepOnlyPressedListItemSelected(pressed->item, pressed->wasSelected);
        }
        return true;
    }
    return performAction("AXConfirm", element, record.rawActions, clickCount) ||
           performAction("AXOpen", element, record.rawActions, clickCount);
}

bool ComputerUseService::performAction(std::string_view name, const Element& element,
                                       const std::vector<std::string>& availableActions,
                                       int repeatCount) {
    if (!live::containsIgnoringCase(availableActions, name)) {
        return false;
    }
    return performClickActionSequence(
        name, repeatCount, [&] { return live::perform(element, name); }, [&] { sleep(0.05); });
}

bool ComputerUseService::performContainingWebRowClick(const ElementRecord& record,
                                                      const AppSnapshot& snapshot,
                                                      MouseButtonKind button, int clickCount) {
    if (button != MouseButtonKind::left || clickCount > 1 || !record.element ||
        !record.localFrame) {
        return false;
    }
    const ax::Rect target = *record.localFrame;
    Element current = *record.element;
    for (int step = 0; step < 6; ++step) {
        auto parent = copyParent(current);
        if (!parent) {
            return false;
        }
        current = *parent;
        auto row = liveRecord(current, snapshot);
        bool primary = hasPrimaryClickAction(*row);
        if (isLikelyContainingRowActionFrame(target, row->localFrame, primary) &&
            !isLikelySyntheticSideActionCandidate(target, row->localFrame, primary,
                                                  accessibilityLabels(current)) &&
            performAction("AXPress", current, row->rawActions, 1)) {
            debugClickDecision("handled by containing web row " + clickDebugDescription(*row));
            return true;
        }
    }
    return false;
}

bool ComputerUseService::activateClickTarget(const Element& element,
                                             const std::vector<std::string>& availableActions) {
    bool raised = performAction("AXRaise", element, availableActions, 1);
    bool main = setBoolAttribute("AXMain", element);
    bool focused = setBoolAttribute("AXFocused", element);
    return raised || main || focused;
}

bool ComputerUseService::setBoolAttribute(std::string_view name, const Element& element) {
    return clickAttributeWasSet(live::set(element, name, true), name);
}

std::optional<std::pair<Element, Element>>
ComputerUseService::selectableListItem(const Element& element) const {
    Element item = element;
    Element current = element;
    for (int step = 0; step < 8; ++step) {
        auto parent = copyParent(current);
        if (!parent) {
            return std::nullopt;
        }
        auto role = structuralText(*parent, "AXRole");
        if (role == "AXList" && live::settable(*parent, "AXSelectedChildren")) {
            return std::pair{*parent, item};
        }
        // Above a window are only its app and the desktop, neither of them a list.
        if (role == "AXWindow") {
            return std::nullopt;
        }
        if (structuralText(*parent, "AXSubrole") != "AXSectionList") {
            item = *parent;
        }
        current = *parent;
    }
    return std::nullopt;
}

bool ComputerUseService::selectContainingListItem(const Element& element) {
    auto pair = selectableListItem(element);
    if (!pair) {
        return false;
    }
    auto& [list, item] = *pair;
    if (!clickAttributeWasSet(live::set(list, "AXSelectedChildren", ElementList{item}),
                              "AXSelectedChildren")) {
        return false;
    }
    if (!listSelection(list, item)) {
        throw ComputerUseError::message(std::string(listDidNotSelectMessage));
    }
    pauseBeforeReadBack(0.15);
    return true;
}

bool ComputerUseService::listSelection(const Element& list, const Element& item) {
    double start = services_.clock().now();
    for (;;) {
        auto selected = live::elements(list, "AXSelectedChildren");
        if (!selected || std::find(selected->begin(), selected->end(), item) != selected->end()) {
            return true;
        }
        if (services_.clock().now() - start >= 0.5) {
            return false;
        }
        sleep(0.05);
    }
}

std::optional<ComputerUseService::PressedListItem>
ComputerUseService::listItemSelectionBeforePress(const Element& element,
                                                 const std::vector<std::string>& availableActions,
                                                 const std::function<bool()>& inWebArea) const {
    if (!live::containsIgnoringCase(availableActions, "AXPress") || inWebArea()) {
        return std::nullopt;
    }
    auto item = selectableItem(element);
    if (!item) {
        auto role = structuralText(element, "AXRole");
        if (role == "AXStaticText" || role == "AXCell") {
            item = element;
        } else {
            return std::nullopt;
        }
    }
    auto selected = selectedStateBeforePress(*item);
    if (!selected) {
        return std::nullopt;
    }
    if (*selected) {
        return PressedListItem{*item, true};
    }
    if (selectedSiblings(*item).empty()) {
        return std::nullopt;
    }
    return PressedListItem{*item, false};
}

std::optional<Element> ComputerUseService::selectableItem(const Element& element) const {
    Element current = element;
    for (int step = 0; step < 4; ++step) {
        // A window is no item of a list, nor is anything above it.
        if (structuralText(current, "AXRole") == "AXWindow") {
            return std::nullopt;
        }
        auto parent = copyParent(current);
        if (!parent) {
            return std::nullopt;
        }
        if (selectedStateBeforePress(current) && holdsSelection(*parent) &&
            live::containsIgnoringCase(structuralActions(current), "AXPress")) {
            return current;
        }
        current = *parent;
    }
    return std::nullopt;
}

std::optional<bool> ComputerUseService::selectedState(const Element& element) const {
    return live::boolean(element, "AXSelected");
}

std::optional<bool> ComputerUseService::selectedStateBeforePress(const Element& element) const {
    return structuralBoolean(element, "AXSelected");
}

std::vector<Element> ComputerUseService::selectedSiblings(const Element& item) const {
    std::vector<Element> out;
    auto parent = copyParent(item);
    if (!parent) {
        return out;
    }
    // The children's selected states in one read with the calls in flight together, where the
    // backend reads trees so: a menu or list answers each child's question with its own round
    // trip otherwise.
    if (parent->backend()) {
        ax::TreeReadRequest request;
        request.attributes = {"AXSelected"};
        request.maxDepth = 1;
        if (auto entries = parent->backend()->readTree(*parent, request)) {
            for (auto& entry : *entries) {
                if (entry.element == *parent || entry.element == item ||
                    entry.error != ax::AXError::success || entry.attributes.size() != 1) {
                    continue;
                }
                auto& answer = entry.attributes.front();
                auto* selected = answer.error == ax::AXError::success && answer.value
                                     ? std::get_if<bool>(&*answer.value)
                                     : nullptr;
                if (selected && *selected) {
                    out.push_back(entry.element);
                }
            }
            return out;
        }
    }
    for (auto& child : copyChildren(*parent)) {
        if (!(child == item) && selectedState(child) == true) {
            out.push_back(child);
        }
    }
    return out;
}

void ComputerUseService::keepOnlyPressedListItemSelected(const Element& item, bool wasSelected) {
    sleep(0.1);
    if (wasSelected && selectedState(item) == false) {
        live::perform(item, "AXPress");
        sleep(0.1);
    }
    if (selectedState(item) != true) {
        return;
    }
    for (auto& sibling : selectedSiblings(item)) {
        live::perform(sibling, "AXPress");
        sleep(0.1);
    }
}

std::optional<Element> ComputerUseService::copyParent(const Element& element) const {
    if (clickStructure_) {
        auto v = clickStructure_->value(element, "AXParent");
        auto* parent = v ? std::get_if<Element>(&*v) : nullptr;
        return parent && !parent->isNull() ? std::optional<Element>(*parent) : std::nullopt;
    }
    return live::element(element, "AXParent");
}

std::optional<std::string> ComputerUseService::structuralText(const Element& element,
                                                              std::string_view name) const {
    if (clickStructure_) {
        auto v = clickStructure_->value(element, name);
        auto* s = ax::asString(v);
        return s ? std::optional<std::string>(*s) : std::nullopt;
    }
    return live::text(element, name);
}

std::optional<bool> ComputerUseService::structuralBoolean(const Element& element,
                                                          std::string_view name) const {
    if (clickStructure_) {
        auto v = clickStructure_->value(element, name);
        auto* b = v ? std::get_if<bool>(&*v) : nullptr;
        return b ? std::optional<bool>(*b) : std::nullopt;
    }
    return live::boolean(element, name);
}

bool ComputerUseService::holdsSelection(const Element& element) const {
    auto selected = clickStructure_ ? clickStructure_->value(element, "AXSelectedChildren")
                                    : live::attribute(element, "AXSelectedChildren");
    return selected.has_value();
}

std::vector<std::string> ComputerUseService::structuralActions(const Element& element) const {
    auto actions = clickStructure_ ? clickStructure_->actions(element) : live::actions(element);
    return actions.value_or(std::vector<std::string>{});
}

std::vector<Element> ComputerUseService::copyChildren(const Element& element) const {
    return live::elements(element, "AXChildren").value_or(ElementList{});
}

std::optional<Element> ComputerUseService::focusedElement(ax::ProcessID pid) const {
    auto* accessibility = services_.snapshots.accessibility;
    if (!accessibility) {
        return std::nullopt;
    }
    auto app = accessibility->applicationElement(pid);
    // A short time-out for this one read, then the app's default again.
    accessibility->setMessagingTimeout(app, 0.2);
    auto focused = live::element(app, "AXFocusedUIElement");
    accessibility->setMessagingTimeout(app, 0);
    return focused;
}

bool ComputerUseService::isElement(const Element& element, const Element& ancestorOrSelfOf,
                                   int maximumDepth) const {
    Element current = ancestorOrSelfOf;
    for (int depth = 0; depth <= maximumDepth; ++depth) {
        if (current == element) {
            return true;
        }
        auto parent = copyParent(current);
        if (!parent) {
            return false;
        }
        current = *parent;
    }
    return false;
}

bool ComputerUseService::focusTextEntry(const Element& element) {
    if (!element.backend()) {
        return false;
    }
    auto settable = element.backend()->isAttributeSettable(element, "AXFocused");
    if (settable.error != AXError::success || !settable.value.value_or(false)) {
        return false;
    }
    auto pid = element.backend()->pid(element);
    if (pid.error != AXError::success || !pid.value) {
        return false;
    }
    auto before = focusedElement(*pid.value);
    try {
        if (!clickAttributeWasSet(live::set(element, "AXFocused", true), "AXFocused")) {
            return false;
        }
    } catch (const ComputerUseError&) {
        // The field may have taken the focus: the watch below tells.
    }
    if (before) {
        bool stayed = focusStayedPut<Element>(
            *before, 0.3, 0.005, [](const Element& a, const Element& b) { return a == b; },
            [&](const Element& focus) { return isElement(element, focus, 4); },
            [&] { return focusedElement(*pid.value); }, services_.clock());
        if (stayed) {
            throw ComputerUseError::message(std::string(clickFocusIgnoredMessage));
        }
    }
    return true;
}

void ComputerUseService::refuseDisabledControl(const ElementRecord& record,
                                               const std::string& elementIndex) const {
    if (!record.element) {
        return;
    }
    if (auto refusal = disabledControlRefusal(structuralBoolean(*record.element, "AXEnabled"),
                                              record.role, elementIndex)) {
        throw ComputerUseError::message(*refusal);
    }
}

} // namespace kinesto
