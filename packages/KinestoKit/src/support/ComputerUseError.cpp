#include "KinestoKit/support/ComputerUseError.h"

namespace kinesto {

namespace {

std::string describe(ComputerUseError::Kind kind, const std::string& text) {
    auto framed = [&](std::string_view name) {
        // The text goes in as it is; a quote inside it is not escaped.
        return std::string(name) + "(\"" + text + "\")";
    };
    switch (kind) {
    case ComputerUseError::Kind::unsupportedTool:
        return framed("unsupportedTool");
    case ComputerUseError::Kind::invalidArguments:
        return framed("invalidArguments");
    case ComputerUseError::Kind::appNotFound:
        return framed("appNotFound");
    case ComputerUseError::Kind::message:
    case ComputerUseError::Kind::permissionDenied:
    case ComputerUseError::Kind::stateUnavailable:
        return text;
    }
    return text;
}

} // namespace

ComputerUseError::ComputerUseError(Kind kind, std::string text)
    : kind_(kind)
    , text_(std::move(text))
    , description_(describe(kind_, text_)) {}

ComputerUseError ComputerUseError::missingArgument(std::string_view name) {
    return message("Missing required argument: " + std::string(name));
}

} // namespace kinesto
