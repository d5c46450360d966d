#pragma once
// The app's mirror of the runtime host's screen-observation recorder: whether observation is
// stopped, recording or paused, and the background captures the host has taken. The host owns
// the recorder; this model asks it for the state, switches it, takes its "recorder.updated"
// events, and fetches the capture list only while a view shows it.
//
// The flags and the error text notify only on a real change; `snapshot` and `captures` notify
// on every store (an event equal to the known snapshot stores nothing). Replies that arrive
// after reset() belong to the previous user and are dropped.
//
// GUI thread only.

#include "Torvane/capture/EnrichedCaptures.h"
#include "Torvane/capture/NativeCapturePermissions.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RecorderRecords.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::capture {

class RecordingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one recording model.")
    // "stopped", "recording" or "paused"; empty until the host has told the state.
    Q_PROPERTY(QString state READ stateText NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY snapshotChanged)
    Q_PROPERTY(bool capturesLoaded READ capturesLoaded NOTIFY capturesLoadedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Empty when there is no error.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The captures whose enrichment completed, as the capture inspector shows them: rows kept
    // by the capture's id across refreshes.
    Q_PROPERTY(torvane::capture::EnrichedCaptures* enrichedCaptures READ enrichedCaptures CONSTANT)

public:
    // Re-reads the system's grants and answers both capture permissions.
    using PermissionReader = std::function<NativeCapturePermissionSnapshot()>;

    RecordingModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                   QObject* parent = nullptr);
    ~RecordingModel() override;

    const std::optional<runtime::RecorderSnapshot>& snapshot() const { return snapshot_; }
    const std::vector<runtime::CaptureRecord>& captures() const { return captures_; }
    bool capturesLoaded() const { return capturesLoaded_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    bool showsCaptures() const { return showsCaptures_; }
    // A known state other than recording: a stopped recorder counts as paused for the user.
    bool isPaused() const;
    identity::NativeAnalytics& analytics() const { return analytics_; }

    // Asks for the recorder state; a state already known (from an event) wins over the reply.
    identity::AppTask<void> load();
    identity::AppTask<void> start();
    identity::AppTask<void> pause();
    identity::AppTask<void> stop();
    // With both capture permissions granted, starts the recorder in a task counted by the
    // current user interaction and answers true; else changes nothing and answers false.
    bool resume(const PermissionReader& permissions);
    // Takes "recorder.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    // Forgets the signed-in user's state; `showsCaptures` stays.
    void reset();
    // A view starts (true) or stops (false) showing the capture list.
    Q_INVOKABLE void showCaptures(bool shows);

    // For views.
    QString stateText() const;
    bool hasSnapshot() const { return snapshot_.has_value(); }
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
    }
    EnrichedCaptures* enrichedCaptures() { return &enrichedCaptures_; }
    Q_INVOKABLE void loadState() { load(); }

signals:
    void snapshotChanged();
    void capturesChanged();
    void capturesLoadedChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    using RecorderCall =
        QCoro::Task<std::optional<runtime::RecorderSnapshot>> (*)(runtime::RuntimeClient&);

    identity::AppTask<void> changeState(std::string method, RecorderCall call);
    void scheduleCaptureRefresh();
    static identity::AppTask<void> refreshCaptures(QPointer<RecordingModel> self,
                                                   std::uint64_t generation);

    void setSnapshot(std::optional<runtime::RecorderSnapshot> snapshot);
    void setCaptures(std::vector<runtime::CaptureRecord> captures);
    void setCapturesLoaded(bool loaded);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<std::string> message);

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    std::optional<runtime::RecorderSnapshot> snapshot_;
    std::vector<runtime::CaptureRecord> captures_;
    EnrichedCaptures enrichedCaptures_;
    bool capturesLoaded_ = false;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
    bool showsCaptures_ = false;
    bool captureRefreshPending_ = false;
    bool captureRefreshRunning_ = false;
    // Raised by reset(): a reply is applied only while it is still the one its request was made
    // under, so a previous user's state never comes back.
    std::uint64_t generation_ = 0;
};

} // namespace torvane::capture
