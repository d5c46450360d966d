#include "KinestoKit/service/ComputerUseToolDispatcher.h"

#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/service/ClickTool.h"
#include "KinestoKit/service/KeyboardTools.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kinesto {

namespace json = boost::json;

namespace {

const json::value* find(const ComputerUseToolDispatcher::Arguments& arguments,
                        std::string_view key) {
    return arguments.if_contains(key);
}

// A whole number as the service takes it: counts beyond an int are as good as unbounded.
int clampedInt(long long value) {
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

ComputerUseToolDispatcher::ComputerUseToolDispatcher(ComputerUseService& service)
    : service_(service) {}

std::optional<bool> ComputerUseToolDispatcher::optionalBool(std::string_view key,
                                                            const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_bool()) {
        throw ComputerUseError::invalidArguments(std::string(key) + " must be a boolean");
    }
    return v->as_bool();
}

std::string ComputerUseToolDispatcher::requireString(std::string_view key,
                                                     const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v || !v->is_string() || v->as_string().empty()) {
        throw ComputerUseError::missingArgument(key);
    }
    return std::string(v->as_string());
}

std::optional<std::string> ComputerUseToolDispatcher::optionalString(std::string_view key,
                                                                     const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v || !v->is_string()) {
        return std::nullopt;
    }
    return std::string(v->as_string());
}

std::optional<double> ComputerUseToolDispatcher::optionalDouble(std::string_view key,
                                                                const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v) {
        return std::nullopt;
    }
    if (v->is_int64()) {
        return double(v->as_int64());
    }
    if (v->is_uint64()) {
        return double(v->as_uint64());
    }
    if (v->is_double()) {
        return v->as_double();
    }
    if (v->is_bool()) {
        return v->as_bool() ? 1.0 : 0.0;
    }
    return std::nullopt;
}

double ComputerUseToolDispatcher::requireDouble(std::string_view key, const Arguments& arguments) {
    auto value = optionalDouble(key, arguments);
    if (!value) {
        throw ComputerUseError::missingArgument(key);
    }
    return *value;
}

long long ComputerUseToolDispatcher::positiveInt(const json::value& value, std::string_view key,
                                                 std::string_view expectedDescription) {
    auto refuse = [&]() -> ComputerUseError {
        return ComputerUseError::invalidArguments(std::string(key) + " must be " +
                                                  std::string(expectedDescription));
    };
    auto outside = [&]() -> ComputerUseError {
        return ComputerUseError::invalidArguments(std::string(key) +
                                                  " is outside the supported integer range");
    };
    if (value.is_int64()) {
        if (value.as_int64() < 1) {
            throw refuse();
        }
        return value.as_int64();
    }
    if (value.is_uint64()) {
        // Only values of 2^63 and above arrive as unsigned numbers.
        throw outside();
    }
    if (value.is_double()) {
        double d = value.as_double();
        if (!std::isfinite(d) || d != std::trunc(d)) {
            throw refuse();
        }
        if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            throw outside();
        }
        auto whole = static_cast<long long>(d);
        if (whole < 1) {
            throw refuse();
        }
        return whole;
    }
    throw refuse();
}

std::optional<long long>
ComputerUseToolDispatcher::optionalPositiveInt(std::string_view key, const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v) {
        return std::nullopt;
    }
    return positiveInt(*v, key, "a positive integer");
}

std::optional<SnapshotTextLimit>
ComputerUseToolDispatcher::optionalTextLimit(std::string_view key, const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v) {
        return std::nullopt;
    }
    if (v->is_string()) {
        if (lowercased(std::string_view(v->as_string())) == SnapshotTextLimit::maxKeyword) {
            return SnapshotTextLimit::max();
        }
        throw ComputerUseError::invalidArguments(std::string(key) +
                                                 " must be a positive integer or max");
    }
    return SnapshotTextLimit(clampedInt(positiveInt(*v, key, "a positive integer or max")));
}

std::optional<std::string>
ComputerUseToolDispatcher::normalizedElementIndexArgument(const json::value& value) {
    if (value.is_string()) {
        if (value.as_string().empty()) {
            return std::nullopt;
        }
        return std::string(value.as_string());
    }
    if (value.is_int64()) {
        return std::to_string(value.as_int64());
    }
    if (value.is_uint64()) {
        return std::to_string(value.as_uint64());
    }
    if (value.is_double()) {
        double d = value.as_double();
        if (std::isfinite(d) && d == std::trunc(d) && d < 9223372036854775808.0 &&
            d >= -9223372036854775808.0) {
            return std::to_string(static_cast<long long>(d));
        }
    }
    return std::nullopt;
}

std::optional<std::string>
ComputerUseToolDispatcher::optionalElementIndex(std::string_view key, const Arguments& arguments) {
    auto* v = find(arguments, key);
    if (!v) {
        return std::nullopt;
    }
    return normalizedElementIndexArgument(*v);
}

std::string ComputerUseToolDispatcher::requireElementIndex(std::string_view key,
                                                           const Arguments& arguments) {
    auto index = optionalElementIndex(key, arguments);
    if (!index) {
        throw ComputerUseError::missingArgument(key);
    }
    return *index;
}

TextSelectionMode
ComputerUseToolDispatcher::parseSelectionMode(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return TextSelectionMode::text;
    }
    if (auto mode = textSelectionMode(*text)) {
        return *mode;
    }
    std::string expected;
    for (auto mode : allTextSelectionModes()) {
        expected += (expected.empty() ? "" : ", ") + std::string(rawValue(mode));
    }
    throw ComputerUseError::message("selection must be one of " + expected);
}

ToolCallResult ComputerUseToolDispatcher::getAppState(const Arguments& arguments) {
    if (optionalBool("screenshot_only", arguments).value_or(false)) {
        std::string conflicting;
        for (auto key : {"text_limit", "max_tree_nodes", "max_tree_depth", "disableDiff",
                         "since_snapshot_id", "window_placement", "allow_window_recovery"}) {
            if (arguments.contains(key)) {
                conflicting += (conflicting.empty() ? "" : ", ") + std::string(key);
            }
        }
        if (!conflicting.empty()) {
            throw ComputerUseError::invalidArguments("screenshot_only cannot be combined with " +
                                                     conflicting);
        }
        return service_.getAppScreenshot(requireString("app", arguments));
    }
    auto app = requireString("app", arguments);
    auto textLimit =
        optionalTextLimit("text_limit", arguments).value_or(SnapshotTextLimit::defaults());
    auto nodes = optionalPositiveInt("max_tree_nodes", arguments)
                     .value_or(AccessibilityTreeLimits::defaultMaxNodeCount);
    auto depth = optionalPositiveInt("max_tree_depth", arguments)
                     .value_or(AccessibilityTreeLimits::defaultMaxDepth);
    auto disableDiff = optionalBool("disableDiff", arguments).value_or(false);
    std::optional<std::string> since;
    if (arguments.contains("since_snapshot_id")) {
        since = requireString("since_snapshot_id", arguments);
    }
    auto placement = parseWindowPlacement(optionalString("window_placement", arguments));
    auto allowRecovery = optionalBool("allow_window_recovery", arguments);
    auto restoreMinimized = optionalBool("restore_minimized", arguments).value_or(false);
    return service_.getAppState(app, textLimit, {clampedInt(nodes), clampedInt(depth)}, disableDiff,
                                since, placement, allowRecovery, restoreMinimized);
}

ToolCallResult ComputerUseToolDispatcher::dispatch(const std::string& name,
                                                   const Arguments& arguments) {
    if (name == "list_apps") {
        return service_.listApps();
    }
    if (name == "get_app_state") {
        return getAppState(arguments);
    }
    if (name == "click") {
        auto app = requireString("app", arguments);
        auto index = optionalElementIndex("element_index", arguments);
        auto x = optionalDouble("x", arguments);
        auto y = optionalDouble("y", arguments);
        double count = std::trunc(optionalDouble("click_count", arguments).value_or(1));
        if (!(count >= INT_MIN && count <= INT_MAX)) {
            throw ComputerUseError::invalidArguments("click_count is outside the supported "
                                                     "integer range");
        }
        auto button = optionalString("mouse_button", arguments).value_or("left");
        auto method = parseClickMethod(optionalString("click_method", arguments));
        return service_.click(app, index, x, y, int(count), button, method);
    }
    if (name == "perform_secondary_action") {
        auto app = requireString("app", arguments);
        auto index = requireElementIndex("element_index", arguments);
        auto action = requireString("action", arguments);
        return service_.performSecondaryAction(app, index, action);
    }
    if (name == "scroll") {
        auto app = requireString("app", arguments);
        auto direction = requireString("direction", arguments);
        auto index = requireElementIndex("element_index", arguments);
        auto pages = optionalDouble("pages", arguments).value_or(1);
        return service_.scroll(app, direction, index, pages);
    }
    if (name == "drag") {
        auto app = requireString("app", arguments);
        auto fromX = requireDouble("from_x", arguments);
        auto fromY = requireDouble("from_y", arguments);
        auto toX = requireDouble("to_x", arguments);
        auto toY = requireDouble("to_y", arguments);
        return service_.drag(app, fromX, fromY, toX, toY);
    }
    if (name == "type_text") {
        auto app = requireString("app", arguments);
        auto text = requireString("text", arguments);
        auto method = parseKeyMethod(optionalString("key_method", arguments));
        return service_.typeText(app, text, method);
    }
    if (name == "press_key") {
        auto app = requireString("app", arguments);
        auto key = requireString("key", arguments);
        auto method = parseKeyMethod(optionalString("key_method", arguments));
        return service_.pressKey(app, key, method);
    }
    if (name == "set_value") {
        auto app = requireString("app", arguments);
        auto index = requireElementIndex("element_index", arguments);
        auto value = requireString("value", arguments);
        return service_.setValue(app, index, value);
    }
    if (name == "select_text") {
        auto app = requireString("app", arguments);
        auto index = requireElementIndex("element_index", arguments);
        auto text = requireString("text", arguments);
        auto prefix = optionalString("prefix", arguments);
        auto suffix = optionalString("suffix", arguments);
        auto selection = parseSelectionMode(optionalString("selection", arguments));
        return service_.selectText(app, index, text, prefix, suffix, selection);
    }
    throw ComputerUseError::unsupportedTool(name);
}

ToolCallResult ComputerUseToolDispatcher::callTool(const std::string& name,
                                                   const Arguments& arguments) {
    // On every way out, the app the call named stops asking for the user's attention.
    struct QuietOnExit {
        ComputerUseService& service;
        std::optional<std::string> app;
        ~QuietOnExit() {
            if (app) {
                try {
                    service.quietAttentionRequest(*app);
                } catch (...) {
                    // Quieting is best effort and never changes the outcome.
                }
            }
        }
    } quiet{service_, optionalString("app", arguments)};
    return dispatch(name, arguments);
}

ToolCallResult ComputerUseToolDispatcher::callToolAsResult(const std::string& name,
                                                           const Arguments& arguments) {
    try {
        return callTool(name, arguments);
    } catch (const ComputerUseError& e) {
        return ToolCallResult::text(e.errorDescription(), true);
    } catch (const std::exception& e) {
        return ToolCallResult::text(e.what(), true);
    } catch (...) {
        return ToolCallResult::text("unknown error", true);
    }
}

} // namespace kinesto
