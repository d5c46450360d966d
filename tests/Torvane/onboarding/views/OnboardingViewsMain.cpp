// Runs the onboarding view tests (Qt Quick Test) against sessions signed in on the stand-in
// host. QML reaches them through `Probe` (module OnboardingTest).

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/onboarding/ChromeStepModel.h"
#include "Torvane/onboarding/OnboardingSettings.h"
#include "Torvane/onboarding/PermissionStepModel.h"
#include "Torvane/onboarding/ScreenCaptureCheck.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightState.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/settings/SettingsPages.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/onboarding/views/OnboardingProbe.h"
#include "tests/Torvane/onboarding/walkthrough/FirstSuggestionOnboardingProbe.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QtQuickTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using session::AppPhase;
using session::AppSessionProbe;

// A screen check held until the test lets it go.
struct OnboardingProbe::Held {
    runtime::Latch latch{QCoreApplication::instance()};
    bool succeeds = true;
};

OnboardingProbe::OnboardingProbe() {
    auto& services = onboarding::PermissionStepModel::services();
    services.keyWindow = [this]() -> QWindow* {
        return keyWindow_ ? QGuiApplication::topLevelWindows().value(0) : nullptr;
    };
    services.testFrame = [this](const QWindow&) -> QCoro::Task<void> {
        ++checks_;
        emit checksChanged();
        const QString mode = checkMode_;
        if (mode == u"hold") {
            auto held = std::make_shared<Held>();
            held_ = held;
            auto released = held->latch.wait();
            co_await released;
            if (!held->succeeds) {
                throw onboarding::ScreenCaptureCheckError("No window matches target window id 7",
                                                          2);
            }
            co_return;
        }
        if (mode == u"fail") {
            throw onboarding::ScreenCaptureCheckError("No window matches target window id 7", 2);
        }
        co_return;
    };
    onboarding::ChromeStepModel::activate() = [this](QWindow&) {
        ++activations_;
        emit activationsChanged();
    };
}

OnboardingProbe::~OnboardingProbe() {
    stop();
}

QObject* OnboardingProbe::session() const {
    return session_.get();
}

void OnboardingProbe::start(const QString& scenario) {
    stop();
    checkMode_ = QStringLiteral("succeed");
    keyWindow_ = true;
    checks_ = 0;
    activations_ = 0;
    setPermission(QStringLiteral("accessibility"), true);
    setPermission(QStringLiteral("screenRecording"), true);
    harness_ = std::make_unique<session::testing::SessionHarness>(session::testing::sourceDir());
    timers_ = std::make_shared<runtime::ManualTimerSource>();
    harness_->continuous = timers_;
    harness_->makeWorkspace = [] {
        return std::make_unique<platform::workspace::SimulatedWorkspace>();
    };
    session_ = session::testing::startSignedIn(*harness_, scenario.toStdString());
    sessionTimers_ = timers_->pendingCount();
    // The "Share feedback" links report through the session's analytics, as in the app.
    sharing::FeedbackRequests::shared().setAnalytics(&harness_->analytics);
    emit sessionChanged();
    emit checksChanged();
    emit activationsChanged();
}

QObject* OnboardingProbe::walkthrough() const {
    return session_ ? session_->firstSuggestionOnboarding() : nullptr;
}

void OnboardingProbe::setWalkthroughMoment(const QString& moment) {
    using namespace onboarding::walkthrough;
    FirstSuggestionOnboardingProbe(*session_->firstSuggestionOnboarding())
        .setMoment(momentNamed(moment.toStdString()));
}

QObject* OnboardingProbe::spotlightState() {
    using onboarding::walkthrough::FirstSuggestionSpotlightState;
    if (!spotlightState_) {
        auto state =
            std::make_unique<FirstSuggestionSpotlightState>(session_->firstSuggestionOnboarding());
        auto* shown = state.get();
        connect(session_->firstSuggestionOnboarding(),
                &onboarding::walkthrough::FirstSuggestionOnboardingModel::changed, shown,
                [shown] { shown->modelChanged(); });
        QQmlEngine::setObjectOwnership(shown, QQmlEngine::CppOwnership);
        spotlightState_ = std::move(state);
    }
    return spotlightState_.get();
}

void OnboardingProbe::setSpotlight(const QVariantMap& frames, QRectF bounds, QRectF screenFrame) {
    using namespace onboarding::anchors;
    using onboarding::walkthrough::FirstSuggestionSpotlightState;
    auto* state = static_cast<FirstSuggestionSpotlightState*>(spotlightState());
    FirstSuggestionSpotlightState::Frames out;
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        for (int k = 0; k <= int(FirstSuggestionTarget::Kind::threadReply); ++k) {
            const auto kind = FirstSuggestionTarget::Kind(k);
            if (it.key().toStdString() == FirstSuggestionTarget::kindName(kind)) {
                out.insert(FirstSuggestionTarget(kind), it.value().toRectF());
            }
        }
    }
    state->setBounds(bounds);
    state->setFrames(out);
    state->setScreenFrame(screenFrame.isEmpty() ? std::nullopt : std::optional(screenFrame));
}

void OnboardingProbe::stop() {
    spotlightState_.reset();
    if (held_) {
        held_->latch.open();
        held_.reset();
    }
    if (session_) {
        runtime::testing::stopHostCleanly(AppSessionProbe(*session_).runtime());
    }
    sharing::FeedbackRequests::shared().setAnalytics(nullptr);
    session_.reset();
    harness_.reset();
    emit sessionChanged();
}

QStringList OnboardingProbe::actions() const {
    QStringList out;
    for (const auto& e : harness_->sent("ui_action", {"controlId"})) {
        out << QString::fromStdString(std::string(e.at("controlId").as_string()));
    }
    return out;
}

QStringList OnboardingProbe::funnel(const QString& event, const QString& key) const {
    QStringList out;
    for (const auto& e : harness_->sent(event.toStdString(), {key.toStdString()})) {
        const auto* v = e.if_contains(key.toStdString());
        if (!v) {
            out << QString();
        } else if (v->is_string()) {
            out << QString::fromStdString(std::string(v->as_string()));
        } else {
            out << QString::fromStdString(boost::json::serialize(*v));
        }
    }
    return out;
}

void OnboardingProbe::beginRun() {
    session_->onboardingAnalytics().begin("app", false, false);
}

void OnboardingProbe::setPermission(const QString& permission, bool granted) {
    auto* permissions = platform::desktopBackends().simulatedPermissions;
    if (!permissions) {
        // On a display server the real permission checks answer, which no test can grant.
        qFatal("the onboarding views grant permissions on the simulated desktop: run them "
               "without DISPLAY, off screen, as the suite does");
    }
    if (permission == u"accessibility") {
        permissions->setAccessibility(granted);
    } else {
        permissions->setScreenCapture(granted);
    }
    if (session_) {
        session_->permissions()->refresh();
    }
}

void OnboardingProbe::setCheck(const QString& mode) {
    checkMode_ = mode;
}

void OnboardingProbe::releaseCheck(bool succeeds) {
    if (auto held = std::exchange(held_, nullptr)) {
        held->succeeds = succeeds;
        held->latch.open();
    }
}

void OnboardingProbe::setKeyWindow(bool present) {
    keyWindow_ = present;
}

void OnboardingProbe::setPhase(const QString& phase) {
    static const std::map<QString, AppPhase> phases = {{"starting", AppPhase::starting},
                                                       {"signedOut", AppPhase::signedOut},
                                                       {"needsInvite", AppPhase::needsInvite},
                                                       {"ready", AppPhase::ready}};
    AppSessionProbe(*session_).setPhase(phases.at(phase));
}

void OnboardingProbe::setCloud(bool cloud) {
    auto consent = session_->researchConsent();
    consent.cloud = cloud;
    AppSessionProbe(*session_).setResearchConsent(consent);
}

void OnboardingProbe::advance(int milliseconds) {
    timers_->advance(std::chrono::milliseconds(milliseconds));
}

QVariantList OnboardingProbe::settingsSections(const QString& slot) const {
    onboarding::registerSettingsSections();
    return settings::SettingsPages().sections(slot);
}

int OnboardingProbe::pendingTimers() const {
    return static_cast<int>(timers_->pendingCount() - sessionTimers_);
}

bool OnboardingProbe::call(const QString& method, const QString& paramsJSON) {
    auto out =
        session::testing::await(AppSessionProbe(*session_).runtime().call<runtime::JSONValue>(
            method.toStdString(), runtime::JSONValue::parse(paramsJSON.toStdString())));
    return !out.error;
}

int OnboardingProbe::received(const QString& method) {
    return static_cast<int>(session::testing::received(*session_, method.toStdString()).size());
}

QStringList OnboardingProbe::workspaceCalls() const {
    QStringList out;
    if (auto* w = dynamic_cast<platform::workspace::SimulatedWorkspace*>(
            session_->platform().workspace())) {
        for (const auto& c : w->calls()) {
            out << QString::fromStdString(c.what + " " + c.target);
        }
    }
    return out;
}

QString OnboardingProbe::readFile(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int OnboardingProbe::fileMode(const QString& path) const {
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

void OnboardingProbe::writeFile(const QString& path, const QString& text) const {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(text.toUtf8());
    }
}

void OnboardingProbe::setClipboard(const QString& text) const {
    if (text.isEmpty()) {
        QGuiApplication::clipboard()->clear();
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
}

QString OnboardingProbe::clipboard() const {
    return QGuiApplication::clipboard()->text();
}

void OnboardingProbe::setInstalled(const QString& bundleIdentifier, bool installed) {
    if (auto* w = dynamic_cast<platform::workspace::SimulatedWorkspace*>(
            session_->platform().workspace())) {
        w->setInstalled(bundleIdentifier.toStdString(),
                        installed ? std::optional<std::string>("/usr/bin/program") : std::nullopt);
    }
}

QObject* OnboardingProbe::tourTimers() {
    if (!tourTimers_) {
        resetTour();
    }
    return tourTimers_.get();
}

void OnboardingProbe::resetTour() {
    tourSource_ = std::make_shared<runtime::ManualTimerSource>();
    // The old timers stay while views made with them may still read them.
    static std::vector<std::unique_ptr<messages::OverlayTimers>> spent;
    if (tourTimers_) {
        spent.push_back(std::move(tourTimers_));
    }
    tourTimers_ = std::make_unique<messages::OverlayTimers>(tourSource_);
    QQmlEngine::setObjectOwnership(tourTimers_.get(), QQmlEngine::CppOwnership);
}

void OnboardingProbe::advanceTour(int milliseconds) {
    // In frames, so the springs step as they would on screen.
    for (int left = milliseconds; left > 0; left -= 8) {
        tourSource_->advance(std::chrono::milliseconds(std::min(left, 8)));
    }
}

void OnboardingProbe::setReduceMotion(bool reduce) {
    messages::MotionPreference::shared().setAnimationsEnabled(!reduce);
}

namespace {

void collectParts(QQuickItem* item, QStringList& out) {
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0 &&
            !child->property("ignored").toBool()) {
            const QString name = child->property("name").toString();
            out << (name.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) + " " +
                                         item->objectName()
                                   : name);
        }
    }
    for (QQuickItem* child : item->childItems()) {
        collectParts(child, out);
    }
}

} // namespace

QStringList OnboardingProbe::accessibleParts(QQuickItem* root) const {
    QStringList out;
    if (root) {
        collectParts(root, out);
    }
    return out;
}

OnboardingSetup::OnboardingSetup() = default;
OnboardingSetup::~OnboardingSetup() = default;

void OnboardingSetup::qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral(":/qt/qml"));
    probe_ = std::make_unique<OnboardingProbe>();
    qmlRegisterSingletonInstance("OnboardingTest", 1, 0, "Probe", probe_.get());
}

void OnboardingSetup::cleanupTestCase() {
    probe_.reset();
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    // The legal documents' addresses, as the run command names them.
    qputenv("TORVANE_TERMS_URL", "http://127.0.0.1:9/legal/terms");
    qputenv("TORVANE_PRIVACY_URL", "http://127.0.0.1:9/legal/privacy");
    QApplication app(argc, argv);
    OnboardingSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "onboarding_views", TORVANE_VIEW_TESTS, &setup);
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_OnboardingProbe.cpp"
