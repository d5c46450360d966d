#include "Torvane/insitu/reading/InSituScreenshot.h"

#include "platform/permissions/PermissionChecks.h"
#include "platform/windows/WindowServer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <coroutine>
#include <memory>
#include <mutex>

namespace torvane::insitu::InSituScreenshot {

using Screenshot = contracts::SuggestionInputScreenshot;

std::optional<Screenshot> jpeg(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    const int w = image.width();
    const int h = image.height();
    const int shorter = std::min(w, h);
    const double scale = shorter > 0 ? std::min(double(shorterSide) / shorter, 1.0) : 1.0;
    const int width = std::max(1, int(std::lround(scale * w)));
    const int height = std::max(1, int(std::lround(scale * h)));
    // Opaque pixels: the picture has no alpha.
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    if (width != w || height != h) {
        opaque = opaque.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (opaque.isNull()) {
        return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return std::nullopt;
    }
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(opaque)) {
        return std::nullopt;
    }
    return Screenshot{height, bytes.toBase64().toStdString(), width};
}

namespace {

// One capture: the window's pixmap read and encoded on the capture's thread, or the deadline on
// the GUI thread, whichever comes first, resumes the awaiting coroutine once.
class Capture {
public:
    Capture(InSituWindow window, InSituDesktop desktop)
        : window_(std::move(window))
        , desktop_(std::move(desktop)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto state = std::make_shared<State>();
        state->handle = h;
        state->result = &result_;
        state->timers = desktop_.timers;
        // Lives on the GUI thread; whoever lets it go last has it deleted there.
        state->home = std::shared_ptr<QObject>(new QObject, [](QObject* o) { o->deleteLater(); });
        if (desktop_.timers) {
            state->timer = desktop_.timers->start(deadline, [state] { finish(state, {}); });
        }
        desktop_.capture.windows->captureWindowAsync(
            *window_.id, window_.frame, [state](platform::windows::AsyncCaptureResult r) {
                std::optional<Screenshot> shot;
                if (auto* image = std::get_if<std::optional<QImage>>(&r); image && *image) {
                    shot = jpeg(**image);
                }
                QMetaObject::invokeMethod(
                    state->home.get(), [state, shot] { finish(state, shot); },
                    Qt::QueuedConnection);
            });
    }
    std::optional<Screenshot> await_resume() { return std::move(result_); }

private:
    struct State {
        std::coroutine_handle<> handle;
        std::optional<Screenshot>* result = nullptr;
        bool finished = false;
        std::shared_ptr<runtime::TimerSource> timers;
        std::optional<runtime::TimerSource::TimerId> timer;
        std::shared_ptr<QObject> home;
    };

    // GUI thread.
    static void finish(const std::shared_ptr<State>& state, std::optional<Screenshot> shot) {
        if (state->finished) {
            return;
        }
        state->finished = true;
        if (state->timer && state->timers) {
            state->timers->cancel(*state->timer);
        }
        *state->result = std::move(shot);
        state->handle.resume();
    }

    InSituWindow window_;
    InSituDesktop desktop_;
    std::optional<Screenshot> result_;
};

} // namespace

QCoro::Task<std::optional<Screenshot>> capture(InSituWindow window, InSituDesktop desktop) {
    if (!window.id || !desktop.capture.windows) {
        co_return std::nullopt;
    }
    if (!desktop.capture.permissions || !desktop.capture.permissions->screenCaptureGranted()) {
        co_return std::nullopt;
    }
    Capture picture(std::move(window), std::move(desktop));
    co_return co_await picture;
}

} // namespace torvane::insitu::InSituScreenshot
