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

} // namespace torvane::runtime
