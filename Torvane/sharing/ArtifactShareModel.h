#pragma once
// The public links of a chat's artifact revisions, listed, made and stopped through the runtime
// host; anyone with a link can view that revision. An artifact window keeps one for its whole
// life, so links listed once stay known between openings of its share popover, and every opening
// lists them again.
//
// Like the chat's share model it owns its calls (an answer to a model that went is dropped),
// never throws to its views and keeps the last failure's text in `errorMessage` until an
// operation succeeds. It also holds the share popover's actions as user actions of the
// "artifact" surface, with the artifact window's analytics properties.
//
// Every property notifies only on a real change. GUI thread only.

#include "Torvane/contracts/SharingRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/AnalyticsClient.h"
#include "Torvane/runtime/RuntimeClient.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::sharing {

class ArtifactShareModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each artifact model makes its own share model.")
    Q_PROPERTY(QString chatID READ chatIDText CONSTANT)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // Counts the changes of the links, for views that read shareFor().
    Q_PROPERTY(int changes READ changes NOTIFY sharesChanged)

public:
    using Properties = std::function<identity::Properties(std::optional<std::int64_t>)>;

    ArtifactShareModel(runtime::RuntimeClient& runtime, std::string chatID,
                       identity::NativeAnalytics* analytics = nullptr, QObject* parent = nullptr);
    ~ArtifactShareModel() override;

    // The artifact window's analytics properties of a revision (its chat, the revision and its
    // run), attached to the popover's actions; set by the artifact model.
    Properties ids;

    const std::string& chatID() const { return chatID_; }
    const std::vector<contracts::ArtifactShare>& shares() const { return shares_; }
    bool isLoaded() const { return isLoaded_; }
    bool isWorking() const { return isWorking_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // The first link of `revision` in list order.
    std::optional<contracts::ArtifactShare> share(std::int64_t revision) const;

    // Lists every link of the chat's revisions, in the host's order.
    identity::AppTask<void> refresh();
    // Makes the link of one revision; the host's record replaces any of the same id and goes
    // last.
    identity::AppTask<void> create(std::int64_t revision);
    // Revokes one link; the links of other revisions stay.
    identity::AppTask<void> stop(contracts::ArtifactShare share);

    // ---- the popover ----
    // {url, shareId} of the revision's link; empty without one.
    Q_INVOKABLE QVariantMap shareFor(int revision) const;
    // "link", "create", "progress" or "none" (the first load failed).
    Q_INVOKABLE QString linkSection(int revision) const;
    // The popover came on screen: every opening lists the links again.
    Q_INVOKABLE void appeared();
    // "Create link" (the link is copied once it exists) and "Stop sharing".
    Q_INVOKABLE void pressCreate(int revision);
    Q_INVOKABLE void pressStop(int revision);
    // The link field could not open the link (only web links open): the error row says so.
    Q_INVOKABLE void openRefused();

    QString chatIDText() const { return QString::fromStdString(chatID_); }
    QString errorMessageText() const { return QString::fromStdString(errorMessage_.value_or("")); }
    int changes() const { return changes_; }

signals:
    void sharesChanged();
    void isLoadedChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    // "Create link" put the new link on the clipboard.
    void linkCopied();

private:
    identity::NativeAnalytics& analytics() const;
    identity::Properties idsOf(std::int64_t revision) const;
    void setShares(std::vector<contracts::ArtifactShare> shares);
    void setIsLoaded(bool loaded);
    void setIsWorking(bool working);
    void setErrorMessage(std::optional<std::string> message);
    void finish(std::optional<std::string> failure);

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics* analytics_;
    std::string chatID_;
    std::vector<contracts::ArtifactShare> shares_;
    bool isLoaded_ = false;
    bool isWorking_ = false;
    std::optional<std::string> errorMessage_;
    int changes_ = 0;
};

} // namespace torvane::sharing
