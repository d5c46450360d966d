#include "Torvane/session/router/PlatformRouterError.h"

namespace torvane::runtime {

PlatformRouterError PlatformRouterError::unknownPermission(const std::string& name) {
    return {Case::unknownPermission, "Unknown native permission: " + name + "."};
}

PlatformRouterError PlatformRouterError::unknownMethod(const std::string& method) {
    return {Case::unknownMethod, "Unknown native platform method: " + method + "."};
}

PlatformRouterError PlatformRouterError::invalidURL() {
    return {Case::invalidURL, "The runtime requested an invalid external URL."};
}

PlatformRouterError PlatformRouterError::invalidPath() {
    return {Case::invalidPath, "The runtime requested an invalid local path."};
}

PlatformRouterError PlatformRouterError::unableToOpenURL() {
    return {Case::unableToOpenURL, "Linux could not open the requested URL."};
}

PlatformRouterError PlatformRouterError::unableToOpenPath() {
    return {Case::unableToOpenPath, "Linux could not open the requested local path."};
}

PlatformRouterError PlatformRouterError::unableToOpenSettings() {
    return {Case::unableToOpenSettings, "Linux could not open Full Disk Access settings."};
}

PlatformRouterError PlatformRouterError::missingParameters() {
    return {Case::missingParameters, "The native platform request is missing parameters."};
}

PlatformRouterError PlatformRouterError::disposedSession() {
    return {Case::disposedSession, "The native capture session is already disposed."};
}

PlatformRouterError PlatformRouterError::tooManySessions(std::size_t limit) {
    return {Case::tooManySessions, "Too many native capture sessions are open: at most " +
                                       std::to_string(limit) + " may be."};
}

PlatformRouterError PlatformRouterError::authenticationUnavailable() {
    return {Case::authenticationUnavailable, "Native authentication is unavailable."};
}

PlatformRouterError PlatformRouterError::onboardingIncomplete() {
    return {Case::onboardingIncomplete, "Finish setting up Torvane before starting recording."};
}

} // namespace torvane::runtime
