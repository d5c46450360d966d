#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace torvane::wire {

// What kind of failure an error stands for, so that callers can test a wrapped error for a
// condition without comparing texts.
enum class ErrorKind {
    Other,
    FrameTooLarge, // a frame above the writer's or reader's limit
    EndOfStream,   // the stream ended before the first byte of a frame ("EOF")
    UnexpectedEof, // the stream ended inside a frame ("unexpected EOF")
    Timeout,       // a deadline passed ("i/o timeout")
    Closed,        // the listener or connection was closed on purpose
    DialogOpen,    // a JavaScript dialog paused the page
    NotConnected,  // no host of the extension is running to take a request
};

// The one error type of the bridge program. Errors travel up to main, which prints what() and
// exits with status 1. Wrapping keeps the kind and the operating-system error code of the cause.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text, ErrorKind kind = ErrorKind::Other,
                   std::error_code code = {})
        : std::runtime_error(text)
        , kind_(kind)
        , code_(code) {}

    ErrorKind kind() const { return kind_; }
    std::error_code code() const { return code_; }
    bool is(ErrorKind k) const { return kind_ == k; }

    // "<prefix>: <cause>", keeping the cause's kind and code.
    Error wrap(const std::string& prefix) const;

private:
    ErrorKind kind_;
    std::error_code code_;
};

// The text of a system error in the usual lower-case form ("no such file or directory").
std::string errorText(std::error_code code);

// An error for a failed system call: "<op> <path>: <reason>", carrying the code.
Error systemError(const std::string& context, std::error_code code);

// Joins error texts one per line (the form used when several attempts failed).
std::string joinErrors(const std::vector<std::string>& texts);

} // namespace torvane::wire
