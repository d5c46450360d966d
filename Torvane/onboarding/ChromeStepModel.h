#pragma once
// The setup step that adds the browser extension to Chrome: the extension's state from the
// session's browser model, the "Skip for now" link and the one button. Installing asks the
// runtime host to connect the browser; while the step waits for the user to add the extension
// it asks for a fresh browser snapshot every 2 seconds, and when the extension shows up it
// brings the app's window back to the front (the window manager's activation request). The step
// itself opens no page in the browser.
//
// GUI thread only.

#include "Torvane/onboarding/SetupStepModel.h"
#include "Torvane/runtime/TimerSource.h"

#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

namespace torvane::onboarding {

class ChromeStepModel : public SetupStepModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY changed)
    Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY changed)
    // "error", "installed", "waiting", or "" for none.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool showsSkip READ showsSkip NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)

public:
    static constexpr auto pollInterval = std::chrono::seconds(2);

    // Brings a window of the app forward; tests replace it.
    static std::function<void(QWindow&)>& activate();

    explicit ChromeStepModel(QObject* parent = nullptr);
    ~ChromeStepModel() override;

    bool isWaiting() const { return isWaiting_; }
    bool isInstalled() const;
    QString statusKind() const;
    QString statusText() const;
    bool showsSkip() const { return !isInstalled(); }
    QString buttonTitle() const;

    Q_INVOKABLE void press();
    Q_INVOKABLE void skip();

protected:
    void attach() override;

private:
    void installedChanged();
    // Starts or stops the snapshot requests so that they run exactly while waiting for the
    // extension.
    void updatePolling();
    void poll();

    bool isWaiting_ = false;
    bool wasInstalled_ = false;
    std::shared_ptr<runtime::TimerSource> timers_;
    std::optional<runtime::TimerSource::TimerId> pollTimer_;
};

} // namespace torvane::onboarding
