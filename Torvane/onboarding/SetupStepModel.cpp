#include "Torvane/onboarding/SetupStepModel.h"

#include "Torvane/settings/SettingsContext.h"

#include <QMetaObject>
#include <QMetaProperty>

namespace torvane::onboarding {

SetupStepModel::SetupStepModel(QObject* parent)
    : QObject(parent) {}

void SetupStepModel::setSession(OnboardingSession* session) {
    if (session_ == session) {
        return;
    }
    if (session_) {
        disconnect(session_, nullptr, this, nullptr);
    }
    session_ = session;
    if (session_) {
        attach();
    }
    emit sessionChanged();
    publish();
}

void SetupStepModel::setFlow(QObject* flow) {
    if (flow_ == flow) {
        return;
    }
    flow_ = flow;
    emit flowChanged();
}

void SetupStepModel::setWindow(QQuickWindow* window) {
    if (window_ == window) {
        return;
    }
    window_ = window;
    emit windowChanged();
}

void SetupStepModel::act(const std::string& controlID, const identity::Properties& properties,
                         const std::function<void()>& perform) {
    if (!session_) {
        return;
    }
    session_->analytics().action(controlID, surface, properties, perform);
}

void SetupStepModel::act(const QString& controlID, const QVariantMap& properties,
                         QJSValue handler) {
    act(controlID.toStdString(), settings::properties(properties), [&handler] {
        if (handler.isCallable()) {
            handler.call();
        }
    });
}

void SetupStepModel::publish() {
    const QMetaObject* meta = metaObject();
    QVariantList values;
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        values.push_back(meta->property(i).read(this));
    }
    if (values != published_) {
        published_ = std::move(values);
        emit changed();
    }
}

void SetupStepModel::continueFlow(const QPointer<QObject>& flow, const QString& step) {
    if (!flow) {
        return; // the flow is gone: nothing is left to move on
    }
    QMetaObject::invokeMethod(flow.data(), "continueFrom", Q_ARG(QVariant, QVariant(step)));
}

} // namespace torvane::onboarding

#include "moc_SetupStepModel.cpp"
