#pragma once
// Our client of the product-analytics service's HTTP API: events are built here (registered
// properties, library and system properties, the user's ids), passed through the outgoing hook,
// queued and uploaded in batches to "<host>/batch/"; feature flags come from "<host>/decide/".
// Uploads that fail on the network or with a server error stay queued for the next flush. The
// timed flush is armed only while something is queued, so an idle client never wakes.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/AnalyticsClient.h"

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QNetworkAccessManager;

namespace torvane::identity {

// One HTTP POST of a JSON body; `done` gets the status (0 when no answer came) and the body.
class HttpTransport {
public:
    // Request headers of the caller's own, by name and value.
    using Headers = std::vector<std::pair<std::string, std::string>>;
    using Done = std::function<void(int status, const std::string& body)>;

    virtual ~HttpTransport() = default;
    virtual void post(const std::string& url, std::string body, const Headers& headers,
                      Done done) = 0;
    void post(const std::string& url, std::string body, Done done) {
        post(url, std::move(body), Headers{}, std::move(done));
    }
};

class PostHogClient final : public AnalyticsClient {
public:
    static constexpr std::size_t flushAt = 20;
    static constexpr std::size_t batchLimit = 100;
    static constexpr std::size_t queueLimit = 1000;
    static constexpr std::chrono::seconds flushInterval{30};

    // `crashReportPath`: where a crash of this run is written and a crash of the previous run is
    // read from when exception capture is on; empty leaves crashes alone.
    PostHogClient(HttpTransport& transport, UserDefaults& defaults, const Clock& clock,
                  Scheduler& scheduler, QString crashReportPath = {});
    ~PostHogClient() override;
    PostHogClient(const PostHogClient&) = delete;
    PostHogClient& operator=(const PostHogClient&) = delete;

    // HTTP through Qt's network access on the calling (main) thread.
    static HttpTransport& networkTransport();
    // The app's one network access manager, on the main thread, which networkTransport() posts
    // through: each manager runs a thread of its own and keeps its own connections.
    static QNetworkAccessManager& network();

    void setup(AnalyticsClientConfiguration configuration) override;
    void registerProperties(const Properties& properties) override;
    void capture(const std::string& event, const Properties& properties,
                 std::optional<TimePoint> timestamp = std::nullopt) override;
    void identify(const std::string& distinctID, const Properties& set,
                  const Properties& setOnce) override;
    void reset() override;
    void flush() override;
    void reloadFeatureFlags() override;
    std::optional<FeatureFlagResult> featureFlagResult(const std::string& key) const override;
    void onFeatureFlagsReceived(std::function<void()> handler) override;

    const std::string& distinctID() const { return distinctID_; }
    const std::string& anonymousID() const { return anonymousID_; }
    std::size_t queued() const { return queue_.size(); }
    bool uploading() const { return uploading_; }

private:
    void enqueue(const std::string& event, Properties properties, TimePoint timestamp);
    std::string endpoint(const char* path) const;
    void persistIDs();
    // Arms the timed flush, `flushInterval` from now, when something is queued and it is not
    // armed already.
    void armFlush();

    HttpTransport& transport_;
    UserDefaults& defaults_;
    const Clock& clock_;
    Scheduler& scheduler_;
    QString crashReportPath_;
    std::optional<AnalyticsClientConfiguration> config_;
    Properties registered_;
    Properties library_;
    std::string anonymousID_;
    std::string distinctID_;
    bool identified_ = false;
    std::deque<boost::json::value> queue_;
    bool uploading_ = false;
    Scheduled flushTimer_;
    bool flushArmed_ = false;
    std::map<std::string, boost::json::value> flags_;
    std::vector<std::function<void()>> flagHandlers_;
    // Answers that arrive after the client is gone find this expired and do nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace torvane::identity
