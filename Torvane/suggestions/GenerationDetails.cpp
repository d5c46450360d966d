#include "Torvane/suggestions/GenerationDetails.h"

#include "Torvane/capture/TimestampText.h"

#include <QLocale>
#include <chrono>
#include <cstdio>

namespace torvane::suggestions {

using contracts::AutoRun;
using contracts::SlowSchedule;
using contracts::SuggestionsSnapshot;

namespace GenerationText {

std::string eventsUntilNextQuery(const SuggestionsSnapshot& snapshot) {
    return QLocale()
        .toString(static_cast<qlonglong>(snapshot.eventsUntilNextQuery()))
        .toStdString();
}

std::optional<messages::Instant> countdownTarget(const std::optional<std::string>& timestamp) {
    return timestamp ? messages::parseTimestamp(*timestamp) : std::nullopt;
}

std::string timer(messages::Instant target, messages::Instant now) {
    using namespace std::chrono;
    const auto gap = target > now ? target - now : now - target;
    // A countdown shows the seconds still to go, a count up the seconds passed.
    const auto total = target > now ? ceil<seconds>(gap).count() : floor<seconds>(gap).count();
    const auto hours = total / 3600;
    const auto minutes = total / 60 % 60;
    const auto secs = total % 60;
    char text[32];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(secs));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(secs));
    }
    return text;
}

std::string countdown(const std::optional<std::string>& timestamp, messages::Instant now) {
    const auto target = countdownTarget(timestamp);
    return target ? timer(*target, now) : "Not scheduled";
}

std::string date(const std::string& timestamp) {
    return capture::timestampText(timestamp).toStdString();
}

std::string slowStatus(const SlowSchedule& slow) {
    return slow.running ? "Running" : "Idle";
}

std::string lastPass(const SlowSchedule& slow) {
    return slow.lastRunAt ? date(*slow.lastRunAt) : "Never";
}

std::string autoRunCaption(const AutoRun& run) {
    std::string out = run.status.value_or("staged") + " \u00b7 " + date(run.createdAt);
    if (run.error) {
        out += " \u00b7 " + *run.error;
    }
    return out;
}

bool autoRunFailed(const AutoRun& run) {
    return run.status == "failed";
}

std::string autoRunsTitle(std::size_t count) {
    return "Auto runs (" + QLocale().toString(static_cast<qulonglong>(count)).toStdString() + ")";
}

std::string reasoningTitle(std::size_t count) {
    return "Agent reasoning (" + QLocale().toString(static_cast<qulonglong>(count)).toStdString() +
           ")";
}

std::vector<std::string> sectionTitles(const SuggestionsSnapshot& snapshot) {
    std::vector<std::string> out{"Generation"};
    if (snapshot.slow) {
        out.push_back("Slow pass");
        out.push_back(autoRunsTitle(snapshot.slow->autoRuns.size()));
    }
    out.push_back(reasoningTitle(snapshot.reasoning.size()));
    out.push_back("Latest agent prefill");
    return out;
}

} // namespace GenerationText

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

GenerationDetails::GenerationDetails(QObject* parent)
    : QObject(parent)
    , autoRuns_(std::make_unique<kit::KeyedRowsModel>(
          QList<QByteArray>{"id", "title", "caption", "failed"}))
    , reasoning_(std::make_unique<kit::KeyedRowsModel>(QList<QByteArray>{"id", "text", "date"})) {}

GenerationDetails::~GenerationDetails() {
    if (tick_ && timers) {
        timers->cancel(*tick_);
    }
}

void GenerationDetails::setFeed(SuggestionsModel* feed) {
    if (feed_ == feed) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    feed_ = feed;
    if (feed_) {
        connections_.push_back(
            connect(feed_, &SuggestionsModel::snapshotChanged, this, &GenerationDetails::update));
        connections_.push_back(connect(feed_, &SuggestionsModel::latestPrefillChanged, this,
                                       &GenerationDetails::update));
    }
    update();
    emit feedChanged();
}

void GenerationDetails::setLive(bool live) {
    if (live_ == live) {
        return;
    }
    live_ = live;
    if (live_) {
        tick();
    } else if (tick_ && timers) {
        timers->cancel(*tick_);
        tick_.reset();
    }
    emit liveChanged();
}

messages::Instant GenerationDetails::currentTime() const {
    if (now) {
        return now();
    }
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

void GenerationDetails::update() {
    Shown next;
    const auto* snapshot = feed_ && feed_->snapshot() ? &*feed_->snapshot() : nullptr;
    QList<QVariantMap> runs;
    QList<QVariantMap> notes;
    if (snapshot) {
        next.hasSnapshot = true;
        next.events = q(GenerationText::eventsUntilNextQuery(*snapshot));
        if (snapshot->slow) {
            const auto& slow = *snapshot->slow;
            next.hasSlow = true;
            next.slowStatus = q(GenerationText::slowStatus(slow));
            next.lastPass = q(GenerationText::lastPass(slow));
            next.autoRunsTitle = q(GenerationText::autoRunsTitle(slow.autoRuns.size()));
            for (const auto& run : slow.autoRuns) {
                runs.push_back({{"id", q(run.id)},
                                {"title", q(run.title)},
                                {"caption", q(GenerationText::autoRunCaption(run))},
                                {"failed", GenerationText::autoRunFailed(run)}});
            }
        }
        next.reasoningTitle = q(GenerationText::reasoningTitle(snapshot->reasoning.size()));
        for (const auto& r : snapshot->reasoning) {
            notes.push_back({{"id", q(r.id)},
                             {"text", q(r.text)},
                             {"date", q(GenerationText::date(r.createdAt))}});
        }
        if (const auto& prefill = feed_->latestPrefill()) {
            next.hasPrefill = true;
            next.prefill = q(prefill->text);
        }
    }
    autoRuns_->update(std::move(runs));
    reasoning_->update(std::move(notes));
    if (!(next == shown_)) {
        shown_ = std::move(next);
        emit shownChanged();
    }
    const auto before = std::pair(nextQuery_, nextPass_);
    const auto now = currentTime();
    nextQuery_ = snapshot ? q(GenerationText::countdown(snapshot->nextQueryAt, now)) : QString();
    nextPass_ = snapshot && snapshot->slow
                    ? q(GenerationText::countdown(snapshot->slow->nextRunAt, now))
                    : QString();
    if (before != std::pair(nextQuery_, nextPass_)) {
        emit timersChanged();
    }
}

void GenerationDetails::tick() {
    tick_.reset();
    update();
    schedule();
}

void GenerationDetails::schedule() {
    if (!live_) {
        return;
    }
    if (!timers) {
        timers = std::make_shared<runtime::SystemTimerSource>();
    }
    const auto delay =
        std::chrono::duration_cast<runtime::TimerSource::Duration>(std::chrono::seconds(1));
    QPointer<GenerationDetails> self(this);
    tick_ = timers->start(delay, [self] {
        if (self) {
            self->tick();
        }
    });
}

} // namespace torvane::suggestions

#include "moc_GenerationDetails.cpp" // NOLINT(bugprone-suspicious-include)
