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

} // namespace torvane::shell::testing
