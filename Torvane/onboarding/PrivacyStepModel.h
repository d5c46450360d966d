#pragma once
// The setup page "Your data stays yours": what the agent never sees and, for an account whose
// workspace lives in the cloud and that has no recovery code yet, the offer to save one into a
// text file before going on. On a detour from another step's privacy link nothing is offered and
// the button reads "Back". The file the user chose is opened first (readable by the user alone,
// in a folder that exists), so that a place that cannot be written makes no code that would
// replace the one the user holds; then the code is made by the runtime host through the session,
// written into that file (the session's save, replacing the path in one step), counted saved
// and let go of; it is never shown, logged or reported.
//
// The view answers the model's save request with the file the user chose (or none) and shows
// its failure alert.
//
// GUI thread only.

#include "Torvane/onboarding/SetupStepModel.h"

#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace torvane::onboarding {

class PrivacyStepModel : public SetupStepModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isDetour READ isDetour WRITE setIsDetour NOTIFY changed)
    Q_PROPERTY(bool offersRecoveryCode READ offersRecoveryCode NOTIFY changed)
    Q_PROPERTY(bool asksForRecoveryCode READ asksForRecoveryCode NOTIFY changed)
    // Whether the account had a code when the step opened: null until the status check ended.
    Q_PROPERTY(QVariant hadRecoveryCode READ hadRecoveryCodeValue NOTIFY changed)
    Q_PROPERTY(QString savedFile READ savedFile NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QStringList detailDefinitions READ detailDefinitions CONSTANT)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    // "error", "saved", or "" for none.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    static constexpr const char* title = "Your data stays yours";
    static constexpr const char* caption = "Some things, Torvane can\u2019t see at all.";
    static constexpr const char* saveMessage =
        "Keep your recovery code somewhere safe, like your password manager. Torvane can\u2019t "
        "recover it for you.";

    explicit PrivacyStepModel(QObject* parent = nullptr);
    ~PrivacyStepModel() override;

    bool isDetour() const { return isDetour_; }
    void setIsDetour(bool detour);
    bool offersRecoveryCode() const;
    bool asksForRecoveryCode() const { return offersRecoveryCode() && savedFile_.isEmpty(); }
    const std::optional<bool>& hadRecoveryCode() const { return hadRecoveryCode_; }
    QVariant hadRecoveryCodeValue() const;
    QString savedFile() const { return savedFile_; }
    QString detail() const;
    QStringList detailDefinitions() const;
    QString buttonTitle() const;
    bool buttonEnabled() const;
    QString statusKind() const;
    QString statusText() const;

    // The step came on screen: asks whether the account has a code.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void press();
    Q_INVOKABLE void skip();
    // "Show in the file manager" of the saved file.
    Q_INVOKABLE void showSavedFile();
    // The view's answer to saveRequested: the chosen file, or an empty URL when cancelled, and
    // the folder the panel showed when it was chosen.
    Q_INVOKABLE void answerSave(const QUrl& file, const QUrl& folder = {});

    // The file a save panel's answer names (empty for none): a local file URL or a bare path,
    // where a full path typed as the name after the panel's `folder` names that file.
    static QString chosenFile(const QUrl& file, const QUrl& folder);
    // The folder the save panel opens in: the Downloads folder where it exists, else home.
    static QString saveFolder();

signals:
    // Asks the view for a file to save into: the suggested folder (a file URL) and file name.
    void saveRequested(const QUrl& folder, const QString& fileName, const QString& message);
    // Writing the chosen file failed, for the view's alert.
    void saveFailed(const QString& text);

protected:
    void attach() override;

private:
    struct SaveAnswer;
    identity::AppTask<void> download();

    bool isDetour_ = false;
    std::optional<bool> hadRecoveryCode_;
    QString savedFile_;
    std::shared_ptr<SaveAnswer> pendingSave_;
};

} // namespace torvane::onboarding
