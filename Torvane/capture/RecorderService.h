#pragma once
// One capture session's command handler: it owns the session's recorder engine, checks the
// capture permissions before recording starts, and answers each of the host's capture
// commands ("start", "stop", "snapshot", "captureWindowPng"). GUI thread.

#include "Torvane/capture/NativeCapturePermissions.h"
#include "Torvane/capture/RecorderEngine.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace torvane::capture {

class RecorderServiceError : public CaptureAreaError {
public:
    enum class Case { unknownCommand, disposed };

    static RecorderServiceError unknownCommand(const std::string& type) {
        return {Case::unknownCommand, "Unknown native capture command: " + type};
    }
    static RecorderServiceError disposed() {
        return {Case::disposed, "Recorder service is disposed."};
    }
    Case errorCase() const { return case_; }

private:
    RecorderServiceError(Case c, const std::string& text)
        : CaptureAreaError(text)
        , case_(c) {}
    Case case_;
};

class RecorderService {
public:
    using OnEvent = RecorderEngine::OnEvent;

    // The node budget of a snapshot that names none.
    static constexpr std::int64_t defaultSnapshotNodes = 3000;
    static const std::vector<NativeCapturePermission>& requiredPermissions();

    // Makes the engine with the event callback (called on the engine's event queue); starts
    // nothing.
    RecorderService(OnEvent onEvent, CapturePlatform platform, InputEventTap& tap,
                    std::shared_ptr<runtime::MainThreadHandoff> home);

    // Runs one command; its result, or none for "start" and "stop". Throws
    // RecorderServiceError, and the errors of the operations it runs unchanged.
    QCoro::Task<std::optional<NativeCaptureCommandResult>> handle(NativeCaptureCommand command);
    // Ends the session for good (a started engine sends "bridge.stopped"); later commands fail.
    void dispose();
    bool disposed() const { return disposed_; }
    RecorderEngine* engine() const { return engine_.get(); }

private:
    CapturePlatform platform_;
    std::shared_ptr<runtime::MainThreadHandoff> home_;
    std::unique_ptr<RecorderEngine> engine_;
    bool disposed_ = false;
};

} // namespace torvane::capture
