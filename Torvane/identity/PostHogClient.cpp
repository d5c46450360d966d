#include "Torvane/identity/PostHogClient.h"

#include "Torvane/identity/CrashReporter.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>
#include <cstdio>
#include <random>

namespace torvane::identity {

Q_LOGGING_CATEGORY(lcAnalytics, "torvane.analytics")

namespace {

// The anonymous id a signed-out install reports under, a random UUID.
std::string newAnonymousID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

// A random version-4 UUID for an event's de-duplication id. Events are frequent and the id needs
// to be unique, not secret, so a seeded generator serves instead of the system's random source.
std::string eventUUID() {
    static std::mt19937_64 engine = [] {
        std::seed_seq seed{QRandomGenerator::system()->generate64(),
                           QRandomGenerator::system()->generate64()};
        return std::mt19937_64(seed);
    }();
    std::uint64_t hi = engine();
    std::uint64_t lo = engine();
    hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    char out[37];
    std::snprintf(out, sizeof out, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return std::string(out, 36);
}

class NetworkTransport final : public HttpTransport {
public:
    void post(const std::string& url, std::string body, const Headers& headers,
              Done done) override {
        QNetworkRequest request{QUrl(QString::fromStdString(url))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        for (const auto& [name, value] : headers) {
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        request.setTransferTimeout(30000);
        QNetworkReply* reply =
            PostHogClient::network().post(request, QByteArray(body.data(), qsizetype(body.size())));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray answer = reply->readAll();
            reply->deleteLater();
            done(status, answer.toStdString());
        });
    }
};

} // namespace

PostHogClient::PostHogClient(HttpTransport& transport, UserDefaults& defaults, const Clock& clock,
                             Scheduler& scheduler, QString crashReportPath)
    : transport_(transport)
    , defaults_(defaults)
    , clock_(clock)
    , scheduler_(scheduler)
    , crashReportPath_(std::move(crashReportPath)) {
    anonymousID_ = defaults_.string("analytics.anonymousID").value_or("");
    if (anonymousID_.empty()) {
        anonymousID_ = newAnonymousID();
    }
    distinctID_ = defaults_.string("analytics.distinctID").value_or(anonymousID_);
    identified_ = distinctID_ != anonymousID_;
    library_ = Properties{
        {"$lib", "torvane-native"},
        {"$lib_version", "1.0"},
        {"$os_name", QSysInfo::productType().toStdString()},
        {"$os_version", QSysInfo::productVersion().toStdString()},
        {"$device_type", "Desktop"},
    };
}

PostHogClient::~PostHogClient() {
    flushTimer_.cancel();
}

QNetworkAccessManager& PostHogClient::network() {
    static auto* manager = new QNetworkAccessManager; // lives for the process
    return *manager;
}

HttpTransport& PostHogClient::networkTransport() {
    static auto* transport = new NetworkTransport; // lives for the process
    return *transport;
}

void PostHogClient::persistIDs() {
    defaults_.set("analytics.anonymousID", anonymousID_);
    defaults_.set("analytics.distinctID", distinctID_);
}

void PostHogClient::setup(AnalyticsClientConfiguration configuration) {
    if (config_) {
        return;
    }
    config_ = std::move(configuration);
    persistIDs();
    if (config_->captureExceptions && !crashReportPath_.isEmpty()) {
        if (auto report = CrashReporter::takeReport(crashReportPath_)) {
            capture("$exception", *report);
        }
        CrashReporter::install(crashReportPath_);
    }
}

void PostHogClient::registerProperties(const Properties& properties) {
    for (const auto& kv : properties) {
        registered_[kv.key()] = kv.value();
    }
}

std::string PostHogClient::endpoint(const char* path) const {
    std::string host = config_ ? config_->host : std::string();
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    return host + path;
}

void PostHogClient::enqueue(const std::string& event, Properties properties, TimePoint timestamp) {
    if (!config_) {
        return;
    }
    OutgoingEvent outgoing{event, std::move(properties)};
    if (config_->beforeSend) {
        auto kept = config_->beforeSend(std::move(outgoing));
        if (!kept) {
            return;
        }
        outgoing = std::move(*kept);
    }
    if (queue_.size() >= queueLimit) {
        queue_.pop_front();
    }
    queue_.push_back(boost::json::object{
        {"event", std::move(outgoing.name)},
        {"properties", std::move(outgoing.properties)},
        {"distinct_id", distinctID_},
        {"timestamp", isoMilliseconds(timestamp)},
        {"uuid", eventUUID()},
    });
    if (queue_.size() >= flushAt) {
        flush();
    }
    armFlush();
}

void PostHogClient::armFlush() {
    if (flushArmed_ || queue_.empty()) {
        return;
    }
    flushArmed_ = true;
    flushTimer_ = scheduler_.after(flushInterval, [this] {
        flushArmed_ = false;
        flushTimer_ = {};
        flush();
        // Still queued: an upload was under way, or the batch went and more is left.
        armFlush();
    });
}

void PostHogClient::capture(const std::string& event, const Properties& properties,
                            std::optional<TimePoint> timestamp) {
    Properties all;
    all.reserve(library_.size() + registered_.size() + properties.size() + 1);
    for (const auto& kv : library_) {
        all.emplace(kv.key(), kv.value());
    }
    for (const auto& kv : registered_) {
        all[kv.key()] = kv.value();
    }
    all["$is_identified"] = identified_;
    for (const auto& kv : properties) {
        all[kv.key()] = kv.value();
    }
    enqueue(event, std::move(all), timestamp.value_or(clock_.now()));
}

void PostHogClient::identify(const std::string& distinctID, const Properties& set,
                             const Properties& setOnce) {
    if (!config_) {
        return;
    }
    const std::string previous = distinctID_;
    distinctID_ = distinctID;
    identified_ = true;
    persistIDs();
    Properties props = library_;
    for (const auto& kv : registered_) {
        props[kv.key()] = kv.value();
    }
    props["$is_identified"] = true;
    props["$anon_distinct_id"] = previous;
    if (!set.empty()) {
        props["$set"] = set;
    }
    if (!setOnce.empty()) {
        props["$set_once"] = setOnce;
    }
    enqueue("$identify", std::move(props), clock_.now());
}

void PostHogClient::reset() {
    anonymousID_ = newAnonymousID();
    distinctID_ = anonymousID_;
    identified_ = false;
    registered_.clear();
    flags_.clear();
    if (config_) {
        persistIDs();
    }
}

void PostHogClient::flush() {
    if (!config_ || uploading_ || queue_.empty()) {
        return;
    }
    boost::json::array batch;
    const std::size_t n = std::min(queue_.size(), batchLimit);
    batch.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    if (queue_.empty()) {
        // Nothing is left to wait for; what comes back from a failed upload arms it again.
        flushArmed_ = false;
        flushTimer_.cancel();
    }
    const std::string body = boost::json::serialize(boost::json::object{
        {"api_key", config_->apiKey},
        {"batch", batch},
        {"sent_at", isoMilliseconds(clock_.now())},
    });
    uploading_ = true;
    transport_.post(
        endpoint("/batch/"), body,
        [this, alive = std::weak_ptr<int>(alive_),
         batch = std::move(batch)](int status, const std::string&) mutable {
            if (alive.expired()) {
                return;
            }
            uploading_ = false;
            if (status >= 200 && status < 300) {
                if (queue_.size() >= flushAt) {
                    flush();
                }
                armFlush();
                return;
            }
            if (status == 0 || status == 429 || status >= 500) {
                // Kept for the next flush, oldest first, within the queue's limit: when events
                // have filled the queue meanwhile, the oldest of the batch are the ones dropped.
                std::size_t kept = 0;
                for (auto it = batch.rbegin(); it != batch.rend() && queue_.size() < queueLimit;
                     ++it, ++kept) {
                    queue_.push_front(std::move(*it));
                }
                armFlush();
                if (kept == batch.size()) {
                    qCInfo(lcAnalytics, "[analytics] upload failed (HTTP %d); kept %zu events",
                           status, kept);
                } else {
                    qCWarning(lcAnalytics,
                              "[analytics] upload failed (HTTP %d); kept %zu events, dropped %zu: "
                              "the queue is full",
                              status, kept, batch.size() - kept);
                }
                return;
            }
            qCWarning(lcAnalytics, "[analytics] upload refused (HTTP %d); dropped %zu events",
                      status, batch.size());
        });
}

void PostHogClient::reloadFeatureFlags() {
    if (!config_) {
        return;
    }
    const std::string body = boost::json::serialize(boost::json::object{
        {"api_key", config_->apiKey},
        {"distinct_id", distinctID_},
    });
    transport_.post(
        endpoint("/decide/?v=3"), body,
        [this, alive = std::weak_ptr<int>(alive_)](int status, const std::string& answer) {
            if (alive.expired()) {
                return;
            }
            if (status < 200 || status >= 300) {
                qCInfo(lcAnalytics, "[analytics] flag reload failed (HTTP %d)", status);
                return;
            }
            boost::system::error_code ec;
            const auto doc = boost::json::parse(answer, ec);
            const auto* obj = ec ? nullptr : doc.if_object();
            const auto* flags = obj ? obj->if_contains("featureFlags") : nullptr;
            if (!flags || !flags->is_object()) {
                qCInfo(lcAnalytics, "[analytics] flag reload answered without flags");
                return;
            }
            flags_.clear();
            for (const auto& kv : flags->get_object()) {
                flags_[std::string(kv.key())] = kv.value();
            }
            for (const auto& handler : flagHandlers_) {
                handler();
            }
        });
}

std::optional<FeatureFlagResult> PostHogClient::featureFlagResult(const std::string& key) const {
    const auto it = flags_.find(key);
    if (it == flags_.end()) {
        return std::nullopt;
    }
    FeatureFlagResult result;
    if (it->second.is_string()) {
        result.enabled = true;
        result.variant = std::string(it->second.get_string());
    } else {
        result.enabled = it->second.is_bool() && it->second.get_bool();
    }
    return result;
}

void PostHogClient::onFeatureFlagsReceived(std::function<void()> handler) {
    flagHandlers_.push_back(std::move(handler));
}

} // namespace torvane::identity
