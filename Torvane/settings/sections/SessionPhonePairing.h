#pragma once
// The session's one phone model as the phone section reads it: every value and every step is
// the model's own, passed through, and the model's change signals become `changed()`. So the
// Account tab's section and the rest of the app share one phone state and one set of runtime
// calls. Analytics go through the model's own instance.
//
// GUI thread only.

#include "Torvane/settings/PhoneSettingsModel.h"
#include "Torvane/settings/sections/PhonePairing.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class SessionPhonePairing : public PhonePairing {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        torvane::settings::PhoneSettingsModel* model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit SessionPhonePairing(QObject* parent = nullptr);

    PhoneSettingsModel* model() const { return model_; }
    // A null model shows nothing and does nothing.
    void setModel(PhoneSettingsModel* model);

    std::optional<contracts::PhoneSnapshot> phone() const override;
    bool isLoading() const override;
    std::optional<std::string> errorMessage() const override;
    bool expired() const override;
    identity::AppTask<void> startPairing() override;
    identity::AppTask<void> confirm() override;
    identity::AppTask<void> cancel() override;
    identity::AppTask<void> disconnect() override;
    identity::NativeAnalytics& analytics() const override;

signals:
    void modelChanged();

private:
    QPointer<PhoneSettingsModel> model_;
};

} // namespace torvane::settings
