#pragma once
// The state behind one artifact window: the chat's revisions (its succeeded runs whose result is
// an artifact or a text), the revision shown, that revision's file or text, the chat's latest
// run and a message for the user when something went wrong. The window coordinator makes one
// for each artifact window and hands it every runtime event; the window's view loads it and
// picks revisions.
//
// Replies can arrive out of order: the view's load, a user's pick and a build's refresh may
// overlap. Each path request and each chat listing carries a number, and a reply is applied only
// when no later request of its kind has been made (a path) or applied (a listing), so a late
// path for a revision no longer selected never replaces the one the user chose. Both calls end
// after a time-out, whose text shows under the content.
//
// Every property notifies only on a real change. GUI thread only.

#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/sharing/ArtifactShareModel.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::runs {

class ArtifactModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window coordinator makes one for each artifact window.")
    Q_PROPERTY(QString chatID READ chatIDText CONSTANT)
    Q_PROPERTY(QString title READ titleText CONSTANT)
    Q_PROPERTY(QVariantList revisionNumbers READ revisionNumbers NOTIFY revisionsChanged)
    Q_PROPERTY(int revisionCount READ revisionCount NOTIFY revisionsChanged)
    Q_PROPERTY(bool hasSelectedRevision READ hasSelectedRevision NOTIFY selectedRevisionChanged)
    Q_PROPERTY(int selectedRevision READ selectedRevisionNumber NOTIFY selectedRevisionChanged)
    Q_PROPERTY(QUrl fileURL READ fileURLValue NOTIFY fileURLChanged)
    Q_PROPERTY(bool hasTextResult READ hasTextResult NOTIFY textResultChanged)
    Q_PROPERTY(QString textResult READ textResultText NOTIFY textResultChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isBuilding READ isBuilding NOTIFY isBuildingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The links of the chat's revisions, kept for the window's life.
    Q_PROPERTY(torvane::sharing::ArtifactShareModel* shares READ shares CONSTANT)

public:
    static constexpr const char* buildFailedText = "The last build failed.";

    ArtifactModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                  contracts::Execution execution, QObject* parent = nullptr);
    ~ArtifactModel() override;

    // Opens the artifact's chat; set by the window's owner.
    std::function<void()> onOpenChat;

    // ---- state ----
    const std::string& chatID() const { return chatID_; }
    const std::string& title() const { return title_; }
    const std::vector<contracts::ChatEntry>& revisions() const { return revisions_; }
    std::optional<std::int64_t> selectedRevision() const { return selectedRevision_; }
    const std::optional<QUrl>& fileURL() const { return fileURL_; }
    const std::optional<std::string>& textResult() const { return textResult_; }
    const std::optional<contracts::Execution>& execution() const { return execution_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    bool isBuilding() const;
    bool isLoading() const;
    sharing::ArtifactShareModel* shares() const { return shares_; }

    // ---- operations ----
    // Brings the content up to date; each time the view comes on screen.
    identity::AppTask<void> load();
    // Shows another revision at the user's request; a number not among the revisions changes
    // nothing.
    identity::AppTask<void> select(std::int64_t revision);
    // Takes "executions.updated" for this chat's run; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);

    // The analytics properties of a revision: the chat, the number when given, and the run of
    // the first revision with that number (without a number: the first revision without one).
    identity::Properties analyticsProperties(std::optional<std::int64_t> revision) const;

    // ---- for the view ----
    QString chatIDText() const { return QString::fromStdString(chatID_); }
    QString titleText() const { return QString::fromStdString(title_); }
    QVariantList revisionNumbers() const;
    int revisionCount() const { return static_cast<int>(revisions_.size()); }
    bool hasSelectedRevision() const { return selectedRevision_.has_value(); }
    int selectedRevisionNumber() const {
        return selectedRevision_ ? static_cast<int>(*selectedRevision_) : -1;
    }
    QUrl fileURLValue() const { return fileURL_.value_or(QUrl()); }
    bool hasTextResult() const { return textResult_.has_value(); }
    QString textResultText() const { return QString::fromStdString(textResult_.value_or("")); }
    QString errorMessageText() const { return QString::fromStdString(errorMessage_.value_or("")); }
    // The view came on screen.
    Q_INVOKABLE void appeared();
    // The user picked a revision in the picker.
    Q_INVOKABLE void pickRevision(int revision);
    // The user pressed "Open chat".
    Q_INVOKABLE void openChat();

signals:
    void revisionsChanged();
    void selectedRevisionChanged();
    void fileURLChanged();
    void textResultChanged();
    void errorMessageChanged();
    void executionChanged();
    void isBuildingChanged();
    void isLoadingChanged();

private:
    // Lists the revisions from the chat; false when a later listing was applied first, so this
    // one was dropped. Throws the call's failure.
    identity::AppTask<bool> refreshRevisions(bool selectLatest);
    identity::AppTask<void> loadArtifact();
    identity::AppTask<void> refreshAfterBuild();
    void show(const std::vector<contracts::ChatEntry>& entries, bool selectLatest);

    // Writers that notify only on a change, the derived flags included.
    void setRevisions(std::vector<contracts::ChatEntry> revisions);
    void setSelectedRevision(std::optional<std::int64_t> revision);
    void setFileURL(std::optional<QUrl> url);
    void setTextResult(std::optional<std::string> text);
    void setErrorMessage(std::optional<std::string> message);
    void setExecution(std::optional<contracts::Execution> execution);
    void notifyDerived(bool wasBuilding, bool wasLoading);

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    const std::string chatID_;
    const std::string title_;
    bool followLatest_ = true;
    std::vector<contracts::ChatEntry> revisions_;
    std::optional<std::int64_t> selectedRevision_;
    std::optional<QUrl> fileURL_;
    std::optional<std::string> textResult_;
    std::optional<contracts::Execution> execution_;
    std::optional<std::string> errorMessage_;
    sharing::ArtifactShareModel* shares_;
    // The numbers of the latest content load begun and of the latest chat listing begun and
    // applied.
    std::uint64_t contentRequests_ = 0;
    std::uint64_t listingRequests_ = 0;
    std::uint64_t appliedListing_ = 0;
};

// Whether a chat entry is a revision of the chat's artifact: a succeeded run whose result is an
// artifact or a text.
bool isArtifactRevision(const contracts::ChatEntry& entry);

} // namespace torvane::runs
