#pragma once
// The errors of the identity, configuration and analytics area. Each carries the exact text the
// user sees; callers show what() as it is.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::identity {

// The base of every error of this area.
class IdentityAreaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A missing or invalid configuration value, named by `setting`.
class ConfigurationError : public IdentityAreaError {
public:
    static ConfigurationError invalidSetting(std::string setting) {
        return ConfigurationError(std::move(setting));
    }
    const std::string& setting() const { return setting_; }

private:
    explicit ConfigurationError(std::string setting)
        : IdentityAreaError("The app contains missing or invalid configuration for " + setting +
                            ". Reinstall Torvane.")
        , setting_(std::move(setting)) {}
    std::string setting_;
};

// A file of the app's resources that could not be read, with the platform's own reason.
class FileReadError : public IdentityAreaError {
public:
    using IdentityAreaError::IdentityAreaError;
};

class KeychainError : public IdentityAreaError {
public:
    enum class Kind { status, invalidData };

    // A keychain call that failed with `status`; `platformMessage` is the platform's own
    // description of it, when it has one.
    static KeychainError status(std::int32_t status, std::optional<std::string> platformMessage);
    static KeychainError invalidData();

    Kind kind() const { return kind_; }
    std::int32_t statusCode() const { return status_; }

private:
    KeychainError(Kind kind, std::int32_t status, const std::string& text)
        : IdentityAreaError(text)
        , kind_(kind)
        , status_(status) {}
    Kind kind_;
    std::int32_t status_ = 0;
};

// The failures of sign-in and of this machine's identity.
class AuthenticationError : public IdentityAreaError {
public:
    enum class Kind {
        missingConfiguration,
        firebaseBundleIDMismatch,
        missingFirebaseConfiguration,
        invalidFirebaseConfiguration,
        invalidDeviceID,
        missingDeviceName,
        missingPresentationWindow,
        missingGoogleCredential,
        signedOut,
        identityMismatch,
        unprovenProvider,
    };

    static AuthenticationError missingConfiguration(const std::vector<std::string>& labels);
    static AuthenticationError firebaseBundleIDMismatch(const std::string& application,
                                                        const std::string& configuration);
    static AuthenticationError missingFirebaseConfiguration();
    static AuthenticationError invalidFirebaseConfiguration();
    static AuthenticationError invalidDeviceID();
    static AuthenticationError missingDeviceName();
    static AuthenticationError missingPresentationWindow();
    static AuthenticationError missingGoogleCredential();
    static AuthenticationError signedOut();
    static AuthenticationError identityMismatch();
    // The identity provider on this machine could not prove that it holds the run's secret:
    // whoever answers at its address is not the provider the app was started with.
    static AuthenticationError unprovenProvider();

    Kind kind() const { return kind_; }

private:
    AuthenticationError(Kind kind, const std::string& text)
        : IdentityAreaError(text)
        , kind_(kind) {}
    Kind kind_;
};

} // namespace torvane::identity
