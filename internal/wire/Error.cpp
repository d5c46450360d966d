#include "internal/wire/Error.h"

#include <cctype>
#include <vector>

namespace torvane::wire {

Error Error::wrap(const std::string& prefix) const {
    return Error(prefix + ": " + what(), kind_, code_);
}

std::string errorText(std::error_code code) {
    std::string text = code.message();
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        !(text.size() > 1 && std::isupper(static_cast<unsigned char>(text[1])))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

Error systemError(const std::string& context, std::error_code code) {
    ErrorKind kind = ErrorKind::Other;
    if (code == std::errc::timed_out) {
        kind = ErrorKind::Timeout;
    }
    return Error(context.empty() ? errorText(code) : context + ": " + errorText(code), kind, code);
}

std::string joinErrors(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) {
            out += '\n';
        }
        out += t;
    }
    return out;
}

} // namespace torvane::wire
