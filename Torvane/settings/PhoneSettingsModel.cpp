#include "Torvane/settings/PhoneSettingsModel.h"

#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace torvane::settings {

using contracts::PhoneSnapshot;

namespace {

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

PhoneSettingsModel::PhoneSettingsModel(runtime::RuntimeClient& runtime, Dependencies dependencies,
                                       QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , deps_(std::move(dependencies))
    , analytics_(deps_.analytics ? *deps_.analytics : identity::NativeAnalytics::shared()) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
}

PhoneSettingsModel::~PhoneSettingsModel() {
    cancelExpiry();
}

void PhoneSettingsModel::apply(const runtime::RuntimeEvent& event) {
    if (const auto* updated = std::get_if<runtime::RuntimeEvent::PhoneUpdated>(&event.payload());
        updated && runtime_.sessionFence().admits(resetMark_)) {
        show(updated->snapshot);
    }
}

void PhoneSettingsModel::reset() {
    ++generation_;
    resetMark_ = runtime_.sessionFence().mark();
    cancelExpiry();
    connected_.reset();
    confirmedHandle_.reset();
    setPhone(std::nullopt);
    setExpired(false);
    setIsLoading(false);
    setErrorMessage(std::nullopt);
}

identity::AppTask<void> PhoneSettingsModel::load() {
    QPointer<PhoneSettingsModel> self(this);
    const auto g = generation_;
    std::optional<PhoneSnapshot> reply;
    try {
        // Traced by the link, as every call is.
        auto call = runtime::RuntimeCalls::phoneSnapshot(runtime_);
        reply = co_await call;
    } catch (...) {
        co_return; // a failed read keeps what is shown
    }
    if (self && g == self->generation_ && reply) {
        self->show(std::move(*reply));
    }
}

identity::AppTask<void> PhoneSettingsModel::startPairing() {
    return change(Change::startPairing, std::nullopt);
}

identity::AppTask<void> PhoneSettingsModel::confirm() {
    if (!phone_ || !phone_->handle) {
        return []() -> identity::AppTask<void> { co_return; }();
    }
    confirmedHandle_ = phone_->handle;
    return change(Change::confirm, phone_->handle);
}

identity::AppTask<void> PhoneSettingsModel::cancel() {
    return change(Change::cancel, std::nullopt);
}

identity::AppTask<void> PhoneSettingsModel::disconnect() {
    return change(Change::disconnect, std::nullopt);
}

identity::AppTask<void> PhoneSettingsModel::confirmHandle(std::string handle) {
    return change(Change::confirm, std::move(handle));
}

identity::AppTask<void> PhoneSettingsModel::change(Change which,
                                                   std::optional<std::string> handle) {
    QPointer<PhoneSettingsModel> self(this);
    const auto g = generation_;
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    // Each call is named before it is awaited: a temporary inside an awaited expression is
    // destroyed twice by the compiler this builds with.
    const runtime::NoParameters none;
    const contracts::PhoneConfirmParameters confirmation{handle.value_or(std::string())};
    auto call = runtime::modelCall<PhoneSnapshot>([&] {
        using namespace runtime::RuntimeCalls;
        if (which == Change::startPairing) {
            return phoneStartPairing(runtime_, none);
        }
        if (which == Change::confirm) {
            return phoneConfirm(runtime_, confirmation);
        }
        if (which == Change::cancel) {
            return phoneCancel(runtime_, none);
        }
        return phoneDisconnect(runtime_, none);
    });
    auto [reply, failure] = co_await call;
    if (!self || g != self->generation_) {
        co_return;
    }
    if (failure) {
        self->setErrorMessage(failure);
        auto reload = self->load();
        co_await reload;
        if (!self) {
            co_return;
        }
    } else {
        self->show(std::move(*reply));
    }
    if (g == self->generation_) {
        self->setIsLoading(false);
    }
}

void PhoneSettingsModel::show(PhoneSnapshot snapshot) {
    const auto expiresAt = snapshot.expiresAt;
    const bool connecting = snapshot.state == contracts::PhoneState::connecting;
    const auto handle = snapshot.handle;
    const auto g = generation_;
    setPhone(std::move(snapshot));
    if (g != generation_) {
        return; // reset while the views took the snapshot
    }

    if (connecting && expiresAt != connected_) {
        connected_ = expiresAt;
        // Only the phone the user said is theirs is confirmed without asking again.
        if (handle && handle == confirmedHandle_) {
            scheduleConfirmation(*handle);
        }
    }

    cancelExpiry();
    const auto at = expiresAt ? messages::parseTimestamp(*expiresAt) : std::nullopt;
    if (!at) {
        setExpired(false);
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        *at - std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now()));
    // A lapsed code shows as expired at once, and is read again a second later: while the host
    // still reports it, every reload schedules the next one.
    setExpired(left <= std::chrono::microseconds::zero());
    QPointer<PhoneSettingsModel> self(this);
    expiry_ = deps_.timers->start(
        std::max(left, std::chrono::microseconds::zero()) + std::chrono::seconds(1), [self, g] {
            if (!self || g != self->generation_) {
                return;
            }
            self->expiry_.reset();
            self->setExpired(true);
            self->load();
        });
}

void PhoneSettingsModel::scheduleConfirmation(std::string handle) {
    QPointer<PhoneSettingsModel> self(this);
    const auto g = generation_;
    QTimer::singleShot(0, this, [self, g, handle = std::move(handle)] {
        // Dropped after a reset, and when another phone's snapshot took the place of this one.
        if (!self || g != self->generation_ || !self->phone_ || self->phone_->handle != handle ||
            self->confirmedHandle_ != handle) {
            return;
        }
        self->confirmHandle(handle);
    });
}

void PhoneSettingsModel::cancelExpiry() {
    if (expiry_) {
        deps_.timers->cancel(*expiry_);
        expiry_.reset();
    }
}

void PhoneSettingsModel::setPhone(std::optional<PhoneSnapshot> phone) {
    if (phone != phone_) {
        phone_ = std::move(phone);
        emit phoneChanged();
    }
}

void PhoneSettingsModel::setExpired(bool expired) {
    if (expired != expired_) {
        expired_ = expired;
        emit expiredChanged();
    }
}

void PhoneSettingsModel::setIsLoading(bool loading) {
    if (loading != isLoading_) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void PhoneSettingsModel::setErrorMessage(std::optional<std::string> message) {
    if (message != errorMessage_) {
        errorMessage_ = std::move(message);
        emit errorMessageChanged();
    }
}

QString PhoneSettingsModel::stateText() const {
    return phone_ ? QString::fromUtf8(contracts::jsonString(phone_->state).data()) : QString();
}
QString PhoneSettingsModel::codeText() const {
    return phone_ ? text(phone_->code) : QString();
}
QString PhoneSettingsModel::handleText() const {
    return phone_ ? text(phone_->handle) : QString();
}
QString PhoneSettingsModel::numberText() const {
    return phone_ ? text(phone_->number) : QString();
}
QString PhoneSettingsModel::tokenText() const {
    return phone_ ? text(phone_->token) : QString();
}
QString PhoneSettingsModel::errorMessageText() const {
    return text(errorMessage_);
}

} // namespace torvane::settings

#include "moc_PhoneSettingsModel.cpp" // NOLINT(bugprone-suspicious-include)
