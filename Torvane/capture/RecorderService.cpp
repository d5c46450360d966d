#include "Torvane/capture/RecorderService.h"

#include "Torvane/capture/WindowScreenshot.h"

#include <QThreadPool>

namespace torvane::capture {

const std::vector<NativeCapturePermission>& RecorderService::requiredPermissions() {
    static const std::vector<NativeCapturePermission> required = {
        NativeCapturePermission::accessibility, NativeCapturePermission::screenRecording};
    return required;
}

RecorderService::RecorderService(OnEvent onEvent, CapturePlatform platform, InputEventTap& tap,
                                 std::shared_ptr<runtime::MainThreadHandoff> home)
    : platform_(platform)
    , home_(home)
    , engine_(std::make_unique<RecorderEngine>(std::move(onEvent), std::move(platform), tap,
                                               std::move(home))) {}

QCoro::Task<std::optional<NativeCaptureCommandResult>>
RecorderService::handle(NativeCaptureCommand command) {
    if (disposed_ || !engine_) {
        throw RecorderServiceError::disposed();
    }
    const auto& type = command.type;
    if (type == "start") {
        ensureNativeCapturePermissions(*platform_.permissions, requiredPermissions(), false);
        engine_->start();
        co_return std::nullopt;
    }
    if (type == "stop") {
        engine_->stop();
        co_return std::nullopt;
    }
    if (type == "snapshot") {
        auto taken =
            engine_->snapshot(command.maxNodes.value_or(defaultSnapshotNodes), command.target);
        co_return NativeCaptureCommandResult(co_await taken);
    }
    if (type == "captureWindowPng") {
        auto platform = platform_;
        auto target = command.target;
        auto submit = [](std::function<void()> work) {
            QThreadPool::globalInstance()->start(std::move(work));
        };
        runtime::OffThread<NativeScreenshotCapture> captured(
            submit, home_, [platform, target] { return captureWindowPngSync(target, platform); });
        co_return NativeCaptureCommandResult(co_await captured);
    }
    throw RecorderServiceError::unknownCommand(type);
}

void RecorderService::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (engine_) {
        engine_->dispose();
    }
    engine_.reset();
}

} // namespace torvane::capture
