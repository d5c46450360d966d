#pragma once
// The public links of one chat, or of one message of it (optionally with the messages after it
// through a later one), made, renewed and stopped through the runtime host. Anyone with a link
// sees the shared messages with the steps the agent took; its key rides in the URL's fragment,
// so only a share whose URL has one is offered as the link.
//
// A model serves one use of the share controls and goes with them. It owns its calls: a popover
// that closes during a call takes the model away, and the call's answer is then dropped. The
// model never throws to its views: every failure ends as the error's text in `errorMessage`,
// which stays until an operation succeeds. Operations are not queued; the views keep them apart
// by disabling their controls while `isWorking`.
//
// It also holds what the share popover decides from it (title, explanation, which link section
// shows, the upload note, the stop button's title) and the popover's actions as user actions.
//
// Every property notifies only on a real change. GUI thread only.

#include "Torvane/contracts/SharingRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/runtime/RuntimeClient.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::sharing {

class ChatShareModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat model and the message tools make share models.")
    Q_PROPERTY(QString chatID READ chatIDText CONSTANT)
    Q_PROPERTY(QString messageID READ messageIDText CONSTANT)
    Q_PROPERTY(QString throughMessageID READ throughMessageIDText CONSTANT)
    Q_PROPERTY(bool sharesMessage READ sharesMessage CONSTANT)
    Q_PROPERTY(int shareCount READ shareCount NOTIFY sharesChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The link's URL; empty while there is none.
    Q_PROPERTY(QString linkURL READ linkURL NOTIFY sharesChanged)

    // The popover's texts and choices.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    // "link", "create", "progress" or "none" (the first load failed).
    Q_PROPERTY(QString linkSection READ linkSection NOTIFY shownChanged)
    Q_PROPERTY(bool offersUpdate READ offersUpdate CONSTANT)
    // Empty unless a create runs.
    Q_PROPERTY(QString uploadNote READ uploadNote NOTIFY shownChanged)
    // Empty without shares.
    Q_PROPERTY(QString stopTitle READ stopTitle NOTIFY sharesChanged)

public:
    static constexpr const char* refusedLinkText = "This link can\u2019t be opened in the browser.";

    ChatShareModel(runtime::RuntimeClient& runtime, std::string chatID,
                   std::optional<std::string> messageID,
                   std::optional<std::string> throughMessageID, std::optional<std::string> author,
                   identity::NativeAnalytics* analytics = nullptr, QObject* parent = nullptr);
    ~ChatShareModel() override;

    const std::string& chatID() const { return chatID_; }
    const std::optional<std::string>& messageID() const { return messageID_; }
    const std::optional<std::string>& throughMessageID() const { return throughMessageID_; }
    const std::optional<std::string>& author() const { return author_; }
    const std::vector<contracts::ChatShare>& shares() const { return shares_; }
    bool isLoaded() const { return isLoaded_; }
    bool isWorking() const { return isWorking_; }
    bool isUploading() const { return isUploading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // The last share whose URL has a fragment.
    std::optional<contracts::ChatShare> link() const;

    // Lists the links: the chat's own for a whole-chat model, those of exactly this message for
    // a message model.
    identity::AppTask<void> refresh();
    // Makes a link, or renews the existing one: the host's record replaces any of the same id
    // and goes last.
    identity::AppTask<void> create();
    // Revokes every link in order; the first failure stops, the ones revoked before it are gone.
    identity::AppTask<void> stopAll();

    // ---- the popover ----
    QString title() const;
    QString explanation() const;
    QString linkSection() const;
    bool offersUpdate() const { return !messageID_ || throughMessageID_; }
    QString uploadNote() const;
    QString stopTitle() const;
    // The popover came on screen: a first load, unless one succeeded already.
    Q_INVOKABLE void appeared();
    // "Create link" (the link is copied once it exists), "Update with new messages", and the
    // stop button, each as a user action of the "home" surface.
    Q_INVOKABLE void pressCreate();
    Q_INVOKABLE void pressUpdate();
    Q_INVOKABLE void pressStop();
    // The link field could not open the link (only web links open): the error row says so.
    Q_INVOKABLE void openRefused();

    QString chatIDText() const { return QString::fromStdString(chatID_); }
    QString messageIDText() const { return QString::fromStdString(messageID_.value_or("")); }
    QString throughMessageIDText() const {
        return QString::fromStdString(throughMessageID_.value_or(""));
    }
    bool sharesMessage() const { return messageID_.has_value(); }
    int shareCount() const { return static_cast<int>(shares_.size()); }
    QString errorMessageText() const { return QString::fromStdString(errorMessage_.value_or("")); }
    QString linkURL() const;

signals:
    void sharesChanged();
    void isLoadedChanged();
    void isWorkingChanged();
    void isUploadingChanged();
    void errorMessageChanged();
    void shownChanged();
    // "Create link" put the new link on the clipboard.
    void linkCopied();

private:
    enum class Press { create, update, stop };

    identity::NativeAnalytics& analytics() const;
    void press(Press which);
    void setShares(std::vector<contracts::ChatShare> shares);
    void setIsLoaded(bool loaded);
    void setIsWorking(bool working);
    void setIsUploading(bool uploading);
    void setErrorMessage(std::optional<std::string> message);
    // The end of every operation: the error's text on failure, none on success.
    void finish(std::optional<std::string> failure);
    void updateShown();

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics* analytics_;
    std::string chatID_;
    std::optional<std::string> messageID_;
    std::optional<std::string> throughMessageID_;
    std::optional<std::string> author_;
    std::vector<contracts::ChatShare> shares_;
    bool isLoaded_ = false;
    bool isWorking_ = false;
    bool isUploading_ = false;
    std::optional<std::string> errorMessage_;
    QString shownSection_;
    QString shownNote_;
};

// A share URL that parses and carries a fragment.
bool hasKeyFragment(const std::string& url);

} // namespace torvane::sharing
