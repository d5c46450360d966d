#include "Torvane/identity/NativeAnalytics.h"

#include "Torvane/identity/PostHogClient.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <algorithm>
#include <unordered_set>
#include <utility>

namespace torvane::identity {

namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using KeySet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The property keys that may leave the app with string or number values.
constexpr std::string_view metadataText = R"(
    component launchId deviceId appVersion appBuild interactionId controlId surface workflow
    phase runId phaseId source attachment attachments
    status state durationMs requestDurationMs method errorType exitCode attemptId cancelled ready
    automaticUpdates enabled
    characters length asked revision chatId turnId stage permission destination result objectId
    reportId category
    outcome value trigger reason completion flow onboardingVersion count connector mock
    repeats summarized msMax msUnder100 msUnder300 msUnder1000 msUnder3000 msUnder10000
    msUnder30000 msUnder60000 msUnder300000 msUnder1800000 onboardingRunId entryPoint isReplay
    resumed stepCount step stepIndex action check checkId nextStep stepsVisited
    dataCollector trainingEnabled researchEnabled consentRevision consentSource
    recordingId recordedMs meetingApp inPage openAtLogin developerMode handOff meetingPrompts
    version versionSource versionArm on matchCount presentedIn kind expanded openMs newThread
    errorDomain errorCode httpStatus hasDetail bodyBytes contentType serverHeader
    underlyingErrorDomain underlyingErrorCode
    runtimeError actingMs duration
    $lib $lib_version $os_name $os_version $device_type $device_manufacturer $device_model
    $app_name $app_version $app_build $screen_width $screen_height $is_identified
    $process_person_profile $set_once $anon_distinct_id
)";

const KeySet& metadataKeys() {
    static const KeySet keys = [] {
        KeySet set;
        std::size_t i = 0;
        while (i < metadataText.size()) {
            while (i < metadataText.size() &&
                   std::isspace(static_cast<unsigned char>(metadataText[i]))) {
                ++i;
            }
            std::size_t j = i;
            while (j < metadataText.size() &&
                   !std::isspace(static_cast<unsigned char>(metadataText[j]))) {
                ++j;
            }
            if (j > i) {
                set.emplace(metadataText.substr(i, j - i));
            }
            i = j;
        }
        return set;
    }();
    return keys;
}

bool isPersonKey(std::string_view k) {
    return k == "email" || k == "name" || k == "accountCreatedAt" || k == "heardFrom" ||
           k == "dataSharing";
}

bool isNumber(const boost::json::value& v) {
    return v.is_int64() || v.is_uint64() || v.is_double() || v.is_bool();
}

bool isStringOrNumber(const boost::json::value& v) {
    return v.is_string() || isNumber(v);
}

bool isFeedbackEvent(std::string_view e) {
    return e == "feedback_submitted" || e == "survey sent";
}

bool isSummarized(std::string_view e) {
    return e == "just_in_time_checked" || e == "ui_action_completed";
}

bool isSummaryID(std::string_view k) {
    static const KeySet ids = {"interactionId", "chatId",   "turnId",    "objectId", "runId",
                               "phaseId",       "launchId", "attemptId", "reportId", "recordingId"};
    return ids.find(k) != ids.end();
}

bool isSummaryNaming(std::string_view k) {
    return k == "revision" || k == "exitCode" || k == "attempt" || k == "httpStatus" ||
           k == "errorCode" || k == "stepIndex";
}

bool isFailureKind(std::string_view k) {
    static const KeySet kinds = {"errorType",
                                 "errorCode",
                                 "errorDomain",
                                 "httpStatus",
                                 "stage",
                                 "method",
                                 "source",
                                 "reason",
                                 "status",
                                 "cancelled",
                                 "hasDetail",
                                 "contentType",
                                 "serverHeader",
                                 "underlyingErrorDomain",
                                 "underlyingErrorCode"};
    return kinds.find(k) != kinds.end();
}

double asDouble(const boost::json::value& v) {
    if (v.is_int64()) {
        return static_cast<double>(v.get_int64());
    }
    if (v.is_uint64()) {
        return static_cast<double>(v.get_uint64());
    }
    return v.get_double();
}

// The plain text of a value inside a folding key.
void appendPlain(std::string& out, const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::string:
        out.append(v.get_string().data(), v.get_string().size());
        break;
    case boost::json::kind::bool_:
        out += v.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::int64:
        out += std::to_string(v.get_int64());
        break;
    case boost::json::kind::uint64:
        out += std::to_string(v.get_uint64());
        break;
    default:
        out += boost::json::serialize(v);
        break;
    }
}

std::string foldingKey(std::string_view event, std::int64_t period, const Properties& labels) {
    std::vector<const boost::json::key_value_pair*> sorted;
    sorted.reserve(labels.size());
    for (const auto& kv : labels) {
        sorted.push_back(&kv);
    }
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
    std::string key(event);
    key += ' ';
    key += std::to_string(period);
    key += ' ';
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) {
            key += ' ';
        }
        key.append(sorted[i]->key().data(), sorted[i]->key().size());
        key += '=';
        appendPlain(key, sorted[i]->value());
    }
    return key;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

TimePoint fromUnixSeconds(std::int64_t s) {
    return TimePoint(std::chrono::seconds(s));
}

std::string newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string unqualified(std::string name) {
    // Drop template arguments' influence on the search: the last "::" outside angle brackets.
    int depth = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') {
            ++depth;
        } else if (name[i] == '>') {
            --depth;
        } else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            cut = i + 2;
        }
    }
    return name.substr(cut);
}

} // namespace

std::string demangledTypeName(const std::type_info& type); // DemangledName.cpp

NativeAnalytics::NativeAnalytics(AnalyticsClient& client, UserDefaults& defaults,
                                 const Clock& clock, Scheduler& scheduler,
                                 platform::AppBundle bundle)
    : client_(client)
    , defaults_(defaults)
    , clock_(clock)
    , scheduler_(scheduler)
    , bundle_(std::move(bundle)) {}

NativeAnalytics& NativeAnalytics::shared() {
    static NativeAnalytics* analytics = [] {
        auto bundle = platform::AppBundle::main();
        // A crash of this run is written here and reported by the next one. The folder is the
        // app's own in the user's cache, named like its data folder.
        QString name =
            bundle.infoValueString(QStringLiteral("TorvaneDataDirectory")).value_or(QString());
        if (name.isEmpty()) {
            name = QStringLiteral("Torvane");
        }
        const QString folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                .filePath(name);
        const QString crashReport = QDir().mkpath(folder)
                                        ? QDir(folder).filePath(QStringLiteral("crash-report"))
                                        : QString();
        auto* client =
            new PostHogClient(PostHogClient::networkTransport(), UserDefaults::standard(),
                              Clock::system(), Scheduler::qt(), crashReport);
        return new NativeAnalytics(*client, UserDefaults::standard(), Clock::system(),
                                   Scheduler::qt(), std::move(bundle));
    }();
    return *analytics;
}

// ---- configuration ---------------------------------------------------------

void NativeAnalytics::configure(const std::map<std::string, std::string>& environment,
                                const std::string& deviceID) {
    if (configured_ || environment.empty()) {
        return;
    }
    const auto key = environment.find("POSTHOG_API_KEY");
    if (key == environment.end() || key->second.empty()) {
        return;
    }
    const auto host = environment.find("POSTHOG_HOST");
    AnalyticsClientConfiguration config;
    config.apiKey = key->second;
    config.host = host != environment.end() ? host->second : std::string(defaultHost);
    config.captureScreenViews = false;
    config.captureApplicationLifecycleEvents = false;
    config.captureExceptions = true;
    config.beforeSend = [](OutgoingEvent e) -> std::optional<OutgoingEvent> {
        return outgoing(std::move(e));
    };
    client_.setup(std::move(config));
    configured_ = true;

    const auto survey = environment.find("POSTHOG_FEEDBACK_SURVEY_ID");
    feedbackSurveyID_ = survey != environment.end() && !survey->second.empty()
                            ? std::optional<std::string>(survey->second)
                            : std::nullopt;

    context_ = Properties{
        {"component", "native"},
        {"launchId", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString()},
        {"deviceId", deviceID},
        {"appVersion", bundle_.infoValueString(QStringLiteral("CFBundleShortVersionString"))
                           .value_or(QStringLiteral("unknown"))
                           .toStdString()},
        {"appBuild", bundle_.infoValueString(QStringLiteral("CFBundleVersion"))
                         .value_or(QStringLiteral("unknown"))
                         .toStdString()},
    };
    client_.registerProperties(context_);

    scheduler_.every(std::chrono::seconds(3600), [this] { hourly(); });

    auto queued = std::move(pending_);
    pending_.clear();
    for (auto& p : queued) {
        client_.capture(p.event, p.properties, p.timestamp);
    }
    if (!defaults_.boolValue("analyticsFirstObserved")) {
        capture("app_first_observed");
        defaults_.set("analyticsFirstObserved", true);
    }
    capture("app_launched");
    for (auto& then : std::exchange(whenConfigured_, {})) {
        then();
    }
}

void NativeAnalytics::whenConfigured(std::function<void()> then) {
    if (configured_) {
        then();
    } else {
        whenConfigured_.push_back(std::move(then));
    }
}

void NativeAnalytics::hourly() {
    sendRepeats(false);
    sendSummaries(false);
}

// ---- capture -----------------------------------------------------------------

void NativeAnalytics::capture(const std::string& event, const Properties& properties) {
    // Before configuration a full queue drops the event: build nothing for it.
    if (!configured_ && pending_.size() >= pendingLimit) {
        return;
    }
    Properties merged = sanitized(properties, event, false);
    merged.reserve(merged.size() + 8 + flagProperties_.size());
    const bool active = consent_.active();
    merged["dataCollector"] = active;
    merged["trainingEnabled"] = active;
    merged["researchEnabled"] = consent_.enabled;
    merged["consentRevision"] = consent_.revision;
    merged["consentSource"] = "account_snapshot";
    if (version_) {
        merged["version"] = *version_;
    }
    if (versionSource_) {
        merged["versionSource"] = *versionSource_;
    }
    if (versionArm_) {
        merged["versionArm"] = *versionArm_;
    }
    for (const auto& [k, v] : flagProperties_) {
        merged[k] = v;
    }

    if (!configured_) {
        if (pending_.size() < pendingLimit) {
            pending_.push_back(Pending{event, std::move(merged), clock_.now()});
        }
        return;
    }
    const bool all = event == "app_quit";
    sendRepeats(all);
    sendSummaries(all);
    if (isSummarized(event)) {
        const auto* status = merged.if_contains("status");
        const bool succeeded =
            status && status->is_string() &&
            (status->get_string() == "succeeded" || status->get_string() == "completed");
        const auto* control = merged.if_contains("controlId");
        const bool consentControl =
            control && control->is_string() && control->get_string() == "research_consent";
        if (succeeded && !consentControl && !merged.contains("chatId")) {
            summarize(event, merged);
            return;
        }
    }
    if (repeated(event, merged)) {
        return;
    }
    client_.capture(event, merged);
}

void NativeAnalytics::action(const std::string& controlID, const std::string& surface,
                             const Properties& properties) {
    Properties p = properties;
    p["controlId"] = controlID;
    p["surface"] = surface;
    capture("ui_action", p);
}

std::function<void(bool)> NativeAnalytics::tracked(const std::string& controlID,
                                                   const std::string& surface,
                                                   std::function<void(bool)> write) {
    return [this, controlID, surface, write = std::move(write)](bool value) {
        action(controlID, surface, Properties{{"enabled", value}});
        write(value);
    };
}

double NativeAnalytics::launchedAt() {
    if (!launchedAt_) {
        launchedAt_ = clock_.uptime();
    }
    return *launchedAt_;
}

std::function<void(const std::string&)> NativeAnalytics::phase(const std::string& workflow,
                                                               const std::string& phase) {
    launchedAt();
    const double start = clock_.uptime();
    const std::string phaseID = newUUID();
    return [this, workflow, phase, start, phaseID](const std::string& status) {
        std::string runID = phaseID;
        if (const auto* launch = context_.if_contains("launchId"); launch && launch->is_string()) {
            runID = std::string(launch->get_string());
        }
        capture("workflow_phase", Properties{{"workflow", workflow},
                                             {"phase", phase},
                                             {"runId", runID},
                                             {"phaseId", phaseID},
                                             {"status", status},
                                             {"durationMs", (clock_.uptime() - start) * 1000.0}});
    };
}

void NativeAnalytics::flush() {
    if (configured_) {
        client_.flush();
    }
}

// ---- user interactions and runtime call tracing ---------------------------------

void NativeAnalytics::action(const std::string& controlID, const std::string& surface,
                             const Properties& properties, const std::function<void()>& perform) {
    if (UIInteraction::active()) {
        perform();
        return;
    }
    auto interaction = UIInteraction::create(*this, controlID, surface, properties);
    {
        UIInteraction::Binding binding(interaction);
        perform();
    }
    interaction->finish();
}

NativeAnalytics::CallTrace NativeAnalytics::beginCall(const std::string& method) {
    CallTrace trace;
    trace.method = method;
    if (method != "analytics.track" && method != "research") {
        trace.interaction = UIInteraction::active();
    }
    trace.start = clock_.uptime();
    return trace;
}

void NativeAnalytics::endCall(const CallTrace& trace, const char* status) {
    if (trace.interaction) {
        trace.interaction->record(
            "ui_action_response",
            Properties{{"method", trace.method},
                       {"status", status},
                       {"requestDurationMs", (clock_.uptime() - trace.start) * 1000.0}});
    }
}

void NativeAnalytics::failCall(CallTrace& trace, std::exception_ptr error) {
    bool cancelled = false;
    std::string errorType = "UnknownError";
    std::string typeName = "UnknownError";
    std::string description = "An unknown error occurred.";
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        cancelled = true;
    } catch (const std::exception& e) {
        typeName = unqualified(demangledTypeName(typeid(e)));
        description = e.what();
        const auto* named = dynamic_cast<const NamedErrorType*>(&e);
        errorType = named ? named->errorTypeName() : typeName;
    } catch (...) {
    }
    const char* status = cancelled ? "cancelled" : "failed";
    if (trace.interaction) {
        trace.interaction->status = status;
    }
    if (!cancelled) {
        noteFailure(trace.method, typeName, description);
        capture("runtime_call_failed",
                Properties{{"method", trace.method}, {"errorType", errorType}});
    }
    endCall(trace, status);
}

// ---- sanitising and the outgoing hook -------------------------------------

// Each key is kept or dropped by the first rule that applies to it; a key whose rule applies
// but whose value has the wrong type is dropped:
//  person keys: strings or Booleans, only inside person maps;
//  feedback events: their texts, and "attachedJSON" as an object;
//  survey events: "$survey_questions" as a list, other "$survey_" keys as strings or numbers;
//  "permissions_snapshot": the four grants as Booleans;
//  "flag_" keys: strings;  the permitted keys: strings or numbers;  anything else: dropped.
// "$set" and "$set_once" maps are then sanitised as person maps.
Properties NativeAnalytics::sanitized(const Properties& properties, std::string_view event,
                                      bool person) {
    Properties out;
    out.reserve(properties.size());
    const bool feedback = isFeedbackEvent(event);
    const bool survey = event.starts_with("survey ");
    const bool permissions = event == "permissions_snapshot";
    const auto& metadata = metadataKeys();
    for (const auto& kv : properties) {
        const std::string_view key = kv.key();
        const auto& value = kv.value();
        bool keep = false;
        if (isPersonKey(key)) {
            keep = person && (value.is_string() || value.is_bool());
        } else if (feedback && (key == "text" || key == "shownText" || key == "recentFailures" ||
                                key == "attachedText")) {
            keep = value.is_string();
        } else if (feedback && key == "attachedJSON") {
            keep = value.is_object();
        } else if (survey && key == "$survey_questions") {
            keep = value.is_array();
        } else if (survey && key.starts_with("$survey_")) {
            keep = isStringOrNumber(value);
        } else if (permissions && (key == "accessibility" || key == "screenRecording" ||
                                   key == "fullDiskAccess" || key == "microphone")) {
            keep = value.is_bool();
        } else if (key.starts_with("flag_")) {
            keep = value.is_string();
        } else if (metadata.find(key) != metadata.end()) {
            keep = isStringOrNumber(value);
        }
        if (keep) {
            out.emplace(key, value);
        }
    }
    for (const char* personMap : {"$set", "$set_once"}) {
        out.erase(personMap);
        if (const auto* m = properties.if_contains(personMap); m && m->is_object()) {
            out[personMap] = sanitized(m->get_object(), event, true);
        }
    }
    return out;
}

OutgoingEvent NativeAnalytics::outgoing(OutgoingEvent event) {
    std::optional<boost::json::array> exceptions;
    if (const auto* list = event.properties.if_contains("$exception_list");
        list && list->is_array() &&
        std::all_of(list->get_array().begin(), list->get_array().end(),
                    [](const boost::json::value& v) { return v.is_object(); })) {
        exceptions = list->get_array();
    }
    event.properties = sanitized(event.properties, event.name, false);
    if (event.name != "$exception") {
        return event;
    }
    // A crash report keeps where the crash happened, never what the exception said, its
    // function names, folder paths or breadcrumbs.
    event.properties.erase("$exception_steps");
    if (!exceptions) {
        event.properties.erase("$exception_list");
        return event;
    }
    boost::json::array rewritten;
    for (const auto& e : *exceptions) {
        boost::json::array frames;
        const auto* stack = e.get_object().if_contains("stacktrace");
        const auto* list =
            stack && stack->is_object() ? stack->get_object().if_contains("frames") : nullptr;
        if (list && list->is_array()) {
            for (const auto& f : list->get_array()) {
                boost::json::object frame;
                if (f.is_object()) {
                    for (const char* k :
                         {"lineno", "colno", "instruction_addr", "image_addr", "in_app"}) {
                        if (const auto* v = f.get_object().if_contains(k)) {
                            frame[k] = *v;
                        }
                    }
                    if (const auto* file = f.get_object().if_contains("filename");
                        file && file->is_string()) {
                        std::string_view path = file->get_string();
                        const auto slash = path.find_last_of('/');
                        frame["filename"] =
                            slash == std::string_view::npos ? path : path.substr(slash + 1);
                    }
                }
                frames.push_back(std::move(frame));
            }
        }
        rewritten.push_back(boost::json::object{
            {"type", "NativeCrash"},
            {"value", "Native crash"},
            {"stacktrace", boost::json::object{{"frames", std::move(frames)}}},
            {"mechanism", boost::json::object{{"type", "native"}, {"handled", false}}},
        });
    }
    event.properties["$exception_list"] = std::move(rewritten);
    return event;
}

// ---- folding -----------------------------------------------------------------

void NativeAnalytics::summarize(const std::string& event, const Properties& properties) {
    const std::int64_t day = floorDiv(unixSeconds(clock_.now()), 86400);
    Properties labels;
    std::map<std::string, double> numbers;
    for (const auto& kv : properties) {
        const std::string_view key = kv.key();
        const auto& value = kv.value();
        if (isSummaryID(key)) {
            continue;
        }
        if (value.is_bool() || isSummaryNaming(key)) {
            labels.emplace(key, value);
        } else if (value.is_number()) {
            numbers.emplace(std::string(key), asDouble(value));
        } else {
            labels.emplace(key, value);
        }
    }
    const std::string key = foldingKey(event, day, labels);
    auto it = summaries_.find(key);
    if (it == summaries_.end()) {
        Summary s;
        s.event = event;
        s.day = day;
        s.opened = clock_.now();
        s.labels = std::move(labels);
        it = summaries_.emplace(key, std::move(s)).first;
    }
    Summary& s = it->second;
    s.count += 1;
    for (const auto& [k, v] : numbers) {
        s.sums[k] += v;
    }
    if (const auto d = numbers.find("durationMs"); d != numbers.end()) {
        for (std::size_t i = 0; i < summaryLimits.size(); ++i) {
            if (d->second < summaryLimits[i]) {
                s.under[i] += 1;
            }
        }
        s.max = std::max(d->second, s.max.value_or(0.0));
    }
}

void NativeAnalytics::sendSummaries(bool all) {
    if (summaries_.empty()) {
        return;
    }
    const TimePoint now = clock_.now();
    const std::int64_t today = floorDiv(unixSeconds(now), 86400);
    for (auto it = summaries_.begin(); it != summaries_.end();) {
        const Summary& s = it->second;
        const bool due = all || s.day < today || now - s.opened > std::chrono::seconds(21600);
        if (!due) {
            ++it;
            continue;
        }
        Summary summary = std::move(it->second);
        it = summaries_.erase(it);
        Properties p = std::move(summary.labels);
        for (const auto& [k, v] : summary.sums) {
            p[k] = v;
        }
        p["summarized"] = summary.count;
        if (summary.max) {
            for (std::size_t i = 0; i < summaryLimits.size(); ++i) {
                p["msUnder" + std::to_string(summaryLimits[i])] = summary.under[i];
            }
            p["msMax"] = *summary.max;
        }
        client_.capture(summary.event, p, summary.opened);
    }
}

bool NativeAnalytics::repeated(const std::string& event, const Properties& properties) {
    const auto* status = properties.if_contains("status");
    const bool failedStatus = status && status->is_string() && status->get_string() == "failed";
    if (!event.ends_with("_failed") && !failedStatus) {
        return false;
    }
    const std::int64_t hour = floorDiv(unixSeconds(clock_.now()), 3600);
    Properties labels;
    for (const auto& kv : properties) {
        if (isFailureKind(kv.key())) {
            labels.emplace(kv.key(), kv.value());
        }
    }
    const std::string key = foldingKey(event, hour, labels);
    auto it = failureCounts_.find(key);
    if (it == failureCounts_.end()) {
        it = failureCounts_.emplace(key, Repeat{event, hour, std::move(labels), 0}).first;
    }
    it->second.seen += 1;
    return it->second.seen > failureRepeats;
}

void NativeAnalytics::sendRepeats(bool all) {
    if (failureCounts_.empty()) {
        return;
    }
    const std::int64_t hour = floorDiv(unixSeconds(clock_.now()), 3600);
    for (auto it = failureCounts_.begin(); it != failureCounts_.end();) {
        if (!all && it->second.hour >= hour) {
            ++it;
            continue;
        }
        Repeat r = std::move(it->second);
        it = failureCounts_.erase(it);
        if (r.seen > failureRepeats) {
            Properties p = std::move(r.labels);
            p["repeats"] = r.seen - failureRepeats;
            client_.capture(r.event, p, fromUnixSeconds(r.hour * 3600));
        }
    }
}

void NativeAnalytics::noteFailure(const std::string& method, const std::exception& error) {
    noteFailure(method, unqualified(demangledTypeName(typeid(error))), error.what());
}

void NativeAnalytics::noteFailure(const std::string& method, const std::string& typeName,
                                  const std::string& description) {
    const std::string text = typeName + ": " + description;
    std::string cut = text;
    // Keep the first 300 characters (whole characters, not bytes).
    {
        const QString q = QString::fromStdString(text);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
        int count = 0;
        qsizetype pos = 0;
        while (count < 300 && (pos = finder.toNextBoundary()) != -1) {
            ++count;
        }
        if (pos != -1 && pos < q.size()) {
            cut = q.left(pos).toStdString();
        }
    }
    if (failures_.size() >= 5) {
        failures_.pop_front();
    }
    failures_.push_back(Failure{method, std::move(cut), clock_.now()});
}

std::string NativeAnalytics::recentFailures() const {
    const TimePoint now = clock_.now();
    std::vector<const Failure*> recent;
    for (const auto& f : failures_) {
        if (now - f.at < std::chrono::seconds(600)) {
            recent.push_back(&f);
        }
    }
    if (recent.size() > 3) {
        recent.erase(recent.begin(), recent.end() - 3);
    }
    std::string out;
    for (std::size_t i = 0; i < recent.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - recent[i]->at);
        out +=
            recent[i]->method + ", " + std::to_string(secs.count()) + " s ago: " + recent[i]->error;
    }
    return out;
}

// ---- version state, flags and identification ----------------------------------

void NativeAnalytics::applyFlags(const std::optional<contracts::VersionFlags>& flags) {
    flagProperties_ = appFlags_->update(flags);
}

void NativeAnalytics::running(const std::optional<contracts::VersionsStatus>& status) {
    std::optional<contracts::VersionFlags> flags;
    if (!status) {
        version_.reset();
        versionSource_.reset();
        versionArm_.reset();
    } else {
        if (status->revision) {
            if (*status->revision < versionRevision_) {
                versionSynced_ = status->assigned.syncedAt.has_value();
                return;
            }
            versionRevision_ = *status->revision;
        }
        version_ = status->version;
        versionSource_ = status->source;
        versionArm_ = status->arm;
        flags = status->flags;
    }
    applyFlags(flags);
    versionSynced_ = status && status->assigned.syncedAt.has_value();
}

void NativeAnalytics::running(const std::optional<std::string>& version,
                              const std::optional<std::string>& source,
                              const std::optional<std::string>& arm,
                              const std::optional<contracts::VersionFlags>& flags,
                              const std::optional<std::int64_t>& revision) {
    if (revision) {
        if (*revision < versionRevision_) {
            return;
        }
        versionRevision_ = *revision;
    }
    version_ = version;
    versionSource_ = source;
    versionArm_ = arm;
    applyFlags(flags);
}

void NativeAnalytics::resetVersion() {
    versionRevision_ = 0;
    versionSynced_ = false;
    version_.reset();
    versionSource_.reset();
    versionArm_.reset();
    applyFlags(std::nullopt);
}

void NativeAnalytics::onFlagChange(const std::string& flag, std::function<void(bool)> handler) {
    client_.onFeatureFlagsReceived([this, flag, handler = std::move(handler)] {
        const auto result = client_.featureFlagResult(flag);
        const std::string variant = result && result->variant ? *result->variant : std::string();
        if (const auto held = flagVariants_.find(flag); held != flagVariants_.end()) {
            const bool changed = held->second != variant;
            held->second = variant;
            handler(changed);
            return;
        }
        flagVariants_[flag] = variant;
    });
}

void NativeAnalytics::reloadFlags() {
    if (!configured_) {
        return;
    }
    const TimePoint now = clock_.now();
    if (flagsReloadedAt_ && now - *flagsReloadedAt_ <= std::chrono::seconds(300)) {
        return;
    }
    flagsReloadedAt_ = now;
    client_.reloadFeatureFlags();
}

void NativeAnalytics::identify(const std::optional<std::string>& userID,
                               const std::optional<std::string>& email,
                               const std::optional<std::string>& name,
                               const std::optional<TimePoint>& createdAt) {
    if (!userID) {
        running(std::optional<contracts::VersionsStatus>());
        flagVariants_.clear();
    }
    if (!configured_) {
        return;
    }
    const auto stored = defaults_.string("analyticsUserID");
    const bool same = stored && userID && *stored == *userID;
    if (!same) {
        if (stored || userID) {
            sendRepeats(true);
            sendSummaries(true);
            if (stored) {
                client_.reset();
                client_.registerProperties(context_);
            }
        }
    }
    if (userID) {
        Properties set;
        if (email && !email->empty()) {
            set["email"] = *email;
        }
        if (name && !name->empty()) {
            set["name"] = *name;
        }
        Properties setOnce;
        if (createdAt) {
            setOnce["accountCreatedAt"] = isoSeconds(*createdAt);
        }
        client_.identify(*userID, set, setOnce);
        defaults_.set("analyticsUserID", *userID);
    } else {
        defaults_.remove("analyticsUserID");
    }
}

void NativeAnalytics::dataSharing(bool enabled) {
    if (!configured_) {
        return;
    }
    client_.capture("data_sharing_state",
                    Properties{{"$set", Properties{{"dataSharing", enabled}}}});
}

void NativeAnalytics::heardFrom(const std::string& source) {
    if (!configured_) {
        return;
    }
    client_.capture("heard_from_answered",
                    Properties{{"$set_once", Properties{{"heardFrom", source}}}});
}

// ---- flags -----------------------------------------------------------------------

FlagProperties DefaultAppFlags::update(const std::optional<contracts::VersionFlags>& flags) {
    return contracts::analyticsProperties(
        flags.value_or(contracts::VersionFlags{contracts::JustInTimeShows::list}));
}

} // namespace torvane::identity
