#include "KinestoKit/service/ClickTool.h"

#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/input/SkyClickDispatcher.h"
#include "KinestoKit/service/ClickTargets.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

namespace kinesto {

namespace {

struct ClickMethodName {
    ClickMethod method;
    std::string_view raw;
};

constexpr ClickMethodName clickMethodNames[] = {
    {ClickMethod::automatic, "auto"},   {ClickMethod::accessibility, "accessibility"},
    {ClickMethod::appPost, "app_post"}, {ClickMethod::skyClick, "sky_click"},
    {ClickMethod::global, "global"},
};

const char* const fallbackDisabledMessage =
    "click could not be handled through accessibility, and global pointer fallback is "
    "disabled. Set KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1 to allow physical-pointer fallback "
    "for this process.";

const char* const globalNeedsSwitchMessage =
    "click_method 'global' requires KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1 because it may move "
    "the system pointer and change foreground focus";

} // namespace

std::string_view rawValue(ClickMethod method) {
    for (auto& n : clickMethodNames) {
        if (n.method == method) {
            return n.raw;
        }
    }
    return "auto";
}

const std::vector<ClickMethod>& allClickMethods() {
    static const std::vector<ClickMethod> all = [] {
        std::vector<ClickMethod> out;
        for (auto& n : clickMethodNames) {
            out.push_back(n.method);
        }
        return out;
    }();
    return all;
}

ClickMethod parseClickMethod(const std::optional<std::string>& text) {
    if (!text) {
        return ClickMethod::automatic;
    }
    auto word = live::trimmedLowercased(*text);
    for (auto& n : clickMethodNames) {
        if (n.raw == word) {
            return n.method;
        }
    }
    std::string expected;
    for (auto& n : clickMethodNames) {
        expected += (expected.empty() ? "" : ", ") + std::string(n.raw);
    }
    throw ComputerUseError::message("Invalid click_method '" + *text +
                                    "'. Expected one of: " + expected);
}

bool globalPointerFallbacksEnabled(const Environment& environment) {
    return switchIsOn(environmentValue(environment, "KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS"));
}

void validateClickMethod(ClickMethod method, bool hasElementIndex, const Environment& environment) {
    if (method == ClickMethod::accessibility && !hasElementIndex) {
        throw ComputerUseError::message("click_method 'accessibility' requires element_index");
    }
    if (method == ClickMethod::global && !globalPointerFallbacksEnabled(environment)) {
        throw ComputerUseError::message(globalNeedsSwitchMessage);
    }
}

void validateSkyClickArguments(ClickMethod method, std::string_view mouseButton, int clickCount) {
    if (method != ClickMethod::skyClick) {
        return;
    }
    if (live::trimmedLowercased(mouseButton) != "left") {
        throw ComputerUseError::message(
            "click_method 'sky_click' only supports mouse_button 'left'");
    }
    if (clickCount != 1 && clickCount != 2) {
        throw ComputerUseError::message("click_method 'sky_click' supports click_count 1 or 2");
    }
}

SnapshotRecoveryPolicy clickActionSnapshotRecoveryPolicy(ClickMethod method,
                                                         const Environment& environment) {
    if (method == ClickMethod::skyClick) {
        return SnapshotRecoveryPolicy::readOnly;
    }
    return snapshotRecoveryPolicy(std::nullopt, environment);
}

// ---- The service's side.

void ComputerUseService::requirePointInWindow(ax::Point point, const AppSnapshot& snapshot,
                                              std::string_view tool) const {
    auto bounds = currentWindowBounds(snapshot);
    if (bounds && live::contains(*bounds, point)) {
        return;
    }
    throw ComputerUseError::message(
        std::string(tool) + ": the point (" + live::truncatedNumber(point.x) + ", " +
        live::truncatedNumber(point.y) +
        ") lies outside the app's window, so the global pointer was not used and nothing was "
        "sent. Act on an element or a point inside the window.");
}

void ComputerUseService::prepareForGlobalPointer(std::string_view tool,
                                                 const std::string& targetDescription,
                                                 const AppSnapshot& snapshot) {
    if (inputFallbackDebugEnabled(environment())) {
        diagnostic(inputFallbackLine(tool, targetDescription, snapshot));
    }
    InputSimulation::prepareAppForGlobalPointerInput(snapshot.app, services_.input);
}

void ComputerUseService::performExplicitMouseClick(ClickMethod method, ax::Point screenPoint,
                                                   ax::Point windowPoint, MouseButtonKind button,
                                                   int clickCount,
                                                   const std::string& targetDescription,
                                                   const AppSnapshot& snapshot) {
    switch (method) {
    case ClickMethod::appPost:
        debugClickDecision("requested=app_post executed=pid_post target=" + targetDescription);
        InputSimulation::clickTargeted(screenPoint, button, clickCount, snapshot.app.pid,
                                       services_.input);
        return;
    case ClickMethod::skyClick: {
        auto bounds = currentWindowBounds(snapshot);
        if (!bounds || !snapshot.targetWindowID) {
            throw ComputerUseError::stateUnavailable(
                "click_method 'sky_click' requires a current on-screen target window. Run "
                "get_app_state again.");
        }
        debugClickDecision("requested=sky_click executed=window_pid_post target=" +
                           targetDescription);
        SkyClickTarget target{screenPoint, windowPoint, *bounds, *snapshot.targetWindowID,
                              snapshot.app.pid};
        SkyClickDispatcher::click(target, clickCount, services_.input);
        return;
    }
    case ClickMethod::global:
        if (!globalPointerFallbacksEnabled(environment())) {
            throw ComputerUseError::message(globalNeedsSwitchMessage);
        }
        debugClickDecision("requested=global executed=global_hid target=" + targetDescription);
        requirePointInWindow(screenPoint, snapshot, "click");
        InputSimulation::prepareAppForGlobalPointerInput(snapshot.app, services_.input);
        InputSimulation::clickGlobally(screenPoint, button, clickCount, services_.input);
        return;
    case ClickMethod::automatic:
    case ClickMethod::accessibility:
        break;
    }
    throw ComputerUseError::message("click_method '" + std::string(rawValue(method)) +
                                    "' is not a direct mouse event method");
}

void ComputerUseService::performNonAXClickFallback(ax::Point screenPoint, MouseButtonKind button,
                                                   int clickCount,
                                                   const std::string& targetDescription,
                                                   const AppSnapshot& snapshot) {
    if (globalPointerFallbacksEnabled(environment())) {
        requirePointInWindow(screenPoint, snapshot, "click");
        prepareForGlobalPointer("click", targetDescription, snapshot);
        InputSimulation::clickGlobally(screenPoint, button, clickCount, services_.input);
        return;
    }
    try {
        InputSimulation::clickTargeted(screenPoint, button, clickCount, snapshot.app.pid,
                                       services_.input);
    } catch (const ComputerUseError&) {
        throw ComputerUseError::message(fallbackDisabledMessage);
    }
}

ToolCallResult ComputerUseService::click(const std::string& app,
                                         const std::optional<std::string>& elementIndex,
                                         std::optional<double> x, std::optional<double> y,
                                         int clickCount, const std::string& mouseButton,
                                         ClickMethod method) {
    auto env = environment();
    validateClickMethod(method, elementIndex.has_value(), env);
    validateSkyClickArguments(method, mouseButton, clickCount);
    auto snapshot = currentSnapshot(app);
    auto button = mouseButtonKind(lowercased(mouseButton)).value_or(MouseButtonKind::left);
    auto readBackPolicy = clickActionSnapshotRecoveryPolicy(method, env);

    if (snapshot.mode == SnapshotMode::fixture) {
        if (method != ClickMethod::automatic) {
            throw ComputerUseError::message("click_method '" + std::string(rawValue(method)) +
                                            "' is not supported for fixture apps");
        }
        FixtureCommand command;
        command.kind = "click";
        std::optional<VisualCursorTarget> target;
        if (elementIndex) {
            auto record = lookupElement(snapshot, *elementIndex);
            if (!record->identifier) {
                throw ComputerUseError::invalidArguments(
                    "fixture click requires an identifier-backed element");
            }
            command.identifier = *record->identifier;
            target = visualCursorTarget(*record, snapshot);
        } else {
            if (!x || !y) {
                throw ComputerUseError::invalidArguments(
                    "click requires either element_index or x/y");
            }
            command.identifier = fixtureIdentifier({*x, *y}, snapshot);
            command.x = x;
            command.y = y;
            target = fixtureVisualCursorTarget(command.identifier, snapshot);
        }
        moveVisualCursor(target);
        postFixtureCommand(command);
        sleep(0.15);
        pulseVisualCursor(target, clickCount, button);
        return actionResult(app, snapshotRecoveryPolicy(std::nullopt, env));
    }

    ax::Point windowPoint;
    std::string description;
    ElementRecordRef record;
    // What the click reads of the elements it looks at, read once for the whole click: the
    // named element's state and parent come with its identity check, in one request.
    std::optional<ClickStructureScope> reads;
    reads.emplace(*this);
    if (elementIndex) {
        record = lookupElement(snapshot, *elementIndex);
        refuseDisabledControl(*record, *elementIndex);
        if (snapshot.windowMinimized) {
            if (method == ClickMethod::automatic || method == ClickMethod::accessibility) {
                // The element may answer its press while its window stays minimised.
                if (performAXClickSequence(*record, snapshot, button, clickCount, false, true)) {
                    return actionResult(app, readBackPolicy);
                }
                if (method == ClickMethod::accessibility) {
                    throw ComputerUseError::message(
                        "click_method 'accessibility' could not click element_index=" +
                        *elementIndex);
                }
            }
            snapshot = restoringMinimizedWindow(snapshot, app);
            // The restored window is checked afresh.
            reads.reset();
            reads.emplace(*this);
            record = lookupElement(snapshot, *elementIndex);
        }
        auto point = clickPoint(*record, snapshot);
        if (!point) {
            throw ComputerUseError::stateUnavailable("element " + *elementIndex +
                                                     " has no clickable frame");
        }
        windowPoint = *point;
        description = "element_index=" + *elementIndex;
    } else {
        if (!x || !y) {
            throw ComputerUseError::invalidArguments("click requires either element_index or x/y");
        }
        if (snapshot.windowMinimized) {
            snapshot = restoringMinimizedWindow(snapshot, app);
        }
        windowPoint = screenshotPixelToWindowPointInSnapshot(snapshot, {*x, *y});
        description = "x=" + live::truncatedNumber(*x) + " y=" + live::truncatedNumber(*y);
    }
    // Where the window is now: it may have moved since the snapshot.
    auto screenPoint = windowPointToGlobalPoint(snapshot, windowPoint);
    auto target = makeVisualCursorTarget(screenPoint, snapshot.targetWindowID,
                                         snapshot.targetWindowLayer, services_.screenMappings());
    moveVisualCursor(target);
    try {
        switch (method) {
        case ClickMethod::automatic: {
            bool handled = false;
            if (record) {
                handled = performAXClickSequence(*record, snapshot, button, clickCount, true, true);
            } else {
                for (auto& candidate : clickCandidates(windowPoint, snapshot)) {
                    bool rowPreferred = false;
                    if (performFirstAXClickStages(*candidate, snapshot, button, clickCount,
                                                  rowPreferred, windowPoint)) {
                        handled = true;
                        break;
                    }
                }
            }
            if (!handled) {
                performNonAXClickFallback(screenPoint, button, clickCount, description, snapshot);
            }
            break;
        }
        case ClickMethod::accessibility:
            if (!record) {
                throw ComputerUseError::message(
                    "click_method 'accessibility' requires element_index");
            }
            if (!performAXClickSequence(*record, snapshot, button, clickCount, true, true)) {
                throw ComputerUseError::message(
                    "click_method 'accessibility' could not click element_index=" + *elementIndex);
            }
            break;
        case ClickMethod::appPost:
        case ClickMethod::skyClick:
        case ClickMethod::global:
            performExplicitMouseClick(method, screenPoint, windowPoint, button, clickCount,
                                      description, snapshot);
            break;
        }
    } catch (...) {
        settleVisualCursor(target);
        throw;
    }
    pulseVisualCursor(target, clickCount, button);
    return actionResult(app, readBackPolicy);
}

} // namespace kinesto
