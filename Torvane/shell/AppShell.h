#pragma once
// What the main window shows and does, read from the session: the one screen for the session's
// state (the update-required gate, the install offer, the intro, onboarding, sign-in, the invite
// gate, device unlock, the Home or the start-up failure), the texts of the shell's own screens
// and the actions of their buttons (sign-in, setup and the invite gate have models of their own).
// The views are thin; every decision worth a test lives here.
//
// GUI thread only.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/shell/Updater.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qqmlintegration.h>

namespace torvane::shell {

class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window's model comes from the application.")
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // The screen's name, as QML switches on it ("signIn", "failure", ...).
    Q_PROPERTY(QString screenName READ screenName NOTIFY screenChanged)
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY updateMessageChanged)
    Q_PROPERTY(bool updatesEnabled READ updatesEnabled CONSTANT)
    Q_PROPERTY(QString failureDetail READ failureDetail NOTIFY failureDetailChanged)
    Q_PROPERTY(bool offersInstall READ offersInstall NOTIFY offersInstallChanged)
    Q_PROPERTY(bool installBusy READ installBusy NOTIFY installChanged)
    Q_PROPERTY(QString installError READ installError NOTIFY installChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode WRITE setPairingCode NOTIFY pairingChanged)
    Q_PROPERTY(
        QString recoveryEntry READ recoveryEntry WRITE setRecoveryEntry NOTIFY pairingChanged)
    Q_PROPERTY(bool pairingBusy READ pairingBusy NOTIFY pairingChanged)
    // Whether each field holds a whole code ("Unlock" also waits while a request runs).
    Q_PROPERTY(bool pairingComplete READ pairingComplete NOTIFY pairingChanged)
    Q_PROPERTY(bool recoveryComplete READ recoveryComplete NOTIFY pairingChanged)
    Q_PROPERTY(QString pairingError READ pairingError NOTIFY pairingChanged)
    Q_PROPERTY(QString connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    // The shared chat waiting for the user's go-ahead (its share id; empty when none waits), and
    // why the last one could not be opened (empty when there is nothing to tell).
    Q_PROPERTY(QString sharedChatOffer READ sharedChatOffer NOTIFY sharedChatChanged)
    Q_PROPERTY(QString sharedChatFailure READ sharedChatFailure NOTIFY sharedChatChanged)
    Q_PROPERTY(QString sharedChatFailureTitle READ sharedChatFailureTitle CONSTANT)

public:
    enum class Screen {
        updateRequired,
        moveToApplications,
        intro,       // the starting intro, full size
        introHeader, // the header alone while a first run starts
        onboarding,
        signIn,
        inviteGate,
        devicePairing,
        home,
        failure,
    };
    Q_ENUM(Screen)

    struct Inputs {
        bool updateRequired = false;
        bool offersInstall = false;
        session::AppPhase phase = session::AppPhase::starting;
        bool hasCompletedOnboarding = false;
        bool anyoneAcceptedLegal = false;
    };
    // The first rule that matches wins: the gate, the install offer, then the phase.
    static Screen choose(const Inputs& inputs);

    // The fallback when the session holds no start-up error.
    static constexpr const char* fallbackFailure =
        "The native app could not reach its local runtime.";
    static constexpr std::size_t pairingCodeLength = 8;
    static constexpr std::size_t recoveryCodeLength = 32;

    AppShell(session::AppSession& session, identity::NativeAnalytics& analytics, Updater* updater,
             bool offersInstall, QObject* parent = nullptr);

    // What "Install" runs; the application sets the real move.
    std::function<QCoro::Task<void>()> moveToApplications;
    // Gives back what start-up and the sign-in left once the Home shows: the script engine's
    // garbage, the compiled views no screen uses and the heap pages that hold only freed blocks
    // (the app sets it).
    std::function<void()> releaseAfterHomeShown;

    Screen screen() const { return screen_; }
    QString screenName() const;
    QString updateMessage() const { return session_.updateRequiredText(); }
    bool updatesEnabled() const { return updater_ && updater_->enabled(); }
    QString failureDetail() const;
    bool offersInstall() const { return offersInstall_; }
    bool installBusy() const { return installBusy_; }
    QString installError() const { return installError_; }
    QString pairingCode() const { return session_.pairingCodeText(); }
    void setPairingCode(const QString& code);
    QString recoveryEntry() const { return session_.recoveryEntryText(); }
    void setRecoveryEntry(const QString& entry) { session_.setRecoveryEntryText(entry); }
    bool pairingBusy() const { return session_.pairingBusy(); }
    QString pairingError() const { return session_.pairingErrorText(); }
    QString connectionStatus() const { return session_.runtimeConnectionLabelText(); }
    QString sharedChatOffer() const { return session_.sharedChatOfferText(); }
    QString sharedChatFailure() const { return session_.sharedChatFailureText(); }
    static QString sharedChatFailureTitle() {
        return QString::fromUtf8(session::AppSession::sharedChatFailureTitle);
    }

    // Only ASCII digits, in order, at most eight.
    Q_INVOKABLE static QString filterPairingCode(const QString& text);
    // Exactly 32 letters or digits; other characters are not counted.
    Q_INVOKABLE static bool isCompleteRecoveryCode(const QString& text);
    bool pairingComplete() const;
    bool recoveryComplete() const { return isCompleteRecoveryCode(recoveryEntry()); }

    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void skipInstall();
    Q_INVOKABLE void install();
    Q_INVOKABLE void checkForUpdates();
    // The unlock step of the device unlock screen (by the mode shown) and its sign-out.
    Q_INVOKABLE void unlock(bool usingRecoveryCode);
    Q_INVOKABLE void signOut();
    // The Home came on screen.
    Q_INVOKABLE void homeShown();
    // The user's answers to the shared-chat offer and to its failure alert.
    Q_INVOKABLE void openSharedChat() { session_.confirmSharedChat(); }
    Q_INVOKABLE void declineSharedChat() { session_.declineSharedChat(); }
    Q_INVOKABLE void dismissSharedChatFailure() { session_.dismissSharedChatFailure(); }
    // The alert's "Share Feedback": closes it and opens feedback about what it said.
    Q_INVOKABLE void shareSharedChatFailure();
    static void resetInteractiveReport();

signals:
    void screenChanged();
    void updateMessageChanged();
    void failureDetailChanged();
    void offersInstallChanged();
    void installChanged();
    void pairingChanged();
    void connectionStatusChanged();
    void sharedChatChanged();

private:
    void recompute();

    session::AppSession& session_;
    identity::NativeAnalytics& analytics_;
    QPointer<Updater> updater_;
    Screen screen_ = Screen::intro;
    bool offersInstall_;
    bool installBusy_ = false;
    QString installError_;
};

} // namespace torvane::shell
