#include "RuntimeAnalytics.h"

namespace torvane::runtime {

void connectAnalytics(RuntimeClient& client, identity::NativeAnalytics& analytics) {
    client.setAnalyticsCapture(
        [&analytics](const std::string& event, const std::map<std::string, JSONValue>& properties) {
            identity::Properties converted;
            for (const auto& [key, value] : properties) {
                converted[key] = value.json();
            }
            analytics.capture(event, converted);
        });
    client.setAnalyticsResponse(
        [&analytics](const std::string& method,
                     std::function<QCoro::Task<void>()> operation) -> QCoro::Task<void> {
            auto traced = analytics.response(
                method, [operation = std::move(operation)]() -> QCoro::Task<void> {
                    try {
                        auto work = operation();
                        co_await work;
                    } catch (const NamedRuntimeClientError&) {
                        throw;
                    } catch (const RuntimeClientError& error) {
                        throw NamedRuntimeClientError(error);
                    }
                });
            co_await traced;
        });
}

identity::VersionsStatus analyticsVersionsStatus(const VersionsStatus& status) {
    identity::VersionsStatus out;
    out.version = status.version;
    out.source = status.source;
    out.arm = status.arm;
    out.revision = status.revision;
    if (status.flags) {
        out.flags = contracts::encode(*status.flags);
    }
    out.assigned = {status.assigned.version, status.assigned.syncedAt};
    return out;
}

} // namespace torvane::runtime
