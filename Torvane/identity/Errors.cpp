#include "Torvane/identity/Errors.h"

namespace torvane::identity {

KeychainError KeychainError::status(std::int32_t status,
                                    std::optional<std::string> platformMessage) {
    std::string text = "Keychain access failed: ";
    if (platformMessage && !platformMessage->empty()) {
        text += *platformMessage;
    } else {
        text += "OSStatus " + std::to_string(status);
    }
    return KeychainError(Kind::status, status, text);
}

KeychainError KeychainError::invalidData() {
    return KeychainError(Kind::invalidData, 0, "The credential stored in Keychain is invalid.");
}

AuthenticationError AuthenticationError::invalidDeviceID() {
    return AuthenticationError(Kind::invalidDeviceID,
                               "The device ID stored in Keychain is invalid.");
}

AuthenticationError AuthenticationError::missingDeviceName() {
    return AuthenticationError(Kind::missingDeviceName, "macOS did not provide a device name.");
}

} // namespace torvane::identity
