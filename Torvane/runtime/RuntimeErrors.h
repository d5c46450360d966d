#pragma once
// The failures of the runtime link, each carrying the text the app shows for it.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace torvane::runtime {

// A failure of the link itself.
class RuntimeClientError : public std::exception {
public:
    enum class Case {
        processExited,
        notRunning,
        invalidMessage,
        platformUnavailable,
        requestTimedOut,
        requestInvalidated,
    };

    static RuntimeClientError processExited(std::int32_t status);
    static RuntimeClientError notRunning() { return RuntimeClientError(Case::notRunning); }
    static RuntimeClientError invalidMessage() { return RuntimeClientError(Case::invalidMessage); }
    static RuntimeClientError platformUnavailable() {
        return RuntimeClientError(Case::platformUnavailable);
    }
    static RuntimeClientError requestTimedOut() {
        return RuntimeClientError(Case::requestTimedOut);
    }
    static RuntimeClientError requestInvalidated() {
        return RuntimeClientError(Case::requestInvalidated);
    }

    Case errorCase() const { return case_; }
    // The exit status of processExited.
    std::optional<std::int32_t> status() const { return status_; }
    const char* what() const noexcept override { return text_.c_str(); }
    // The case's name for analytics, with the exit status of processExited:
    // "processExited(15)", "requestTimedOut", ...
    std::string errorTypeName() const;

private:
    explicit RuntimeClientError(Case c, std::optional<std::int32_t> status = std::nullopt);

    Case case_;
    std::optional<std::int32_t> status_;
    std::string text_;
};

// A failed response of the host, carrying the host's text.
class RemoteRuntimeError : public std::exception {
public:
    // An absent or blank text becomes the generic failure text; any other text is kept exactly.
    explicit RemoteRuntimeError(const std::optional<std::string>& error);

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The host could not be launched (the program is missing, not executable, ...).
class RuntimeLaunchError : public std::exception {
public:
    RuntimeLaunchError(std::string program, int error);

    int errorNumber() const { return error_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    int error_;
    std::string text_;
};

// The user-facing text of any failure (the what() of a standard exception).
std::string describe(const std::exception_ptr& error);

} // namespace torvane::runtime
