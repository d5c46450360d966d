#include "Torvane/settings/sections/SessionPhonePairing.h"

namespace torvane::settings {

namespace {

identity::AppTask<void> nothing() {
    co_return;
}

} // namespace

SessionPhonePairing::SessionPhonePairing(QObject* parent)
    : PhonePairing(parent) {}

void SessionPhonePairing::setModel(PhoneSettingsModel* model) {
    if (model_ == model) {
        return;
    }
    if (model_) {
        QObject::disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    if (model_) {
        for (const auto signal :
             {&PhoneSettingsModel::phoneChanged, &PhoneSettingsModel::isLoadingChanged,
              &PhoneSettingsModel::errorMessageChanged, &PhoneSettingsModel::expiredChanged}) {
            connect(model_, signal, this, &PhonePairing::changed);
        }
    }
    emit modelChanged();
    emit changed();
}

std::optional<contracts::PhoneSnapshot> SessionPhonePairing::phone() const {
    return model_ ? model_->phone() : std::nullopt;
}

bool SessionPhonePairing::isLoading() const {
    return model_ && model_->isLoading();
}

std::optional<std::string> SessionPhonePairing::errorMessage() const {
    return model_ ? model_->errorMessage() : std::nullopt;
}

bool SessionPhonePairing::expired() const {
    return model_ && model_->expired();
}

identity::AppTask<void> SessionPhonePairing::startPairing() {
    return model_ ? model_->startPairing() : nothing();
}

identity::AppTask<void> SessionPhonePairing::confirm() {
    return model_ ? model_->confirm() : nothing();
}

identity::AppTask<void> SessionPhonePairing::cancel() {
    return model_ ? model_->cancel() : nothing();
}

identity::AppTask<void> SessionPhonePairing::disconnect() {
    return model_ ? model_->disconnect() : nothing();
}

identity::NativeAnalytics& SessionPhonePairing::analytics() const {
    return model_ ? model_->analytics() : PhonePairing::analytics();
}

} // namespace torvane::settings

#include "moc_SessionPhonePairing.cpp" // NOLINT(bugprone-suspicious-include)
