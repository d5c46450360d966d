#include "KinestoKit/service/ScrollAndDrag.h"

#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/service/ClickTool.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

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

// ---- The service's side.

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
