#include "Torvane/onboarding/ChromeStepModel.h"

#include "Torvane/runs/BrowserModel.h"

#include <QPointer>

namespace torvane::onboarding {

namespace {

using runs::BrowserModel;

constexpr const char* chromeExtensionName = "Chrome extension";

} // namespace

std::function<void(QWindow&)>& ChromeStepModel::activate() {
    static std::function<void(QWindow&)> bringForward = [](QWindow& window) {
        // On X11 an activation request (_NET_ACTIVE_WINDOW) to the window manager, which
        // brings the window over the browser.
        window.raise();
        window.requestActivate();
    };
    return bringForward;
}

ChromeStepModel::ChromeStepModel(QObject* parent)
    : SetupStepModel(parent) {}

ChromeStepModel::~ChromeStepModel() {
    if (pollTimer_ && timers_) {
        timers_->cancel(*pollTimer_);
    }
}

void ChromeStepModel::attach() {
    timers_ = session_->continuousTimers();
    auto* browser = session_->browser();
    for (auto signal : {&BrowserModel::snapshotChanged, &BrowserModel::errorMessageChanged,
                        &BrowserModel::isLoadingChanged, &BrowserModel::installedChanged,
                        &BrowserModel::connectionErrorChanged}) {
        connect(browser, signal, this, &ChromeStepModel::publish);
    }
    connect(browser, &BrowserModel::installedChanged, this, &ChromeStepModel::installedChanged);
    wasInstalled_ = isInstalled();
    updatePolling();
}

bool ChromeStepModel::isInstalled() const {
    return session_ && session_->browser()->isInstalled();
}

QString ChromeStepModel::statusKind() const {
    if (!session_) {
        return {};
    }
    if (session_->browser()->connectionError()) {
        return QStringLiteral("error");
    }
    if (isInstalled()) {
        return QStringLiteral("installed");
    }
    return isWaiting_ ? QStringLiteral("waiting") : QString();
}

QString ChromeStepModel::statusText() const {
    const QString kind = statusKind();
    if (kind == u"error") {
        return session_->browser()->connectionErrorText();
    }
    if (kind == u"installed") {
        return QStringLiteral("The Chrome extension is installed");
    }
    if (kind == u"waiting") {
        return QStringLiteral("Waiting for you to click Add to Chrome\u2026");
    }
    return {};
}

QString ChromeStepModel::buttonTitle() const {
    // The opposite order of the status: an installed extension with an error continues.
    if (isInstalled()) {
        return QStringLiteral("Continue");
    }
    if (session_ && session_->browser()->connectionError()) {
        return QStringLiteral("Try again");
    }
    return isWaiting_ ? QStringLiteral("Finish in Chrome")
                      : QStringLiteral("Install Chrome extension");
}

void ChromeStepModel::press() {
    if (!session_) {
        return;
    }
    const bool installed = isInstalled();
    QPointer<ChromeStepModel> self(this);
    act(installed ? "ChromeStep.continue" : "ChromeStep.install", {}, [self, installed] {
        if (!self || !self->session_) {
            return;
        }
        auto& funnel = self->session_->onboardingAnalytics();
        if (installed) {
            funnel.action("permissions_continue", {{"permission", chromeExtensionName}});
            continueFlow(self->flow_, QStringLiteral("chrome"));
            return;
        }
        funnel.action("permission_requested", {{"permission", chromeExtensionName}});
        if (!self->isWaiting_) {
            self->isWaiting_ = true;
            self->updatePolling();
            self->publish();
        }
        QPointer<BrowserModel> browser(self->session_->browser());
        self->session_->analytics().task([browser]() -> identity::AppTask<void> {
            if (browser) {
                auto connecting = browser->connect();
                co_await connecting;
            }
        });
    });
}

void ChromeStepModel::skip() {
    if (!session_ || isInstalled()) {
        return;
    }
    QPointer<ChromeStepModel> self(this);
    act("ChromeStep.skip", {}, [self] {
        if (self && self->session_) {
            self->session_->onboardingAnalytics().action("chrome_skipped");
            continueFlow(self->flow_, QStringLiteral("chrome"));
        }
    });
}

void ChromeStepModel::installedChanged() {
    const bool installed = isInstalled();
    const bool arrived = installed && !wasInstalled_;
    wasInstalled_ = installed;
    updatePolling();
    // Only after the user asked for it: an extension that arrived by itself leaves the window
    // where it is.
    if (arrived && isWaiting_ && window_) {
        activate()(*window_);
    }
}

void ChromeStepModel::updatePolling() {
    const bool wanted = timers_ && isWaiting_ && !isInstalled();
    if (wanted && !pollTimer_) {
        QPointer<ChromeStepModel> self(this);
        pollTimer_ = timers_->start(pollInterval, [self] {
            if (self) {
                self->poll();
            }
        });
    } else if (!wanted && pollTimer_) {
        timers_->cancel(*pollTimer_);
        pollTimer_.reset();
    }
}

void ChromeStepModel::poll() {
    pollTimer_.reset();
    if (!session_) {
        return;
    }
    // The next request waits its 2 seconds from the end of this one. The model skips a load
    // while another request of it runs.
    [](QPointer<ChromeStepModel> self, QPointer<BrowserModel> browser) -> QCoro::Task<void> {
        if (browser) {
            auto loaded = browser->load();
            co_await loaded;
        }
        if (self) {
            self->updatePolling();
        }
    }(this, session_->browser());
}

} // namespace torvane::onboarding

#include "moc_ChromeStepModel.cpp"
