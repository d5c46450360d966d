#pragma once
// The toolkit's one error type: each case carries the text its caller shows.

#include <exception>
#include <string>
#include <string_view>

namespace kinesto {

class ComputerUseError : public std::exception {
public:
    enum class Kind {
        message,
        unsupportedTool,
        invalidArguments,
        appNotFound,
        permissionDenied,
        stateUnavailable,
    };

    ComputerUseError(Kind kind, std::string text);

    static ComputerUseError message(std::string text) { return {Kind::message, std::move(text)}; }
    static ComputerUseError unsupportedTool(std::string name) {
        return {Kind::unsupportedTool, std::move(name)};
    }
    static ComputerUseError invalidArguments(std::string text) {
        return {Kind::invalidArguments, std::move(text)};
    }
    static ComputerUseError appNotFound(std::string text) {
        return {Kind::appNotFound, std::move(text)};
    }
    static ComputerUseError permissionDenied(std::string text) {
        return {Kind::permissionDenied, std::move(text)};
    }
    static ComputerUseError stateUnavailable(std::string text) {
        return {Kind::stateUnavailable, std::move(text)};
    }
    static ComputerUseError missingArgument(std::string_view name);

    Kind kind() const { return kind_; }
    // The carried text, as given.
    const std::string& text() const { return text_; }
    // What a caller shows: the text, framed by the case name for three of the cases.
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const ComputerUseError& a, const ComputerUseError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_;
    }

private:
    Kind kind_;
    std::string text_;
    std::string description_;
};

// The X server's window list has no window of the app.
inline constexpr std::string_view computerUseNoWindowFoundMessage = "X11 error: windowNotFound";

} // namespace kinesto
