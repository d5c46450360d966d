#include "KinestoKit/service/ClickTargets.h"

#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "ServiceSupport.h"

#include <algorithm>
#include <limits>

namespace kinesto {

namespace {

bool anyAction(const std::vector<std::string>& actions, bool (*test)(std::string_view)) {
    return std::any_of(actions.begin(), actions.end(),
                       [&](const std::string& a) { return test(a); });
}

} // namespace

namespace ClickTargets {

bool isNeverPressedRole(std::string_view role) {
    return role == "AXMenuBar" || role == "AXMenuBarItem" || role == "AXMenu" ||
           role == "AXMenuItem" || role == "AXApplication" || role == "AXWindow";
}

bool isWindowButtonSubrole(std::string_view subrole) {
    return subrole == "AXCloseButton" || subrole == "AXMinimizeButton" ||
           subrole == "AXZoomButton" || subrole == "AXFullScreenButton";
}

const std::vector<std::string>& labelAttributes() {
    static const std::vector<std::string> names = {"AXTitle", "AXDescription", "AXHelp", "AXValue",
                                                   "AXIdentifier"};
    return names;
}

bool isPrimaryClickAction(std::string_view action) {
    for (auto name : {"AXPress", "AXConfirm", "AXOpen", "AXShowMenu"}) {
        if (live::equalsIgnoringCase(action, name)) {
            return true;
        }
    }
    return false;
}

bool isPriorityZeroAction(std::string_view action) {
    for (auto name : {"AXPress", "AXConfirm", "AXShowMenu", "AXRaise"}) {
        if (live::equalsIgnoringCase(action, name)) {
            return true;
        }
    }
    return false;
}

bool isSideActionLabel(std::string_view label) {
    auto text = lowercased(trimmed(label));
    if (text.empty()) {
        return false;
    }
    if (text == "完成" || text == "done" || text == "complete" || text == "archive") {
        return true;
    }
    if (characterCount(text) > 24) {
        return false;
    }
    auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
    return has("完成") || (has("mark") && (has("done") || has("complete")));
}

} // namespace ClickTargets

std::vector<ax::Point> localClickActionPoints(const ax::Rect& frame, bool isSyntheticText) {
    ax::Point centre = live::center(frame);
    double offset = std::min(std::max(0.3 * frame.width, 20.0), std::max(frame.width - 4, 20.0));
    ax::Point leading{frame.minX() + offset, centre.y};
    if (isSyntheticText) {
        return {leading};
    }
    if (std::abs(leading.x - centre.x) < 1) {
        return {centre};
    }
    return {centre, leading};
}

ax::Rect visibleClickFrame(const ax::Rect& frame, const std::optional<ax::Size>& windowSize) {
    if (!windowSize) {
        return frame;
    }
    double x0 = std::max(frame.minX(), 0.0);
    double y0 = std::max(frame.minY(), 0.0);
    double x1 = std::min(frame.maxX(), windowSize->width);
    double y1 = std::min(frame.maxY(), windowSize->height);
    if (x1 <= x0 || y1 <= y0) {
        return frame;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool isLikelySyntheticSideActionCandidate(const std::optional<ax::Rect>& parent,
                                          const std::optional<ax::Rect>& candidate,
                                          bool hasPrimaryAction,
                                          const std::vector<std::string>& labels) {
    if (!parent || !candidate) {
        return false;
    }
    if (candidate->width > std::max(0.18 * parent->width, 88.0)) {
        return false;
    }
    bool heightFits = candidate->height <= std::max(1.2 * parent->height, 44.0);
    bool sideLabel = std::any_of(labels.begin(), labels.end(), [](const std::string& label) {
        return ClickTargets::isSideActionLabel(label);
    });
    if (hasPrimaryAction && sideLabel && heightFits) {
        return true;
    }
    double endZone = std::clamp(0.22 * parent->width, 56.0, 140.0);
    return live::center(*candidate).x >= parent->maxX() - endZone &&
           (hasPrimaryAction || sideLabel) && heightFits;
}

bool shouldScanDescendantsOfHitRecord(const std::optional<ax::Rect>& original,
                                      const std::optional<ax::Rect>& hit) {
    if (!original || !hit) {
        return true;
    }
    double originalArea = original->width * original->height;
    if (hit->width * hit->height > std::max(12 * std::max(originalArea, 1.0), 20000.0)) {
        return false;
    }
    if (hit->height > std::max(4 * original->height, 96.0) &&
        hit->width > std::max(2 * original->width, 240.0)) {
        return false;
    }
    return true;
}

bool isSafeFallbackPress(const std::optional<std::string>& role,
                         const std::optional<std::string>& subrole,
                         const std::optional<ax::Rect>& frame,
                         const std::optional<ax::Rect>& target) {
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        return false;
    }
    if ((role && ClickTargets::isNeverPressedRole(*role)) ||
        (subrole && ClickTargets::isWindowButtonSubrole(*subrole))) {
        return false;
    }
    if (!target) {
        return true;
    }
    return live::contains(live::insetBy(*target, -2), live::center(*frame));
}

bool isLikelyContainingRowActionFrame(const ax::Rect& target,
                                      const std::optional<ax::Rect>& candidate,
                                      bool hasPrimaryAction) {
    return hasPrimaryAction && candidate &&
           live::contains(live::insetBy(*candidate, -2), live::center(target)) &&
           candidate->width >= target.width && candidate->height >= target.height &&
           candidate->height <= std::max(target.height + 32, 2 * target.height);
}

bool isElectronScopedWebRowClickOptimizationTarget(
    std::string_view appName, const std::optional<std::string>& bundleIdentifier) {
    if (bundleIdentifier) {
        auto id = lowercased(trimmed(*bundleIdentifier));
        if (id.starts_with("com.electron.") || id.find(".electron.") != std::string::npos ||
            id.find("lark") != std::string::npos || id.find("feishu") != std::string::npos) {
            return true;
        }
    }
    auto name = lowercased(trimmed(appName));
    return name == "lark" || name == "feishu" || name == "飞书";
}

bool shouldPreferContainingWebRowAXClickCandidate(
    const std::optional<std::string>& role, bool isSyntheticText, bool hasWebAreaAncestor,
    std::string_view appName, const std::optional<std::string>& bundleIdentifier) {
    if (!hasWebAreaAncestor ||
        !isElectronScopedWebRowClickOptimizationTarget(appName, bundleIdentifier)) {
        return false;
    }
    if (role && (*role == "AXStaticText" || *role == "AXGroup")) {
        return true;
    }
    return isSyntheticText;
}

// ---- The searches over live elements.

std::optional<ax::Rect>
ComputerUseService::localFrame(const Element& element,
                               const std::optional<ax::Rect>& windowBounds) const {
    auto position = live::attribute(element, "AXPosition");
    auto size = live::attribute(element, "AXSize");
    auto* p = position ? std::get_if<ax::Point>(&*position) : nullptr;
    auto* s = size ? std::get_if<ax::Size>(&*size) : nullptr;
    if (!p || !s) {
        return std::nullopt;
    }
    if (!windowBounds) {
        return ax::Rect{p->x, p->y, s->width, s->height};
    }
    return ax::Rect{p->x - windowBounds->minX(), p->y - windowBounds->minY(), s->width, s->height};
}

std::optional<ax::Rect>
ComputerUseService::containingRowFrame(const Element& element, const ax::Rect& textFrame,
                                       const std::optional<ax::Rect>& windowBounds) const {
    auto centre = live::center(textFrame);
    Element current = element;
    for (int step = 0; step < 4; ++step) {
        auto parent = copyParent(current);
        if (!parent) {
            return std::nullopt;
        }
        current = *parent;
        auto frame = localFrame(current, windowBounds);
        if (frame && live::contains(live::insetBy(*frame, -2), centre) &&
            frame->width >= textFrame.width + 40 && frame->height >= textFrame.height &&
            frame->height <= std::max(4 * textFrame.height, 96.0)) {
            return frame;
        }
    }
    return std::nullopt;
}

std::optional<ax::Rect> ComputerUseService::clickFrame(const ElementRecord& record,
                                                       const AppSnapshot& snapshot) const {
    if (!record.localFrame) {
        return std::nullopt;
    }
    std::optional<ax::Size> windowSize;
    if (snapshot.windowBounds) {
        windowSize = ax::Size{snapshot.windowBounds->width, snapshot.windowBounds->height};
    }
    if (!record.isSyntheticText && record.element &&
        structuralText(*record.element, "AXRole") == "AXStaticText") {
        if (auto row = containingRowFrame(*record.element, *record.localFrame,
                                          currentWindowBounds(snapshot))) {
            return visibleClickFrame(*row, windowSize);
        }
    }
    return visibleClickFrame(*record.localFrame, windowSize);
}

std::vector<ax::Point> ComputerUseService::clickActionPoints(const ElementRecord& record,
                                                             const AppSnapshot& snapshot) const {
    auto frame = clickFrame(record, snapshot);
    if (!frame) {
        return {};
    }
    return localClickActionPoints(*frame, record.isSyntheticText);
}

std::optional<ax::Point> ComputerUseService::clickPoint(const ElementRecord& record,
                                                        const AppSnapshot& snapshot) const {
    auto points = clickActionPoints(record, snapshot);
    if (points.empty()) {
        return std::nullopt;
    }
    return points.front();
}

std::optional<ax::Rect> ComputerUseService::currentWindowBounds(const AppSnapshot& snapshot) const {
    if (!snapshot.windowBounds) {
        return std::nullopt;
    }
    auto* windows = services_.snapshots.windows;
    if (snapshot.targetWindowID && windows) {
        auto list = windows->windowList(win::allWindows, 0);
        for (auto& w : list.value_or(std::vector<win::WindowInfo>{})) {
            if (w.number == snapshot.targetWindowID && w.bounds && w.bounds->width > 0 &&
                w.bounds->height > 0) {
                return w.bounds;
            }
        }
    }
    return snapshot.windowBounds;
}

ax::Point ComputerUseService::windowPointToGlobalPoint(const AppSnapshot& snapshot,
                                                       ax::Point point) const {
    auto bounds = currentWindowBounds(snapshot);
    if (!bounds) {
        throw ComputerUseError::stateUnavailable(
            "No window bounds are available for " +
            snapshot.app.bundleIdentifier.value_or(snapshot.app.name) +
            ". Run get_app_state after bringing the app on screen.");
    }
    return {bounds->minX() + point.x, bounds->minY() + point.y};
}

ElementRecordRef ComputerUseService::liveRecord(const Element& element,
                                                const AppSnapshot& snapshot) const {
    auto actions = live::actions(element).value_or(std::vector<std::string>{});
    return std::make_shared<ElementRecord>(-1, std::nullopt, element,
                                           localFrame(element, currentWindowBounds(snapshot)),
                                           std::nullopt, actions, actions, false, std::nullopt);
}

ElementRecordRef ComputerUseService::hitTestElement(ax::Point windowPoint,
                                                    const AppSnapshot& snapshot) const {
    auto global = windowPointToGlobalPoint(snapshot, windowPoint);
    auto* accessibility = services_.snapshots.accessibility;
    if (!accessibility) {
        return nullptr;
    }
    auto hit = accessibility->elementAtPosition(accessibility->applicationElement(snapshot.app.pid),
                                                global.x, global.y);
    if (hit.error != ax::AXError::success || !hit.value || hit.value->isNull()) {
        return nullptr;
    }
    return liveRecord(*hit.value, snapshot);
}

namespace {

// Click priority first, then the smaller frame; equal ones keep their order.
void sortByClickPreference(std::vector<ElementRecordRef>& records,
                           const ComputerUseService& service) {
    std::vector<std::pair<int, double>> keys;
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        keys.emplace_back(service.clickPriority(*records[i]),
                          ComputerUseService::frameArea(*records[i]));
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ElementRecordRef> sorted;
    sorted.reserve(records.size());
    for (auto i : order) {
        sorted.push_back(records[i]);
    }
    records = std::move(sorted);
}

} // namespace

ElementRecordRef ComputerUseService::bestElement(ax::Point windowPoint,
                                                 const AppSnapshot& snapshot) const {
    std::vector<ElementRecordRef> containing;
    for (auto& [index, record] : snapshot.elements) {
        if (record->localFrame && live::contains(*record->localFrame, windowPoint)) {
            containing.push_back(record);
        }
    }
    if (containing.empty()) {
        return nullptr;
    }
    sortByClickPreference(containing, *this);
    return containing.front();
}

std::vector<ElementRecordRef>
ComputerUseService::clickCandidates(ax::Point windowPoint, const AppSnapshot& snapshot) const {
    std::vector<ElementRecordRef> out;
    if (auto best = bestElement(windowPoint, snapshot)) {
        out.push_back(best);
    }
    if (auto hit = hitTestElement(windowPoint, snapshot)) {
        bool seen = std::any_of(out.begin(), out.end(), [&](const ElementRecordRef& kept) {
            return kept->element && hit->element && *kept->element == *hit->element;
        });
        if (!seen) {
            out.push_back(hit);
        }
    }
    return out;
}

int ComputerUseService::clickPriority(const ElementRecord& record) const {
    if (anyAction(record.rawActions, ClickTargets::isPriorityZeroAction)) {
        return 0;
    }
    if (!record.element) {
        return 2;
    }
    if (live::settable(*record.element, "AXMain") || live::settable(*record.element, "AXFocused")) {
        return 1;
    }
    return 2;
}

double ComputerUseService::frameArea(const ElementRecord& record) {
    if (!record.localFrame) {
        return std::numeric_limits<double>::max();
    }
    return record.localFrame->width * record.localFrame->height;
}

std::vector<ElementRecordRef> ComputerUseService::descendantClickCandidates(
    const Element& element, const std::optional<ax::Rect>& bounds, int depth) const {
    std::vector<ElementRecordRef> out;
    if (depth > 2) {
        return out;
    }
    for (auto& child : copyChildren(element)) {
        auto actions = live::actions(child).value_or(std::vector<std::string>{});
        out.push_back(std::make_shared<ElementRecord>(-1, std::nullopt, child,
                                                      localFrame(child, bounds), std::nullopt,
                                                      actions, actions, false, std::nullopt));
        auto below = descendantClickCandidates(child, bounds, depth + 1);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

std::vector<ElementRecordRef>
ComputerUseService::descendantClickCandidates(const ElementRecord& record,
                                              const AppSnapshot& snapshot,
                                              const ElementRecord* sideActionScope) const {
    if (!record.element) {
        return {};
    }
    const ElementRecord& scope = sideActionScope ? *sideActionScope : record;
    std::vector<ElementRecordRef> kept;
    for (auto& candidate :
         descendantClickCandidates(*record.element, currentWindowBounds(snapshot), 0)) {
        if (!isLikelySyntheticSideAction(*candidate, scope)) {
            kept.push_back(candidate);
        }
    }
    sortByClickPreference(kept, *this);
    return kept;
}

bool ComputerUseService::isLikelySyntheticSideAction(const ElementRecord& candidate,
                                                     const ElementRecord& parent) const {
    return isLikelySyntheticSideActionCandidate(parent.localFrame, candidate.localFrame,
                                                hasPrimaryClickAction(candidate),
                                                accessibilityLabels(candidate.element));
}

std::vector<std::string>
ComputerUseService::accessibilityLabels(const std::optional<Element>& element) const {
    std::vector<std::string> labels;
    if (!element) {
        return labels;
    }
    for (auto& name : ClickTargets::labelAttributes()) {
        if (auto text = stringValue(*element, name)) {
            labels.push_back(*text);
        }
    }
    return labels;
}

bool ComputerUseService::hasPrimaryClickAction(const ElementRecord& record) {
    return anyAction(record.rawActions, ClickTargets::isPrimaryClickAction);
}

bool ComputerUseService::hasAncestorRole(std::string_view role, const Element& element) const {
    Element current = element;
    for (int step = 0; step < 12; ++step) {
        auto parent = copyParent(current);
        if (!parent) {
            return false;
        }
        current = *parent;
        auto ancestorRole = structuralText(current, "AXRole");
        if (ancestorRole == role) {
            return true;
        }
        // Above a window are only its app and the desktop: the walk ends there, two round
        // trips short of the top on every click.
        if (ancestorRole == "AXWindow") {
            return false;
        }
    }
    return false;
}

bool ComputerUseService::isSafeFallbackCandidate(const ElementRecord& record,
                                                 const std::optional<ax::Rect>& target) const {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    if (record.element) {
        role = structuralText(*record.element, "AXRole");
        subrole = structuralText(*record.element, "AXSubrole");
    }
    return isSafeFallbackPress(role, subrole, record.localFrame, target);
}

bool ComputerUseService::shouldPreferContainingWebRowAXClick(const ElementRecord& record,
                                                             const AppSnapshot& snapshot) const {
    if (!record.element) {
        return false;
    }
    return shouldPreferContainingWebRowAXClickCandidate(
        structuralText(*record.element, "AXRole"), record.isSyntheticText,
        hasAncestorRole("AXWebArea", *record.element), snapshot.app.name,
        snapshot.app.bundleIdentifier);
}

std::string ComputerUseService::clickDebugDescription(const ElementRecord& record) const {
    std::optional<std::string> role;
    if (record.element) {
        role = structuralText(*record.element, "AXRole");
    }
    std::string actions;
    for (auto& a : record.rawActions) {
        actions += (actions.empty() ? "" : ",") + a;
    }
    std::string frame = "nil";
    if (auto& f = record.localFrame) {
        frame = "x=" + live::truncatedNumber(f->x) + " y=" + live::truncatedNumber(f->y) +
                " w=" + live::truncatedNumber(f->width) + " h=" + live::truncatedNumber(f->height);
    }
    return "index=" + std::to_string(record.index) + " role=" + role.value_or("nil") +
           " synthetic=" + (record.isSyntheticText ? "true" : "false") + " actions=[" + actions +
           "] frame=" + frame;
}

void ComputerUseService::debugClickDecision(std::string_view text) const {
    if (inputFallbackDebugEnabled(environment())) {
        diagnostic("[kinesto] click decision " + std::string(text) + "\n");
    }
}

} // namespace kinesto
