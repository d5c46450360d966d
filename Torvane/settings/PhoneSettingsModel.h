#pragma once
// Linking the user's phone to the account, so that the user can text the assistant: the app's
// mirror of the runtime host's phone snapshot ("phone.snapshot" and the "phone.updated" event),
// and the four changes the phone section asks for (start, confirm, cancel, disconnect).
//
// The host owns the pairing's states; the model acts on one by itself. A snapshot in state
// "connecting" is confirmed once per attempt (told apart by its expiry time), but only for the
// phone the user confirmed with confirm(): a different phone that reaches that state is left
// for the user to confirm. A code's expiry reloads the snapshot a second after it; an expiry
// already past shows as `expired` and reloads a second later, again and again while the host
// still reports the lapsed code, so the section follows the host as soon as it moves on.
//
// Freshness: every call remembers `generation`, which reset() raises, and changes nothing when
// it no longer matches; reset() also drops the pending reload and an automatic confirmation not
// yet sent; after it an event is taken only once the host has answered the change of session
// (runtime::SessionFence), so the previous user's update on its way is dropped. The properties
// notify only on a real change. GUI thread only.

#include "Torvane/contracts/PhoneRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace torvane::settings {

class PhoneSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one phone model.")
    Q_PROPERTY(bool hasPhone READ hasPhone NOTIFY phoneChanged)
    // The host's state ("off", "pairing", "confirm", "connecting", "paired"); empty without a
    // snapshot.
    Q_PROPERTY(QString state READ stateText NOTIFY phoneChanged)
    Q_PROPERTY(QString code READ codeText NOTIFY phoneChanged)
    Q_PROPERTY(QString handle READ handleText NOTIFY phoneChanged)
    Q_PROPERTY(QString number READ numberText NOTIFY phoneChanged)
    Q_PROPERTY(QString token READ tokenText NOTIFY phoneChanged)
    Q_PROPERTY(bool available READ available NOTIFY phoneChanged)
    // The snapshot's expiry time has passed.
    Q_PROPERTY(bool expired READ expired NOTIFY expiredChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Empty when there is no error.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    struct Dependencies {
        // The reload after a code's expiry.
        std::shared_ptr<runtime::TimerSource> timers;
        // Now, against which expiry times are read.
        const identity::Clock* clock = &identity::Clock::system();
        // Where the section's buttons report the user's actions (the process's own when none
        // is given); the calls themselves are traced by the link.
        identity::NativeAnalytics* analytics = nullptr;
    };

    PhoneSettingsModel(runtime::RuntimeClient& runtime, Dependencies dependencies,
                       QObject* parent = nullptr);
    ~PhoneSettingsModel() override;

    // Takes "phone.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    // Forgets the user's phone state: answers in flight, the pending reload and an automatic
    // confirmation not yet sent are dropped.
    Q_INVOKABLE void reset();

    // Reads the snapshot again; a failure is silent and keeps what is shown.
    Q_INVOKABLE identity::AppTask<void> load();
    // The changes; a failure ends in errorMessage, followed by a load().
    Q_INVOKABLE identity::AppTask<void> startPairing();
    // Connects the phone of the snapshot shown (nothing without one or without its handle).
    Q_INVOKABLE identity::AppTask<void> confirm();
    Q_INVOKABLE identity::AppTask<void> cancel();
    Q_INVOKABLE identity::AppTask<void> disconnect();

    const std::optional<contracts::PhoneSnapshot>& phone() const { return phone_; }
    bool hasPhone() const { return phone_.has_value(); }
    bool available() const { return phone_ && phone_->number; }
    bool expired() const { return expired_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // Where the user's actions on the model are reported.
    identity::NativeAnalytics& analytics() const { return analytics_; }

signals:
    void phoneChanged();
    void expiredChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    enum class Change { startPairing, confirm, cancel, disconnect };
    identity::AppTask<void> change(Change which, std::optional<std::string> handle);
    identity::AppTask<void> confirmHandle(std::string handle);
    void show(contracts::PhoneSnapshot snapshot);
    void scheduleConfirmation(std::string handle);
    void cancelExpiry();
    void setPhone(std::optional<contracts::PhoneSnapshot> phone);
    void setExpired(bool expired);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<std::string> message);

    QString stateText() const;
    QString codeText() const;
    QString handleText() const;
    QString numberText() const;
    QString tokenText() const;
    QString errorMessageText() const;

    runtime::RuntimeClient& runtime_;
    Dependencies deps_;
    identity::NativeAnalytics& analytics_;
    std::uint64_t generation_ = 0;
    std::optional<runtime::SessionFence::Mark> resetMark_;
    std::optional<runtime::TimerSource::TimerId> expiry_;
    // The expiry of the last "connecting" snapshot the model confirmed by itself.
    std::optional<std::string> connected_;
    // The phone the user confirmed; the only one the model confirms by itself.
    std::optional<std::string> confirmedHandle_;
    std::optional<contracts::PhoneSnapshot> phone_;
    bool expired_ = false;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
};

} // namespace torvane::settings
