#pragma once
// The first-run setup flow of the main window: which of its nine steps shows (from signing in
// to the hand-off into the walkthrough), which comes first and next, the privacy detour, the
// progress over the four setup steps, the check before finishing that the permissions and the
// workspace are in place, and the report of every step to the setup funnel. Its view hosts the
// step views; each step's continue comes back here as continueFrom(step).
//
// The flow reacts to the session's phase: signing out returns to the sign-in step (and forgets
// the legal tick and a pending privacy return); the ready phase moves the sign-in step on.
//
// GUI thread only.

#include "Torvane/onboarding/SetupStepModel.h"

#include <QUrl>
#include <QWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string_view>

namespace torvane::onboarding {

class OnboardingFlow : public SetupStepModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(bool agreedToLegal READ agreedToLegal WRITE setAgreedToLegal NOTIFY changed)
    // "terms" or "privacy" while a legal document shows in its sheet, else empty.
    Q_PROPERTY(QString presentedDocument READ presentedDocumentName NOTIFY changed)
    Q_PROPERTY(QString presentedTitle READ presentedTitle NOTIFY changed)
    Q_PROPERTY(QUrl presentedURL READ presentedURL NOTIFY changed)
    Q_PROPERTY(bool isLeaving READ isLeaving NOTIFY changed)
    // The step a privacy detour returns to; empty when none.
    Q_PROPERTY(QString privacyReturn READ privacyReturnName NOTIFY changed)
    Q_PROPERTY(bool isDetour READ isDetour NOTIFY changed)
    // The step's place among the four setup steps (0 to 3), or -1 when it is not one of them.
    Q_PROPERTY(int progressPosition READ progressPosition NOTIFY changed)
    Q_PROPERTY(int progressCount READ progressCount CONSTANT)
    // The ready page's error: the recording model's; empty when none.
    Q_PROPERTY(QString readyError READ readyError NOTIFY changed)

public:
    enum class Step {
        intro,
        legal,
        firstDay,
        privacy,
        workspace,
        accessibility,
        screenRecording,
        chrome,
        finish
    };
    enum class LegalDocument { terms, privacy };

    static constexpr std::array<Step, 4> progressSteps = {Step::workspace, Step::accessibility,
                                                          Step::screenRecording, Step::chrome};
    static constexpr const char* chromeBundleIdentifier = "com.google.Chrome";

    // What the flow asks of the desktop; tests replace it.
    struct Services {
        // The application's key window (none: the hand-off goes on without the fade).
        std::function<QWindow*()> keyWindow;
        // Fades a window out over `seconds` and closes it.
        std::function<QCoro::Task<void>(QWindow*, double)> fade;
    };
    static Services& services();
    // The hand-off's fade: the window fades out over `seconds`, closes and gets back full
    // opacity.
    static QCoro::Task<void> fadeOutAndClose(QWindow* window, double seconds);

    // The case's name ("firstDay"), its funnel index (1 to 9) and the case a name gives.
    static std::string_view name(Step step);
    static int analyticsIndex(Step step) { return static_cast<int>(step) + 1; }
    static std::optional<Step> stepNamed(std::string_view name);
    static std::optional<LegalDocument> legalDocument(std::string_view raw);
    static std::string_view rawValue(LegalDocument document);
    static QString title(LegalDocument document);
    // Where a document is read: the build's setting ("TorvaneTermsURL", "TorvanePrivacyURL"),
    // else, for a build that names none, TORVANE_TERMS_URL or TORVANE_PRIVACY_URL; only a web
    // address counts, and a plain (http) one only on this machine. Empty when there is none.
    static QUrl documentURL(LegalDocument document);

    explicit OnboardingFlow(QObject* parent = nullptr);

    Step step() const { return step_; }
    QString stepName() const { return QString::fromUtf8(name(step_).data()); }
    bool agreedToLegal() const { return agreedToLegal_; }
    void setAgreedToLegal(bool agreed);
    const std::optional<LegalDocument>& presentedDocument() const { return presentedDocument_; }
    QString presentedDocumentName() const;
    QString presentedTitle() const;
    QUrl presentedURL() const;
    bool isLeaving() const { return isLeaving_; }
    const std::optional<Step>& privacyReturn() const { return privacyReturn_; }
    QString privacyReturnName() const;
    bool isDetour() const { return privacyReturn_.has_value(); }
    int progressPosition() const;
    int progressCount() const { return static_cast<int>(progressSteps.size()); }
    QString readyError() const;

    // The view came on screen: its first report and the current phase's move.
    Q_INVOKABLE void shown();
    // The named step's continue (each step's own, and the sign-in step's).
    Q_INVOKABLE void continueFrom(const QVariant& step);
    // The setup steps' privacy link.
    Q_INVOKABLE void showPrivacy();
    // The first-day page's "Get started".
    Q_INVOKABLE void getStarted();
    // The legal step's "Continue".
    Q_INVOKABLE void acceptLegal();
    Q_INVOKABLE void presentDocument(const QString& document);
    Q_INVOKABLE void dismissDocument();
    // "Open in browser" of the sheet: the document in the default browser; the sheet stays.
    Q_INVOKABLE void openDocumentInBrowser();
    // The ready page came on screen: the check before finishing.
    Q_INVOKABLE void finishShown();
    // The ready page's "Start walkthrough".
    Q_INVOKABLE void startWalkthrough();

    // The first setup step that still needs the user (never the Chrome step nor finish).
    Step firstSetupStep();

protected:
    void attach() override;

private:
    void setStep(Step step);
    void handlePhase();
    void trackStep(const std::string& reason);
    bool workspaceMissing() const;
    bool chromeInstalled() const;
    identity::AppTask<void> afterScreenRecording();
    identity::AppTask<void> checkFinish();
    identity::AppTask<void> handOff();

    Step step_ = Step::intro;
    bool agreedToLegal_ = false;
    std::optional<LegalDocument> presentedDocument_;
    bool isLeaving_ = false;
    std::optional<Step> privacyReturn_;
    bool shown_ = false;
    // Raised by every change of step: a finish check started for an earlier showing of the
    // ready page moves nothing.
    std::uint64_t stepGeneration_ = 0;
};

} // namespace torvane::onboarding
