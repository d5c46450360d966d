#include "Torvane/onboarding/ScreenCaptureCheck.h"

#include "Torvane/capture/WindowScreenshot.h"
#include "platform/appinfo/AppBundle.h"
#include "platform/desktop/DesktopBackends.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

namespace torvane::onboarding {

namespace {

using capture::NativeScreenshotCaptureError;

int caseNumber(NativeScreenshotCaptureError::Case c) {
    return static_cast<int>(c);
}

} // namespace

ScreenCaptureTarget screenCaptureTarget(const QWindow& window) {
    ScreenCaptureTarget target;
    const QScreen* screen = window.screen();
    if (!screen) {
        const auto screens = QGuiApplication::screens();
        screen = screens.isEmpty() ? nullptr : screens.first();
    }
    if (screen) {
        // X11 keeps screens and windows in device pixels at a scale of 1.
        target.screenArea = QRect(screen->geometry().topLeft(), QSize(2, 2));
    }
    target.windowId = static_cast<std::int64_t>(window.winId());
    target.pid = static_cast<std::int32_t>(::getpid());
    if (auto id =
            platform::AppBundle::main().infoValueString(QStringLiteral("CFBundleIdentifier"))) {
        target.bundleId = id->toStdString();
    }
    return target;
}

void captureTestFrameSync(const ScreenCaptureTarget& target,
                          platform::screenshot::ScreenCapture* screen,
                          const capture::CapturePlatform& platform) {
    if (target.screenArea) {
        if (!screen || !screen->captureArea(*target.screenArea)) {
            throw ScreenCaptureCheckError(
                "Could not read the screen from the X11 display",
                caseNumber(NativeScreenshotCaptureError::Case::imageCaptureFailed));
        }
    }
    try {
        capture::NativeSnapshotTarget window;
        window.bundleId = target.bundleId;
        window.pid = target.pid;
        window.windowId = target.windowId;
        // Only that it could be taken counts.
        (void)capture::captureWindowPngSync(window, platform);
    } catch (const NativeScreenshotCaptureError& error) {
        throw ScreenCaptureCheckError(error.what(), caseNumber(error.errorCase()));
    }
}

QCoro::Task<void> captureTestFrame(const QWindow& window) {
    const ScreenCaptureTarget target = screenCaptureTarget(window);
    auto checking = QtConcurrent::run([target] {
        // One connection to the display for the process's checks.
        static const auto screen = platform::connectScreenCapture();
        captureTestFrameSync(target, screen.get(), capture::CapturePlatform::desktop());
    });
    try {
        co_await checking;
    } catch (const QUnhandledException& wrapped) {
        // The worker's own exception, rethrown here on the GUI thread.
        if (wrapped.exception()) {
            std::rethrow_exception(wrapped.exception());
        }
        throw;
    }
}

} // namespace torvane::onboarding
