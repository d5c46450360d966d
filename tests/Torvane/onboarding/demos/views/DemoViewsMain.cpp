// Runs the demo kit's view tests (Qt Quick Test). QML reaches the test's tools through the
// singleton `Probe` of module DemoViewsTest: timers that move only when told, the motion
// preference, and the accessible parts under an item.

#include "Torvane/kit/AccessibleAttached.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoRun.h"
#include "Torvane/runtime/TimerSource.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QtQuickTest>
#include <chrono>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)

namespace demo_views_test {

using namespace torvane;

class Probe : public QObject {
    Q_OBJECT

public:
    Probe() { reset(); }
    ~Probe() override { setReduceMotion(false); }

    // Timers for the scenes, moved on by `advance` (seconds).
    Q_INVOKABLE QObject* timers() { return timers_.get(); }
    Q_INVOKABLE void advance(double seconds) {
        source_->advance(std::chrono::round<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    Q_INVOKABLE double now() const { return std::chrono::duration<double>(source_->now()).count(); }
    Q_INVOKABLE int pendingTimers() const { return static_cast<int>(source_->pendingCount()); }
    // Clicks `cursor` on the probe's timers, as a script would.
    Q_INVOKABLE void clickAt(QObject* cursor) {
        auto* c = qobject_cast<onboarding::demos::DemoCursor*>(cursor);
        if (!c) {
            return;
        }
        clicks_.push_back(c->click(*run_));
    }
    Q_INVOKABLE void reset() {
        run_.reset();
        clicks_.clear();
        source_ = std::make_shared<runtime::ManualTimerSource>();
        run_ = std::make_unique<onboarding::demos::DemoRun>(source_);
        timers_ = std::make_unique<messages::OverlayTimers>(source_);
        QQmlEngine::setObjectOwnership(timers_.get(), QQmlEngine::CppOwnership);
    }
    Q_INVOKABLE void setReduceMotion(bool reduce) {
        messages::MotionPreference::shared().setAnimationsEnabled(!reduce);
    }
    // The names (or class and object name) of every item under `root` that an assistive program
    // would meet.
    Q_INVOKABLE QStringList accessibleParts(QQuickItem* root) const {
        QStringList out;
        if (root) {
            collect(root, out);
        }
        return out;
    }

    // Whether the item has an accessible part at all (its Accessible attached object), hidden
    // or not. Asked from C++: a read of `Accessible` in QML would make one.
    Q_INVOKABLE bool hasAccessiblePart(QQuickItem* item) const {
        return item && messages::accessibleAttached(item);
    }

private:
    static void collect(QQuickItem* item, QStringList& out) {
        if (const QObject* part = messages::accessibleAttached(item);
            part && !part->property("ignored").toBool()) {
            const QString name = part->property("name").toString();
            out << (name.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) + " " +
                                         item->objectName()
                                   : name);
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child, out);
        }
    }

    std::shared_ptr<runtime::ManualTimerSource> source_;
    std::unique_ptr<messages::OverlayTimers> timers_;
    std::unique_ptr<onboarding::demos::DemoRun> run_;
    std::vector<QCoro::Task<>> clicks_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("DemoViewsTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace demo_views_test

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    demo_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "demo_views", TORVANE_VIEW_TESTS, &setup);
}

#include "DemoViewsMain.moc"
