#include "KinestoKit/snapshot/ElementAttributeHelpers.h"

#include "KinestoKit/support/ComputerUseError.h"

#include <cstdio>

namespace kinesto {

bool setValueAttributeIsSettable(ax::AXError result, bool settable, std::string_view attribute) {
    if (result == ax::AXError::success) {
        return settable;
    }
    throw ComputerUseError::message("isAttributeSettable(" + std::string(attribute) +
                                    ") on the accessibility bus failed with " +
                                    std::to_string(ax::code(result)));
}

namespace {

std::optional<std::string> liveString(const Element& element, std::string_view attribute) {
    if (!element.backend()) {
        return std::nullopt;
    }
    auto answer = element.backend()->copyAttributeValue(element, attribute);
    if (answer.error != ax::AXError::success) {
        return std::nullopt;
    }
    if (auto* s = ax::asString(answer.value)) {
        return *s;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ComputerUseService::stringValue(const Element& element,
                                                           std::string_view attribute) {
    if (isPasswordText(attribute,
                       [&](std::string_view name) { return liveString(element, name); })) {
        return std::nullopt;
    }
    return liveString(element, attribute);
}

bool ComputerUseService::isSettableForSetValue(const Element& element, std::string_view attribute) {
    if (!element.backend()) {
        return setValueAttributeIsSettable(ax::AXError::illegalArgument, false, attribute);
    }
    auto answer = element.backend()->isAttributeSettable(element, attribute);
    return setValueAttributeIsSettable(answer.error, answer.value.value_or(false), attribute);
}

bool ComputerUseService::isTextEntryRole(const std::optional<std::string>& role) {
    return role && (*role == "AXTextField" || *role == "AXTextArea");
}

std::string ComputerUseService::inputFallbackLine(std::string_view tool, std::string_view target,
                                                  const AppSnapshot& snapshot) {
    return "[kinesto] global pointer fallback tool=" + std::string(tool) +
           " app=" + snapshot.app.bundleIdentifier.value_or(snapshot.app.name) +
           " target=" + std::string(target) + "\n";
}

void ComputerUseService::debugInputFallback(std::string_view tool, std::string_view target,
                                            const AppSnapshot& snapshot,
                                            const Environment& environment) {
    auto it = environment.find("KINESTO_DEBUG_INPUT_FALLBACKS");
    if (!switchIsOn(it == environment.end() ? std::nullopt : std::optional(it->second))) {
        return;
    }
    auto line = inputFallbackLine(tool, target, snapshot);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace kinesto
