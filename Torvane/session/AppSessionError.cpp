#include "Torvane/session/AppSessionError.h"

namespace torvane::session {

AppSessionError AppSessionError::unsupportedProtocol(std::int64_t version) {
    return AppSessionError(
        Case::unsupportedProtocol,
        "Unsupported local runtime protocol version: " + std::to_string(version) + ".", version);
}

AppSessionError AppSessionError::dataAPI(const std::string& message, std::int64_t status) {
    return AppSessionError(Case::dataAPI, message, status);
}

AppSessionError AppSessionError::missingDevice() {
    return AppSessionError(Case::missingDevice, "The Linux device identity is unavailable.");
}

AppSessionError AppSessionError::missingIdentity() {
    return AppSessionError(Case::missingIdentity, "The native identity service is unavailable.");
}

AppSessionError AppSessionError::runtimeCall() {
    return AppSessionError(Case::runtimeCall, "Something went wrong. Please try again.");
}

std::string AppSessionError::caseDescription() const {
    switch (case_) {
    case Case::unsupportedProtocol:
        return "unsupportedProtocol(" + std::to_string(number_) + ")";
    case Case::dataAPI: {
        std::string quoted;
        for (const char c : std::string(what())) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return "dataAPI(message: \"" + quoted + "\", status: " + std::to_string(number_) + ")";
    }
    case Case::missingDevice:
        return "missingDevice";
    case Case::missingIdentity:
        return "missingIdentity";
    case Case::runtimeCall:
        return "runtimeCall";
    }
    return "unknown";
}

} // namespace torvane::session
