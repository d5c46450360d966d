#include "Torvane/core/Errors.h"

namespace torvane::identity {

KeychainError KeychainError::status(std::int32_t status,
                                    std::optional<std::string> platformMessage) {
    std::string text = "Keyring access failed: ";
    if (platformMessage && !platformMessage->empty()) {
        text += *platformMessage;
    } else {
        text += "status " + std::to_string(status);
    }
    return KeychainError(Kind::status, status, text);
}

KeychainError KeychainError::invalidData() {
    return KeychainError(Kind::invalidData, 0, "The credential stored in the keyring is invalid.");
}

AuthenticationError
AuthenticationError::missingConfiguration(const std::vector<std::string>& labels) {
    std::string joined;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        joined += (i > 0 ? ", " : "") + labels[i];
    }
    return AuthenticationError(Kind::missingConfiguration,
                               "GoogleService-Info.json is missing: " + joined + ".");
}

AuthenticationError
AuthenticationError::firebaseBundleIDMismatch(const std::string& application,
                                              const std::string& configuration) {
    return AuthenticationError(Kind::firebaseBundleIDMismatch,
                               "The app ID (" + application +
                                   ") does not match GoogleService-Info.json (" + configuration +
                                   ").");
}

AuthenticationError AuthenticationError::missingFirebaseConfiguration() {
    return AuthenticationError(Kind::missingFirebaseConfiguration,
                               "GoogleService-Info.json is missing from the Torvane installation.");
}

AuthenticationError AuthenticationError::unprovenProvider() {
    return AuthenticationError(Kind::unprovenProvider,
                               "The identity provider on this machine is not the one Torvane was "
                               "started with. Start Torvane again.");
}

AuthenticationError AuthenticationError::invalidFirebaseConfiguration() {
    return AuthenticationError(Kind::invalidFirebaseConfiguration,
                               "GoogleService-Info.json is not a valid Firebase configuration.");
}

AuthenticationError AuthenticationError::missingPresentationWindow() {
    return AuthenticationError(Kind::missingPresentationWindow,
                               "Torvane needs an open window to present Google Sign-In.");
}

AuthenticationError AuthenticationError::missingGoogleCredential() {
    return AuthenticationError(
        Kind::missingGoogleCredential,
        "Google Sign-In did not return the credentials required by Firebase.");
}

AuthenticationError AuthenticationError::signedOut() {
    return AuthenticationError(Kind::signedOut, "Sign in before communicating with the server.");
}

AuthenticationError AuthenticationError::identityMismatch() {
    return AuthenticationError(Kind::identityMismatch,
                               "The Firebase token does not match its user ID.");
}

AuthenticationError AuthenticationError::invalidDeviceID() {
    return AuthenticationError(Kind::invalidDeviceID,
                               "The device ID stored in the keyring is invalid.");
}

AuthenticationError AuthenticationError::missingDeviceName() {
    return AuthenticationError(Kind::missingDeviceName, "Linux did not provide a device name.");
}

} // namespace torvane::identity
