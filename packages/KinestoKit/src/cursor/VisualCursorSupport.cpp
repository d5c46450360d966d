#include "KinestoKit/cursor/VisualCursorSupport.h"

#include "../support/RecordJson.h"
#include "KinestoKit/cursor/SoftwareCursorOverlay.h"
#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/support/PrivateFiles.h"

#include <QCoreApplication>
#include <QThread>

namespace kinesto {

namespace {

constexpr std::string_view recordName = "cursor observation";

bool onMainThread(QCoreApplication* app) {
    return app && QThread::currentThread() == app->thread();
}

std::optional<VisualCursorObservationPoint> observed(std::optional<CursorPoint> p) {
    if (!p) {
        return std::nullopt;
    }
    return VisualCursorObservationPoint{p->x, p->y};
}

} // namespace

std::string_view toString(VisualCursorPhase phase) {
    static constexpr std::pair<VisualCursorPhase, std::string_view> texts[] = {
        {VisualCursorPhase::hidden, "hidden"},     {VisualCursorPhase::moving, "moving"},
        {VisualCursorPhase::settling, "settling"}, {VisualCursorPhase::pulse, "pulse"},
        {VisualCursorPhase::idle, "idle"},
    };
    for (auto [p, text] : texts) {
        if (p == phase) {
            return text;
        }
    }
    return {};
}

VisualCursorObservationSnapshot
VisualCursorObservationSnapshot::make(VisualCursorPhase phase,
                                      std::optional<CursorPoint> tipPosition,
                                      std::optional<CursorPoint> restingTipPosition,
                                      std::optional<double> rotation, double timestamp) {
    return {std::string(toString(phase)), observed(tipPosition), observed(restingTipPosition),
            rotation, timestamp};
}

namespace VisualCursorObservation {

std::string encode(const VisualCursorObservationSnapshot& snapshot) {
    boost::json::value out;
    RecordJson::write<VisualCursorObservationError>(snapshot, out, recordName);
    return boost::json::serialize(out);
}

VisualCursorObservationSnapshot decode(std::string_view text) {
    boost::system::error_code ec;
    auto value = boost::json::parse(text, ec);
    if (ec) {
        throw VisualCursorObservationError(std::string(recordName) + ": not JSON: " + ec.message());
    }
    return RecordJson::read<VisualCursorObservationError, VisualCursorObservationSnapshot>(
        value, "", recordName);
}

} // namespace VisualCursorObservation

std::optional<std::filesystem::path>
visualCursorObservationFileURL(const Environment& environment) {
    auto it = environment.find("KINESTO_VISUAL_CURSOR_OBSERVATION_FILE");
    if (it == environment.end()) {
        return std::nullopt;
    }
    std::string path = trimmed(it->second);
    if (path.empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

bool writeVisualCursorObservation(const std::filesystem::path& file,
                                  const VisualCursorObservationSnapshot& snapshot) {
    std::string bytes;
    try {
        bytes = VisualCursorObservation::encode(snapshot);
    } catch (const VisualCursorObservationError&) {
        return false;
    }
    auto folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (PrivateFiles::makeFolders(folder)) {
        return false;
    }
    // Written many times a second: atomic for readers, not synced to the disk.
    return !PrivateFiles::replaceFile(folder, file.filename().string(), bytes,
                                      PrivateFiles::Durability::cached);
}

VisualCursorSupport& VisualCursorSupport::shared() {
    static VisualCursorSupport support;
    return support;
}

void VisualCursorSupport::performOnMain(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    if (onMainThread(app)) {
        work();
        return;
    }
    // The generation is read and the step queued under the lock a reset takes to advance
    // it: a reset drops every step queued before it and none queued after it.
    std::lock_guard lock(lock_);
    const std::uint64_t g = generation_;
    QMetaObject::invokeMethod(
        app,
        [this, g, work = std::move(work)] {
            if (isCurrent(g)) {
                work();
            }
        },
        Qt::QueuedConnection);
}

void VisualCursorSupport::resetOnMain() {
    auto* app = QCoreApplication::instance();
    std::unique_lock lock(lock_);
    const std::uint64_t e = ++generation_;
    if (!app) {
        return;
    }
    if (onMainThread(app)) {
        lock.unlock();
        runReset();
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [this, e] {
            if (isCurrent(e)) {
                runReset();
            }
        },
        Qt::QueuedConnection);
}

void VisualCursorSupport::runReset() {
    std::function<void()> reset;
    {
        std::lock_guard lock(lock_);
        reset = reset_;
    }
    if (reset) {
        reset();
    }
}

bool VisualCursorSupport::isEnabled() {
    const char* value = std::getenv("KINESTO_VISUAL_CURSOR");
    Environment env;
    if (value) {
        env.emplace("KINESTO_VISUAL_CURSOR", value);
    }
    return visualCursorEnabled(env);
}

std::uint64_t VisualCursorSupport::generation() const {
    std::lock_guard lock(lock_);
    return generation_;
}

bool VisualCursorSupport::isCurrent(std::uint64_t generation) const {
    std::lock_guard lock(lock_);
    return generation_ == generation;
}

void VisualCursorSupport::invalidatePending() {
    std::lock_guard lock(lock_);
    ++generation_;
}

void VisualCursorSupport::setResetHandler(std::function<void()> handler) {
    std::lock_guard lock(lock_);
    reset_ = std::move(handler);
}

void postKinestoTurnEndedNotification(
    torvane::platform::notifications::DistributedNotificationCenter& center) {
    center.post(kinestoTurnEndedNotificationName);
}

void resetKinestoVisualCursor() {
    VisualCursorSupport::shared().resetOnMain();
}

} // namespace kinesto
