#include "KinestoKit/service/ScrollAndDrag.h"

#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/service/ClickTool.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

#include <algorithm>
#include <cmath>

namespace kinesto {

std::string_view rawValue(DragDeliveryPath path) {
    return path == DragDeliveryPath::global ? "global" : "app_post";
}

std::optional<long long> integralScrollPageCount(double pages) {
    if (!std::isfinite(pages)) {
        return std::nullopt;
    }
    double rounded = std::round(pages);
    if (std::fabs(pages - rounded) > 1e-6 || std::fabs(rounded) > 9e18) {
        return std::nullopt;
    }
    return std::max(1LL, static_cast<long long>(rounded));
}

DragDeliveryPath dragDeliveryPath(const Environment& environment) {
    return globalPointerFallbacksEnabled(environment) ? DragDeliveryPath::global
                                                      : DragDeliveryPath::appPost;
}

std::string_view dragDeliveryNote(DragDeliveryPath path) {
    if (path == DragDeliveryPath::global) {
        return "Drag delivered via global pointer path: KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS is "
               "enabled, so the real pointer may have moved and foreground focus may have "
               "changed.";
    }
    return "Drag delivered via app_post: mouse events were posted directly to the target process "
           "and the system pointer did not move. This path cannot drive window-server drag "
           "sessions such as window moves, text selection, or file-manager drag-and-drop. If the "
           "drag had no effect, set KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1 in the server "
           "process environment to use the global pointer path, which may move the real pointer "
           "and change foreground focus.";
}

ToolCallResult appendingDragDeliveryNote(ToolCallResult result, DragDeliveryPath path) {
    auto at = std::find_if(result.content.begin(), result.content.end(), [](auto& item) {
        auto* type = item.dictionary.if_contains("type");
        return type && type->is_string() && type->as_string() == "image";
    });
    result.content.insert(at, ToolResultContentItem::text(dragDeliveryNote(path)));
    return result;
}

// ---- Scroll bars.

namespace {

std::optional<double> number(const Element& element, std::string_view name) {
    auto v = live::attribute(element, name);
    auto* n = v ? std::get_if<ax::Number>(&*v) : nullptr;
    return n && std::isfinite(n->value) ? std::optional(n->value) : std::nullopt;
}

// Whether a scroll bar runs up and down (true) or sideways: its orientation when it tells,
// else its shape.
std::optional<bool> runsVertically(const Element& bar) {
    if (auto o = live::text(bar, "AXOrientation")) {
        if (*o == "AXVerticalOrientation") {
            return true;
        }
        if (*o == "AXHorizontalOrientation") {
            return false;
        }
    }
    auto size = live::attribute(bar, "AXSize");
    auto* s = size ? std::get_if<ax::Size>(&*size) : nullptr;
    if (s && s->width != s->height) {
        return s->height > s->width;
    }
    return std::nullopt;
}

bool isScrollBar(const Element& e) {
    return live::text(e, "AXRole") == "AXScrollBar";
}

// The scroll bar that scrolls the element in that direction: the element itself, one below
// it (two levels down), or one beside it (below its parent or grandparent), the nearest first.
std::optional<Element> scrollBarFor(const Element& element, bool vertical) {
    auto fits = [&](const Element& e) { return isScrollBar(e) && runsVertically(e) == vertical; };
    auto below = [&](const Element& root) -> std::optional<Element> {
        std::vector<Element> level{root};
        for (int depth = 0; depth < 2; ++depth) {
            std::vector<Element> next;
            for (auto& e : level) {
                for (auto& c : live::elements(e, "AXChildren").value_or(ElementList{})) {
                    if (fits(c)) {
                        return c;
                    }
                    next.push_back(c);
                }
            }
            level = std::move(next);
        }
        return std::nullopt;
    };
    if (fits(element)) {
        return element;
    }
    if (isScrollBar(element)) {
        return std::nullopt; // a bar of the other direction
    }
    auto current = element;
    for (int up = 0; up < 3; ++up) {
        if (auto bar = below(current)) {
            return bar;
        }
        auto parent = live::element(current, "AXParent");
        if (!parent) {
            break;
        }
        current = *parent;
    }
    return std::nullopt;
}

std::string endOf(const std::string& direction) {
    return direction == "up"     ? "top"
           : direction == "down" ? "bottom"
           : direction == "left" ? "left end"
                                 : "right end";
}

} // namespace

// ---- The service's side.

std::optional<ToolCallResult>
ComputerUseService::scrollThroughScrollBar(const std::string& app, const ElementRecord& record,
                                           const std::string& direction, double pages,
                                           const std::string& elementIndex) {
    if (!record.element) {
        return std::nullopt;
    }
    bool vertical = direction == "up" || direction == "down";
    auto bar = scrollBarFor(*record.element, vertical);
    if (!bar) {
        return std::nullopt;
    }
    bool forward = direction == "down" || direction == "right";
    auto before = number(*bar, "AXValue");
    // As many steps as a wheel turns for these pages, each the bar's own step.
    double steps = std::max(1.0, std::round(pages * scrollWheelLinesPerPage));
    bool sent = false;
    if (before && live::settable(*bar, "AXValue")) {
        auto low = number(*bar, "AXMinValue");
        auto high = number(*bar, "AXMaxValue");
        auto step = number(*bar, "AXValueIncrement");
        if (low && high && *high > *low) {
            double each = step && *step > 0 ? *step : (*high - *low) / 20;
            double target = std::clamp(*before + (forward ? 1 : -1) * steps * each, *low, *high);
            if (target == *before) {
                throw ComputerUseError::message(
                    "scroll " + direction + " moved nothing: the scroll bar of element " +
                    elementIndex + " is already at its " + endOf(direction) + ".");
            }
            auto error = live::set(*bar, "AXValue", ax::Number{target});
            if (error != ax::AXError::success) {
                throw ComputerUseError::message("scroll could not move the scroll bar of element " +
                                                elementIndex + " (AXError " +
                                                std::to_string(ax::code(error)) + ")");
            }
            sent = true;
        }
    }
    if (!sent) {
        auto actions = live::actions(*bar).value_or(std::vector<std::string>{});
        auto action = forward ? "AXIncrement" : "AXDecrement";
        if (std::find(actions.begin(), actions.end(), action) == actions.end()) {
            return std::nullopt;
        }
        for (double i = 0; i < steps; ++i) {
            if (live::perform(*bar, action) != ax::AXError::success) {
                break;
            }
        }
    }
    sleep(0.05);
    auto after = number(*bar, "AXValue");
    if (before && after && *after == *before) {
        throw ComputerUseError::message("scroll " + direction +
                                        " moved nothing: the scroll bar of element " +
                                        elementIndex + " did not move (it may already be at its " +
                                        endOf(direction) + ", or the app ignored the request).");
    }
    return actionResult(app, snapshotRecoveryPolicy(std::nullopt, environment()));
}

std::optional<ax::Point> ComputerUseService::globalPoint(const ElementRecord& record,
                                                         const AppSnapshot& snapshot) const {
    if (!record.localFrame) {
        return std::nullopt;
    }
    return windowPointToGlobalPoint(snapshot, live::center(*record.localFrame));
}

ax::Point ComputerUseService::screenshotToGlobalPoint(const AppSnapshot& snapshot, double x,
                                                      double y) const {
    return windowPointToGlobalPoint(snapshot,
                                    screenshotPixelToWindowPointInSnapshot(snapshot, {x, y}));
}

void ComputerUseService::performScrollEvent(ax::Point point, const std::string& direction,
                                            double pages, const std::string& targetDescription,
                                            const AppSnapshot& snapshot) {
    if (globalPointerFallbacksEnabled(environment())) {
        requirePointInWindow(point, snapshot, "scroll");
        prepareForGlobalPointer("scroll", targetDescription, snapshot);
        InputSimulation::scrollGlobally(point, direction, pages, services_.input);
        return;
    }
    InputSimulation::scrollTargeted(point, direction, pages, snapshot.app.pid, services_.input);
}

DragDeliveryPath ComputerUseService::performDragEvent(ax::Point from, ax::Point to,
                                                      const std::string& targetDescription,
                                                      const AppSnapshot& snapshot) {
    auto path = dragDeliveryPath(environment());
    if (path == DragDeliveryPath::global) {
        requirePointInWindow(from, snapshot, "drag");
        requirePointInWindow(to, snapshot, "drag");
        prepareForGlobalPointer("drag", targetDescription, snapshot);
        InputSimulation::dragGlobally(from, to, services_.input);
    } else {
        InputSimulation::dragTargeted(from, to, snapshot.app.pid, services_.input);
    }
    return path;
}

ToolCallResult ComputerUseService::scroll(const std::string& app, const std::string& direction,
                                          const std::string& elementIndex, double pages) {
    auto dir = lowercased(direction);
    if (dir != "up" && dir != "down" && dir != "left" && dir != "right") {
        throw ComputerUseError::message("Invalid scroll direction: " + direction);
    }
    if (!std::isfinite(pages) || pages <= 0) {
        throw ComputerUseError::message("pages must be > 0");
    }
    if (pages > maxScrollPages) {
        throw ComputerUseError::message("pages must be at most " + numberText(maxScrollPages));
    }
    auto snapshot = currentSnapshot(app);
    auto record = lookupElement(snapshot, elementIndex);
    auto policy = snapshotRecoveryPolicy(std::nullopt, environment());
    if (snapshot.mode == SnapshotMode::fixture) {
        if (!record->identifier) {
            throw ComputerUseError::invalidArguments(
                "fixture scroll requires an identifier-backed element");
        }
        FixtureCommand command;
        command.kind = "scroll";
        command.identifier = *record->identifier;
        command.direction = dir;
        command.pages = pages;
        return sendToFixture(app, command);
    }
    if (auto count = integralScrollPageCount(pages); count && record->element) {
        std::string wanted =
            "AXScroll" + std::string(1, char(dir[0] - 'a' + 'A')) + dir.substr(1) + "ByPage";
        for (auto& action : record->rawActions) {
            if (!live::equalsIgnoringCase(action, wanted)) {
                continue;
            }
            for (long long page = 0; page < *count; ++page) {
                live::perform(*record->element, action);
                sleep(0.05);
            }
            return actionResult(app, policy);
        }
    }
    // No page actions: the element's scroll bar, moved through its value or its increment and
    // decrement actions (Qt reads the wheel only through XInput2, which no sent event carries).
    if (auto result = scrollThroughScrollBar(app, *record, dir, pages, elementIndex)) {
        return *result;
    }
    if (snapshot.windowMinimized) {
        snapshot = restoringMinimizedWindow(snapshot, app);
        record = lookupElement(snapshot, elementIndex);
    }
    auto point = globalPoint(*record, snapshot);
    if (!point) {
        throw ComputerUseError::stateUnavailable("element " + elementIndex +
                                                 " has no scrollable frame");
    }
    performScrollEvent(*point, dir, pages, "element_index=" + elementIndex, snapshot);
    return actionResult(app, policy);
}

ToolCallResult ComputerUseService::drag(const std::string& app, double fromX, double fromY,
                                        double toX, double toY) {
    auto snapshot = restoringMinimizedWindow(currentSnapshot(app), app);
    auto policy = snapshotRecoveryPolicy(std::nullopt, environment());
    if (snapshot.mode == SnapshotMode::fixture) {
        FixtureCommand command;
        command.kind = "drag";
        command.identifier = "fixture-drag-pad";
        command.x = fromX;
        command.y = fromY;
        command.toX = toX;
        command.toY = toY;
        return sendToFixture(app, command);
    }
    auto from = screenshotToGlobalPoint(snapshot, fromX, fromY);
    auto to = screenshotToGlobalPoint(snapshot, toX, toY);
    auto description = "from=(" + live::truncatedNumber(fromX) + ", " +
                       live::truncatedNumber(fromY) + ") to=(" + live::truncatedNumber(toX) + ", " +
                       live::truncatedNumber(toY) + ")";
    auto path = performDragEvent(from, to, description, snapshot);
    return appendingDragDeliveryNote(actionResult(app, policy), path);
}

} // namespace kinesto
