#include "Torvane/onboarding/OnboardingFlow.h"

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "platform/appinfo/AppBundle.h"
#include "platform/workspace/Workspace.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPropertyAnimation>
#include <qcoro/qcorosignal.h>

namespace torvane::onboarding {

namespace {

using Step = OnboardingFlow::Step;

constexpr std::array<std::string_view, 9> stepNames = {
    "intro",         "legal",           "firstDay", "privacy", "workspace",
    "accessibility", "screenRecording", "chrome",   "finish"};

bool isLoopback(const QString& host) {
    if (host == u"localhost") {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

OnboardingFlow::Services& OnboardingFlow::services() {
    static Services s{
        [] { return QGuiApplication::focusWindow(); },
        [](QWindow* window, double seconds) { return fadeOutAndClose(window, seconds); },
    };
    return s;
}

QCoro::Task<void> OnboardingFlow::fadeOutAndClose(QWindow* window, double seconds) {
    QPointer<QWindow> target(window);
    if (!target) {
        co_return;
    }
    // Kept until the await has resumed: the awaited signal's sender must outlive its emission.
    QPointer<QPropertyAnimation> fade = new QPropertyAnimation(target, "opacity", target);
    fade->setDuration(static_cast<int>(seconds * 1000));
    fade->setStartValue(target->opacity());
    fade->setEndValue(0.0);
    fade->start();
    co_await qCoro(fade.data(), &QPropertyAnimation::finished);
    delete fade.data();
    if (!target) {
        co_return;
    }
    target->close();
    target->setOpacity(1.0);
}

std::string_view OnboardingFlow::name(Step step) {
    return stepNames[static_cast<std::size_t>(step)];
}

std::optional<Step> OnboardingFlow::stepNamed(std::string_view name) {
    for (std::size_t i = 0; i < stepNames.size(); ++i) {
        if (stepNames[i] == name) {
            return static_cast<Step>(i);
        }
    }
    return std::nullopt;
}

std::optional<OnboardingFlow::LegalDocument> OnboardingFlow::legalDocument(std::string_view raw) {
    if (raw == "terms") {
        return LegalDocument::terms;
    }
    if (raw == "privacy") {
        return LegalDocument::privacy;
    }
    return std::nullopt;
}

std::string_view OnboardingFlow::rawValue(LegalDocument document) {
    return document == LegalDocument::terms ? "terms" : "privacy";
}

QString OnboardingFlow::title(LegalDocument document) {
    return document == LegalDocument::terms ? QStringLiteral("Terms of Service")
                                            : QStringLiteral("Privacy Policy");
}

QUrl OnboardingFlow::documentURL(LegalDocument document) {
    const bool terms = document == LegalDocument::terms;
    QString raw = platform::AppBundle::main()
                      .infoValueString(terms ? QStringLiteral("TorvaneTermsURL")
                                             : QStringLiteral("TorvanePrivacyURL"))
                      .value_or(QString());
    if (raw.isEmpty()) {
        // A build without pages of its own (a development build) reads them from where it
        // was started; the run command names the stand-in's.
        raw = QProcessEnvironment::systemEnvironment().value(
            terms ? QStringLiteral("TORVANE_TERMS_URL") : QStringLiteral("TORVANE_PRIVACY_URL"));
    }
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return {};
    }
    if (url.scheme() == u"https" || (url.scheme() == u"http" && isLoopback(url.host()))) {
        return url;
    }
    return {};
}

OnboardingFlow::OnboardingFlow(QObject* parent)
    : SetupStepModel(parent) {}

void OnboardingFlow::attach() {
    connect(session_, &OnboardingSession::phaseChanged, this, [this] {
        if (shown_) {
            handlePhase();
        }
    });
    connect(session_->recording(), &capture::RecordingModel::errorMessageChanged, this,
            &OnboardingFlow::publish);
}

void OnboardingFlow::shown() {
    if (!session_ || shown_) {
        return;
    }
    shown_ = true;
    trackStep("shown");
    handlePhase();
}

void OnboardingFlow::setStep(Step step) {
    ++stepGeneration_;
    if (step == step_) {
        return;
    }
    step_ = step;
    publish();
    trackStep("navigation");
}

void OnboardingFlow::setAgreedToLegal(bool agreed) {
    if (agreed != agreedToLegal_) {
        agreedToLegal_ = agreed;
        publish();
    }
}

QString OnboardingFlow::presentedDocumentName() const {
    return presentedDocument_ ? QString::fromUtf8(rawValue(*presentedDocument_).data()) : QString();
}

QString OnboardingFlow::presentedTitle() const {
    return presentedDocument_ ? title(*presentedDocument_) : QString();
}

QUrl OnboardingFlow::presentedURL() const {
    return presentedDocument_ ? documentURL(*presentedDocument_) : QUrl();
}

QString OnboardingFlow::privacyReturnName() const {
    return privacyReturn_ ? QString::fromUtf8(name(*privacyReturn_).data()) : QString();
}

int OnboardingFlow::progressPosition() const {
    for (std::size_t i = 0; i < progressSteps.size(); ++i) {
        if (progressSteps[i] == step_) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString OnboardingFlow::readyError() const {
    return session_ ? session_->recording()->errorMessageText() : QString();
}

void OnboardingFlow::handlePhase() {
    if (session_->isSignedOut()) {
        if (step_ != Step::intro) {
            agreedToLegal_ = false;
            privacyReturn_.reset();
            setStep(Step::intro);
            publish();
        }
    } else if (session_->isReady() && step_ == Step::intro) {
        if (!session_->hasAcceptedLegal()) {
            setStep(Step::legal);
        } else if (session_->isReplayingSetup()) {
            setStep(Step::firstDay); // a replay runs the whole flow again
        } else {
            setStep(firstSetupStep());
        }
    }
}

void OnboardingFlow::trackStep(const std::string& reason) {
    if (!session_) {
        return;
    }
    // The sign-in step is about to be left for good: it is not reported.
    if (step_ == Step::intro && session_->isReady()) {
        return;
    }
    auto& funnel = session_->onboardingAnalytics();
    if (!funnel.isActive()) {
        funnel.begin("app", session_->isReplayingSetup() || session_->forcesOnboarding(),
                     step_ != Step::intro);
    }
    funnel.view(name(step_), analyticsIndex(step_), reason);
}

bool OnboardingFlow::workspaceMissing() const {
    // A workspace not heard of yet does not count as missing.
    const auto& snapshot = session_->workspace()->workspace();
    return snapshot && snapshot->state != contracts::WorkspaceState::connected;
}

bool OnboardingFlow::chromeInstalled() const {
    auto* workspace = session_->systemWorkspace();
    return workspace && workspace->applicationPath(chromeBundleIdentifier).has_value();
}

Step OnboardingFlow::firstSetupStep() {
    if (!session_) {
        return Step::workspace;
    }
    if (workspaceMissing()) {
        return Step::workspace;
    }
    session_->permissions()->refresh();
    return session_->permissions()->accessibility() ? Step::screenRecording : Step::accessibility;
}

void OnboardingFlow::continueFrom(const QVariant& value) {
    const auto from = stepNamed(value.toString().toStdString());
    if (!session_ || !from) {
        return;
    }
    switch (*from) {
    case Step::intro:
        // The sign-in screen's continue, for a user already signed in.
        setStep(session_->hasAcceptedLegal() ? firstSetupStep() : Step::legal);
        break;
    case Step::legal:
        acceptLegal();
        break;
    case Step::firstDay:
        setStep(Step::privacy);
        break;
    case Step::privacy: {
        const Step next = privacyReturn_.value_or(Step::workspace);
        privacyReturn_.reset();
        setStep(next);
        publish();
        break;
    }
    case Step::workspace:
        setStep(Step::accessibility);
        break;
    case Step::accessibility:
        setStep(Step::screenRecording);
        break;
    case Step::screenRecording:
        afterScreenRecording();
        break;
    case Step::chrome:
        setStep(Step::finish);
        break;
    case Step::finish:
        break;
    }
}

identity::AppTask<void> OnboardingFlow::afterScreenRecording() {
    QPointer<OnboardingFlow> self(this);
    if (!chromeInstalled()) {
        setStep(Step::finish);
        co_return;
    }
    QPointer<runs::BrowserModel> browser(session_->browser());
    auto loaded = browser->load();
    co_await loaded;
    if (!self || !browser) {
        co_return;
    }
    // A step the user took meanwhile gives way to this one.
    setStep(browser->isInstalled() ? Step::finish : Step::chrome);
}

void OnboardingFlow::showPrivacy() {
    privacyReturn_ = step_;
    setStep(Step::privacy);
    publish();
}

void OnboardingFlow::getStarted() {
    QPointer<OnboardingFlow> self(this);
    act("OnboardingView.get_started", {}, [self] {
        if (self) {
            self->setStep(Step::privacy);
        }
    });
}

void OnboardingFlow::acceptLegal() {
    if (!session_ || !agreedToLegal_) {
        return;
    }
    QPointer<OnboardingFlow> self(this);
    act("OnboardingView.accept_legal", {}, [self] {
        if (!self || !self->session_->acceptLegal()) {
            return; // not signed in, or not ready: nothing moves
        }
        self->session_->onboardingAnalytics().action("legal_accepted");
        self->setStep(Step::firstDay);
    });
}

void OnboardingFlow::presentDocument(const QString& document) {
    const auto chosen = legalDocument(document.toStdString());
    if (chosen && chosen != presentedDocument_) {
        presentedDocument_ = chosen;
        publish();
    }
}

void OnboardingFlow::dismissDocument() {
    if (presentedDocument_) {
        presentedDocument_.reset();
        publish();
    }
}

void OnboardingFlow::openDocumentInBrowser() {
    const QUrl url = presentedURL();
    auto* workspace = session_ ? session_->systemWorkspace() : nullptr;
    if (url.isEmpty() || !workspace) {
        return;
    }
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    act("OnboardingView.open_document_in_browser", {}, [this, workspace, address] {
        session_->analytics().task([workspace, address]() -> QCoro::Task<bool> {
            auto opened = workspace->openURL(address);
            co_return co_await opened;
        });
    });
}

void OnboardingFlow::finishShown() {
    if (session_ && step_ == Step::finish) {
        checkFinish();
    }
}

identity::AppTask<void> OnboardingFlow::checkFinish() {
    const auto generation = stepGeneration_;
    session_->permissions()->refresh();
    const bool missing = workspaceMissing();
    if (session_->permissions()->allGranted() && !missing) {
        // Starts the recording if needed and hands the session to the host again.
        auto finished = session_->finishSetup();
        co_await finished;
        co_return;
    }
    if (generation != stepGeneration_) {
        co_return;
    }
    // The workspace's reason wins when both hold.
    session_->onboardingAnalytics().action(
        "finish_blocked", {{"reason", missing ? "workspace_missing" : "permissions_missing"}});
    setStep(firstSetupStep());
}

void OnboardingFlow::startWalkthrough() {
    if (!session_ || isLeaving_) {
        return; // a second press while the hand-off runs
    }
    QPointer<OnboardingFlow> self(this);
    act("OnboardingView.start_walkthrough", {}, [self] {
        if (self) {
            self->session_->analytics().task([self] { return self->handOff(); });
        }
    });
}

identity::AppTask<void> OnboardingFlow::handOff() {
    if (isLeaving_) {
        co_return;
    }
    QPointer<OnboardingFlow> self(this);
    QPointer<OnboardingSession> session(session_);
    isLeaving_ = true;
    publish();
    auto completed = session->completeOnboarding([]() -> identity::AppTask<void> {
        QPointer<QWindow> window(services().keyWindow ? services().keyWindow() : nullptr);
        if (!window) {
            co_return; // no window to fade: the session goes on without it
        }
        auto faded = services().fade(window, 0.4);
        co_await faded;
    });
    co_await completed;
    if (self) {
        self->isLeaving_ = false;
        self->publish();
    }
}

} // namespace torvane::onboarding

#include "moc_OnboardingFlow.cpp"
