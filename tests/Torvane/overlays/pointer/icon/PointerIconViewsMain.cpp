// Runs the pointer icon's view tests (Qt Quick Test). QML reaches the test's tools through the
// singleton `Probe` of module PointerIconTest: timers that move only when told, and a sampler with
// a sample set by hand.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"
#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"
#include "platform/screenshot/ScreenCapture.h"

#include <QApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace pointer_icon_views_test {

using namespace torvane;
using namespace torvane::overlays;

class Probe : public QObject {
    Q_OBJECT

public:
    Probe() { reset(); }

    // Timers for the views, moved on by `advance`.
    Q_INVOKABLE QObject* timers() { return timers_.get(); }
    Q_INVOKABLE void advance(int milliseconds) {
        source_->advance(std::chrono::milliseconds(milliseconds));
    }
    // A sampler over a screen of one grey level (0 black to 255 white), sampled once.
    Q_INVOKABLE QObject* contrast() { return contrast_.get(); }
    Q_INVOKABLE bool sampleGrey(int level) {
        screen_->picture.fill(QColor(level, level, level));
        const int before = contrast_->passes();
        if (!contrast_->running()) {
            contrast_->start([] { return std::optional<QPointF>(QPointF(100, 100)); },
                             {0, 0, 120, 26});
        } else {
            source_->advance(CursorBackgroundContrast::period);
        }
        QElapsedTimer t;
        t.start();
        while (contrast_->passes() == before && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return contrast_->passes() > before;
    }
    // A side object as the panel holds it: `flip` announces the change.
    Q_INVOKABLE QObject* side() { return side_.get(); }
    Q_INVOKABLE void flip(bool isLeft) { side_->flip(isLeft); }
    Q_INVOKABLE void reset() {
        if (contrast_) {
            contrast_->stop();
        }
        source_ = std::make_shared<runtime::ManualTimerSource>();
        timers_ = std::make_unique<messages::OverlayTimers>(source_);
        QQmlEngine::setObjectOwnership(timers_.get(), QQmlEngine::CppOwnership);
        screen_ = std::make_shared<Screen>();
        contrast_ =
            std::make_unique<CursorBackgroundContrast>(CursorBackgroundContrast::Dependencies{
                screen_,
                [] {
                    return std::vector<QRectF>{{0, 0, 400, 300}};
                },
                [] { return 1.0; }, [] { return true; }, source_});
        QQmlEngine::setObjectOwnership(contrast_.get(), QQmlEngine::CppOwnership);
        side_ = std::make_unique<CursorPaneSide>();
        QQmlEngine::setObjectOwnership(side_.get(), QQmlEngine::CppOwnership);
    }

private:
    struct Screen final : platform::screenshot::ScreenCapture {
        QImage picture = QImage(400, 300, QImage::Format_RGB32);
        std::optional<QImage> captureScreen() override { return picture; }
    };
    std::shared_ptr<runtime::ManualTimerSource> source_;
    std::unique_ptr<messages::OverlayTimers> timers_;
    std::shared_ptr<Screen> screen_;
    std::unique_ptr<CursorBackgroundContrast> contrast_;
    std::unique_ptr<CursorPaneSide> side_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("PointerIconTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace pointer_icon_views_test

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    pointer_icon_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "pointer_icon_views", TORVANE_VIEW_TESTS, &setup);
}

#include "PointerIconViewsMain.moc"
