#pragma once
// The failures of the host's platform requests that the router itself raises, each with the
// text the host receives.

#include <stdexcept>
#include <string>

namespace torvane::runtime {

class PlatformRouterError : public std::runtime_error {
public:
    enum class Case {
        unknownPermission,
        unknownMethod,
        invalidURL,
        invalidPath,
        unableToOpenURL,
        unableToOpenPath,
        unableToOpenSettings,
        missingParameters,
        disposedSession,
        tooManySessions,
        authenticationUnavailable,
        onboardingIncomplete,
    };

    static PlatformRouterError unknownPermission(const std::string& name);
    static PlatformRouterError unknownMethod(const std::string& method);
    static PlatformRouterError invalidURL();
    static PlatformRouterError invalidPath();
    static PlatformRouterError unableToOpenURL();
    static PlatformRouterError unableToOpenPath();
    static PlatformRouterError unableToOpenSettings();
    static PlatformRouterError missingParameters();
    static PlatformRouterError disposedSession();
    static PlatformRouterError tooManySessions(std::size_t limit);
    static PlatformRouterError authenticationUnavailable();
    static PlatformRouterError onboardingIncomplete();

    Case errorCase() const { return case_; }

private:
    PlatformRouterError(Case c, const std::string& text)
        : std::runtime_error(text)
        , case_(c) {}
    Case case_;
};

} // namespace torvane::runtime
