#pragma once
// What every setup step's model stands on: the app session it reads and calls, the flow whose
// step it continues, and the window it is shown in. The flow is held weakly: a step's late
// continue (a check that outlived the step) goes to the flow while it exists and is dropped once
// it has gone. Every button of a setup page runs as a user action of the "onboarding" surface.
//
// GUI thread only.

#include "Torvane/onboarding/OnboardingSession.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <qqmlintegration.h>

namespace torvane::onboarding {

class SetupStepModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::onboarding::OnboardingSession* session READ session WRITE setSession NOTIFY
                   sessionChanged)
    // The flow the step belongs to: an object with the method continueFrom(step).
    Q_PROPERTY(QObject* flow READ flow WRITE setFlow NOTIFY flowChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static constexpr const char* surface = "onboarding";

    explicit SetupStepModel(QObject* parent = nullptr);

    OnboardingSession* session() const { return session_; }
    void setSession(OnboardingSession* session);
    QObject* flow() const { return flow_; }
    void setFlow(QObject* flow);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    // Runs `perform` as the user action `controlID` of the setup pages.
    void act(const std::string& controlID, const identity::Properties& properties,
             const std::function<void()>& perform);
    // The same for a view's own button: `handler` is a JavaScript function.
    Q_INVOKABLE void act(const QString& controlID, const QVariantMap& properties, QJSValue handler);

    // Moves `flow` on from `step` while it exists.
    static void continueFlow(const QPointer<QObject>& flow, const QString& step);

signals:
    void sessionChanged();
    void flowChanged();
    void windowChanged();
    // Any of a model's own properties now reads differently.
    void changed();

protected:
    // The session was set or replaced: a model connects to the session's models here.
    virtual void attach() {}
    // Emits `changed` when one of the model's own properties (those its class declares beyond
    // these) reads differently than at the last call: its inputs may have changed.
    void publish();

    QPointer<OnboardingSession> session_;
    QPointer<QObject> flow_;
    QPointer<QQuickWindow> window_;

private:
    QVariantList published_;
};

// The setup pages' own buttons that have no model of their own (the privacy link, "Get started").
class SetupActions : public SetupStepModel {
    Q_OBJECT
    QML_ELEMENT

public:
    using SetupStepModel::SetupStepModel;
};

} // namespace torvane::onboarding
