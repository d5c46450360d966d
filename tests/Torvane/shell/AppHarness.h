#pragma once
// The whole app on the session's harness: the delegate with its session on the stand-in host,
// hand-driven time for its timers, updates off unless a test sets a feed, and the application
// object with its QML engine. Nothing is opened on the desktop: web addresses and the final exit
// are recorded instead.

#include "Torvane/shell/AppDelegate.h"
#include "Torvane/shell/TorvaneApp.h"
#include "tests/Torvane/session/AppSessionProbe.h"
#include "tests/Torvane/shell/ShellTestSupport.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <mutex>
#include <string>
#include <vector>

namespace torvane::shell::testing {

class AppHarness {
public:
    explicit AppHarness(std::function<void(AppDelegate::Dependencies&)> adjust = {}) {
        AppDelegate::Dependencies d;
        d.session = harness.dependencies();
        d.analytics = &harness.analytics;
        d.defaults = &harness.defaults;
        d.timers = timers;
        d.opensAtLogin = [] { return false; };
        d.staffDomain = "torvane.example";
        if (adjust) {
            adjust(d);
        }
        delegate = std::make_unique<AppDelegate>(std::move(d));
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        app = std::make_unique<TorvaneApp>(*delegate, engine);
        app->openURL = [this](const QUrl& url) { opened.push_back(url); };
        app->exit = [this] { ++exits; };
    }
    ~AppHarness() {
        // The host still running ends as at a quit, and must end cleanly; the session's link
        // would kill it.
        if (delegate) {
            runtime::testing::stopHostCleanly(probe().runtime());
        }
        app.reset();
        delegate.reset();
    }

    session::AppSession& session() { return delegate->session(); }
    session::AppSessionProbe probe() { return session::AppSessionProbe(session()); }

    // An item of a window by its object name.
    QQuickItem* item(const QString& window, const QString& name) {
        auto* w = app->window(window);
        return w ? w->findChild<QQuickItem*>(name) : nullptr;
    }

    session::testing::SessionHarness harness{sourceDir()};
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    QQmlEngine engine;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<TorvaneApp> app;
    std::vector<QUrl> opened;
    int exits = 0;
};

// What the app's views log that holds one of `texts` (a script's TypeError, a binding loop),
// kept while this lives; every message is passed on as before.
class ViewMessages {
public:
    explicit ViewMessages(QStringList texts)
        : texts_(std::move(texts)) {
        current = this;
        previous_ = qInstallMessageHandler(&ViewMessages::keep);
    }
    ViewMessages(const ViewMessages&) = delete;
    ViewMessages& operator=(const ViewMessages&) = delete;
    ~ViewMessages() {
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return kept_;
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (current) {
            for (const auto& wanted : current->texts_) {
                if (text.contains(wanted)) {
                    std::lock_guard lock(current->mutex_);
                    current->kept_.push_back(text.toStdString());
                    break;
                }
            }
            if (current->previous_) {
                current->previous_(type, context, text);
            }
        }
    }
    static inline ViewMessages* current = nullptr;
    QStringList texts_;
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> kept_;
};

} // namespace torvane::shell::testing
