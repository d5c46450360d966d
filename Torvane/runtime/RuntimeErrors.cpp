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

// White space and line breaks as Unicode counts them: the separators (spaces of every width, the
// line and paragraph separators), tab, line feed to carriage return, and next line.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isBlank(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t c = *p;
        int more = 0;
        if (c >= 0x80 && c < 0xC0) {
            return false; // a stray continuation byte is not a character, let alone a space
        }
        if (c >= 0xF0) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        }
        if (end - p <= more) {
            return false; // a cut-off sequence is not white space
        }
        for (int i = 1; i <= more; ++i) {
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (!isWhiteSpace(c)) {
            return false;
        }
        p += 1 + more;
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
