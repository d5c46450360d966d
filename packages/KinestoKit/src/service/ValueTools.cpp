#include "KinestoKit/service/ValueTools.h"

#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

#include <cmath>
#include <cstdlib>

namespace kinesto {

bool setValueWasIgnored(const std::string& before, double timeout, double interval,
                        const std::function<std::optional<std::string>()>& read,
                        torvane::platform::Clock& clock) {
    double deadline = clock.now() + timeout;
    for (;;) {
        auto now = read();
        if (!now || *now != before) {
            return false;
        }
        if (clock.now() >= deadline) {
            return true;
        }
        clock.sleep(interval);
    }
}

std::optional<ax::Range>
settledSelectedTextRange(const TextSelectionTarget& target, double timeout, double interval,
                         const std::function<std::optional<ax::Range>()>& read,
                         torvane::platform::Clock& clock) {
    double deadline = clock.now() + timeout;
    const ax::Range wanted{target.location, target.length};
    auto range = read();
    while (range && !(*range == wanted)) {
        if (clock.now() >= deadline) {
            return range;
        }
        clock.sleep(interval);
        range = read();
    }
    return range;
}

std::string selectTextErrorMessage(const TextSelectionResolverError& error,
                                   std::string_view elementIndex) {
    switch (error.kind()) {
    case TextSelectionResolverError::Kind::emptyText:
        return "select_text requires non-empty text";
    case TextSelectionResolverError::Kind::notFound:
        return "select_text could not find the requested text in element " +
               std::string(elementIndex) +
               "; pass text exactly as it appears in the accessibility tree";
    case TextSelectionResolverError::Kind::ambiguous:
        break;
    }
    return "select_text found " + std::to_string(error.occurrenceCount()) + " matches in element " +
           std::string(elementIndex) + "; provide prefix or suffix to disambiguate the target";
}

std::string selectTextUnreadableValueErrorMessage(std::string_view elementIndex) {
    return "element " + std::string(elementIndex) +
           " has no readable accessibility text value, so select_text cannot locate the "
           "requested text";
}

std::string selectTextMismatchErrorMessage(const TextSelectionTarget& target,
                                           const ax::Range& applied) {
    return "select_text requested range (" + std::to_string(target.location) + ", " +
           std::to_string(target.length) + ") but the element reported (" +
           std::to_string(applied.location) + ", " + std::to_string(applied.length) +
           "); the app may not support accessibility range selection. Click into the text and "
           "use press_key with shift and the arrow keys instead.";
}

namespace {

// A number the whole text spells (blanks around it allowed), when it is finite.
std::optional<double> numberIn(const std::string& text) {
    auto t = trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    double value = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// An element's value as text: its text, or its number as the outline prints it (sliders and
// spin boxes hold numbers). Nothing for a secure field.
std::optional<std::string> valueText(const Element& element) {
    auto value = live::attribute(element, "AXValue");
    if (auto* s = ax::asString(value)) {
        return *s;
    }
    if (auto* n = value ? std::get_if<ax::Number>(&*value) : nullptr) {
        return numberText(n->value);
    }
    return std::nullopt;
}

std::string writeFailure(ax::AXError result) {
    return "setAttributeValue on the accessibility bus failed with " +
           std::to_string(ax::code(result));
}

} // namespace

std::optional<ax::Range> ComputerUseService::selectedTextRange(const Element& element) const {
    auto value = live::attribute(element, "AXSelectedTextRange");
    auto* range = value ? std::get_if<ax::Range>(&*value) : nullptr;
    return range ? std::optional<ax::Range>(*range) : std::nullopt;
}

ToolCallResult ComputerUseService::setValue(const std::string& app, const std::string& elementIndex,
                                            const std::string& value) {
    auto snapshot = currentSnapshot(app);
    auto record = lookupElement(snapshot, elementIndex);
    auto policy = snapshotRecoveryPolicy(std::nullopt, environment());
    auto target = visualCursorTarget(*record, snapshot);
    if (snapshot.mode == SnapshotMode::fixture) {
        if (!record->identifier) {
            throw ComputerUseError::invalidArguments(
                "fixture set_value requires a known element identifier");
        }
        FixtureCommand command;
        command.kind = "set_value";
        command.identifier = *record->identifier;
        command.value = value;
        moveVisualCursor(target);
        return sendToFixture(app, command, target);
    }
    if (!record->element) {
        throw ComputerUseError::stateUnavailable("element " + elementIndex +
                                                 " has no backing accessibility object");
    }
    const Element element = *record->element;
    if (!isSettableForSetValue(element, "AXValue")) {
        throw ComputerUseError::message(std::string(nonSettableSetValueErrorMessage));
    }
    moveVisualCursor(target);
    try {
        auto before = valueText(element);
        // An element that holds a number (a slider, a spin box) takes one: the text is
        // written as the number it spells.
        auto current = live::attribute(element, "AXValue");
        bool numeric = current && std::holds_alternative<ax::Number>(*current);
        auto number = numeric ? numberIn(value) : std::nullopt;
        std::string written = number ? numberText(*number) : value;
        auto result = number ? live::set(element, "AXValue", ax::Number{*number})
                             : live::set(element, "AXValue", value);
        if (result != ax::AXError::success) {
            throw ComputerUseError::message(writeFailure(result));
        }
        if (before && *before != written) {
            bool ignored = setValueWasIgnored(
                *before, 0.5, 0.05,
                [&] {
                    if (snapshot.windowMinimized && snapshot.windowElement) {
                        SnapshotBuilder::refreshWebContent(*snapshot.windowElement);
                    }
                    return valueText(element);
                },
                services_.clock());
            if (ignored) {
                throw ComputerUseError::message(std::string(ignoredSetValueErrorMessage));
            }
        }
        pauseBeforeReadBack(0.1);
    } catch (...) {
        settleVisualCursor(target);
        throw;
    }
    settleVisualCursor(target);
    return actionResult(app, policy);
}

ToolCallResult ComputerUseService::selectText(const std::string& app,
                                              const std::string& elementIndex,
                                              const std::string& text,
                                              const std::optional<std::string>& prefix,
                                              const std::optional<std::string>& suffix,
                                              TextSelectionMode selection) {
    auto snapshot = currentSnapshot(app);
    auto record = lookupElement(snapshot, elementIndex);
    auto policy = snapshotRecoveryPolicy(std::nullopt, environment());
    auto cursor = visualCursorTarget(*record, snapshot);
    if (snapshot.mode == SnapshotMode::fixture) {
        if (!record->identifier) {
            throw ComputerUseError::invalidArguments(
                "fixture select_text requires a known element identifier");
        }
        FixtureCommand command;
        command.kind = "select_text";
        command.identifier = *record->identifier;
        command.value = text;
        command.selection = std::string(rawValue(selection));
        command.prefix = prefix;
        command.suffix = suffix;
        moveVisualCursor(cursor);
        return sendToFixture(app, command, cursor);
    }
    if (!record->element) {
        throw ComputerUseError::stateUnavailable("element " + elementIndex +
                                                 " has no backing accessibility object");
    }
    const Element element = *record->element;
    auto value = stringValue(element, "AXValue");
    if (!value) {
        throw ComputerUseError::message(selectTextUnreadableValueErrorMessage(elementIndex));
    }
    TextSelectionTarget target;
    try {
        target = TextSelectionResolver::resolve(*value, text, prefix, suffix, selection);
    } catch (const TextSelectionResolverError& e) {
        throw ComputerUseError::message(selectTextErrorMessage(e, elementIndex));
    }
    moveVisualCursor(cursor);
    try {
        live::set(element, "AXFocused", true);
        auto result =
            live::set(element, "AXSelectedTextRange", ax::Range{target.location, target.length});
        if (result != ax::AXError::success) {
            throw ComputerUseError::message(writeFailure(result));
        }
        auto applied = settledSelectedTextRange(
            target, 0.5, 0.05, [&] { return selectedTextRange(element); }, services_.clock());
        if (applied && !(*applied == ax::Range{target.location, target.length})) {
            throw ComputerUseError::message(selectTextMismatchErrorMessage(target, *applied));
        }
        pauseBeforeReadBack(0.1);
    } catch (...) {
        settleVisualCursor(cursor);
        throw;
    }
    settleVisualCursor(cursor);
    return actionResult(app, policy);
}

} // namespace kinesto
