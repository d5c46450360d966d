#pragma once
// The product-analytics client as the app uses it: set up once, common properties, captures
// (with person properties under "$set" and "$set_once", optionally at a given time), identify,
// reset, flush, and the service's feature flags. Every event the client sends, also those it
// builds itself, first passes the one outgoing hook of its configuration.

#include "Torvane/core/Clock.h"
#include "Torvane/core/EventProperties.h"

#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <string>

namespace torvane::identity {

struct OutgoingEvent {
    std::string name;
    Properties properties;
};

struct AnalyticsClientConfiguration {
    std::string apiKey;
    std::string host;
    bool captureScreenViews = true;
    bool captureApplicationLifecycleEvents = true;
    bool captureExceptions = false;
    // May rewrite each outgoing event; none drops it.
    std::function<std::optional<OutgoingEvent>(OutgoingEvent)> beforeSend;
};

struct FeatureFlagResult {
    bool enabled = false;
    std::optional<std::string> variant;
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void setup(AnalyticsClientConfiguration configuration) = 0;
    virtual void registerProperties(const Properties& properties) = 0;
    virtual void capture(const std::string& event, const Properties& properties,
                         std::optional<TimePoint> timestamp = std::nullopt) = 0;
    virtual void identify(const std::string& distinctID, const Properties& set,
                          const Properties& setOnce) = 0;
    // A new anonymous user; the registered properties are cleared.
    virtual void reset() = 0;
    virtual void flush() = 0;
    virtual void reloadFeatureFlags() = 0;
    // The flag's current result, looked up without reporting the look-up.
    virtual std::optional<FeatureFlagResult> featureFlagResult(const std::string& key) const = 0;
    // Called on the main thread each time flags have been received.
    virtual void onFeatureFlagsReceived(std::function<void()> handler) = 0;
};

} // namespace torvane::identity
