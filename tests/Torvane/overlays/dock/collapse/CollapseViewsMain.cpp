// Runs the card collapse's view tests (Qt Quick Test). QML reaches the test's tools through the
// singleton `Probe` of module CollapseTest: timers that move only when told and a collapse on
// them, run and reset from QML, and where pictures go.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/runtime/TimerSource.h"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace collapse_views_test {

using namespace torvane;
using namespace torvane::overlays;

class Probe : public QObject {
    Q_OBJECT

public:
    Probe() { reset(); }

    Q_INVOKABLE QObject* timers() { return timers_.get(); }
    Q_INVOKABLE QObject* collapse() { return collapse_.get(); }
    Q_INVOKABLE void advance(int milliseconds) {
        source_->advance(std::chrono::milliseconds(milliseconds));
    }
    // Collapses the card keyed `id` whose frame is `card`, onto `onto` when it has a size.
    Q_INVOKABLE void run(const QString& id, const QRectF& card, const QRectF& onto) {
        ended_ = false;
        done_ = collapseOnto(*collapse_, id, card,
                             onto.isEmpty() ? std::nullopt : std::optional<QRectF>(onto), ended_);
    }
    Q_INVOKABLE bool ended() const { return ended_; }
    // A fresh clock and collapse, whatever an earlier test left.
    Q_INVOKABLE void reset() {
        source_ = std::make_shared<runtime::ManualTimerSource>();
        timers_ = std::make_unique<messages::OverlayTimers>(source_);
        QQmlEngine::setObjectOwnership(timers_.get(), QQmlEngine::CppOwnership);
        collapse_ = std::make_unique<CardCollapse>(source_);
        QQmlEngine::setObjectOwnership(collapse_.get(), QQmlEngine::CppOwnership);
    }
    // Where pictures of the views go: build/screenshots.
    Q_INVOKABLE QString screenshot(const QString& name) const {
        const QString dir = QStringLiteral(TORVANE_BINARY_DIR_PATH "/screenshots");
        QDir().mkpath(dir);
        return dir + "/" + name + ".png";
    }

private:
    static QCoro::Task<> collapseOnto(CardCollapse& collapse, QString id, QRectF card,
                                      std::optional<QRectF> onto, bool& ended) {
        co_await collapse.run(std::move(id), card, onto);
        ended = true;
    }

    std::shared_ptr<runtime::ManualTimerSource> source_;
    std::unique_ptr<messages::OverlayTimers> timers_;
    std::unique_ptr<CardCollapse> collapse_;
    std::optional<QCoro::Task<>> done_;
    bool ended_ = false;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("CollapseTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace collapse_views_test

int main(int argc, char** argv) {
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    collapse_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "card_collapse", TORVANE_VIEW_TESTS, &setup);
}

#include "CollapseViewsMain.moc"
