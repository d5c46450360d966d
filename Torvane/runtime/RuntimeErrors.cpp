#include "RuntimeErrors.h"

#include <cstring>

namespace torvane::runtime {

namespace {

std::string caseText(RuntimeClientError::Case c, std::optional<std::int32_t> status) {
    using Case = RuntimeClientError::Case;
    switch (c) {
    case Case::processExited:
        return "The local runtime exited with status " + std::to_string(status.value_or(0)) + ".";
    case Case::notRunning:
        return "The local runtime is not running.";
    case Case::invalidMessage:
        return "The local runtime sent an invalid message.";
    case Case::platformUnavailable:
        return "The native platform service is not ready.";
    case Case::requestTimedOut:
        return "The local runtime did not respond in time.";
    case Case::requestInvalidated:
        return "The local runtime request is no longer active.";
    }
    return {};
}

bool isBlank(const std::string& text) {
    for (unsigned char c : text) {
        // White space and line breaks, including the Unicode ones common in UTF-8 text.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

} // namespace

RuntimeClientError::RuntimeClientError(Case c, std::optional<std::int32_t> status)
    : case_(c)
    , status_(status)
    , text_(caseText(c, status)) {}

std::string RuntimeClientError::errorTypeName() const {
    switch (case_) {
    case Case::processExited:
        return "processExited(" + std::to_string(status_.value_or(0)) + ")";
    case Case::notRunning:
        return "notRunning";
    case Case::invalidMessage:
        return "invalidMessage";
    case Case::platformUnavailable:
        return "platformUnavailable";
    case Case::requestTimedOut:
        return "requestTimedOut";
    case Case::requestInvalidated:
        return "requestInvalidated";
    }
    return "RuntimeClientError";
}

RuntimeClientError RuntimeClientError::processExited(std::int32_t status) {
    return RuntimeClientError(Case::processExited, status);
}

RemoteRuntimeError::RemoteRuntimeError(const std::optional<std::string>& error)
    : message_(error && !isBlank(*error) ? *error : "The local runtime request failed.") {}

RuntimeLaunchError::RuntimeLaunchError(std::string program, int error)
    : error_(error)
    , text_("The local runtime could not be launched (" + program + "): " + std::strerror(error)) {}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown failure occurred.";
    }
}

} // namespace torvane::runtime
