#pragma once
// The reply row of an overlay card about a chat or a result: the action bar with the reply kept
// as the Home item's draft, sent through the Home model (fire and forget: the card closes as
// soon as the reply is handed off), the thread and result buttons, and the rating of the chat's
// newest run while its result is still the last word in the chat.
//
// GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/ExpandableOverlayActions.h"

#include <QPointer>
#include <optional>
#include <string>
#include <vector>

namespace torvane::overlays {

// The chat's newest run: of the runs of `chatID`, the one created last, by the instants of
// `createdAt` (an unreadable time stamp is the oldest); of equal instants the earlier in the
// list. None for a chat without runs.
const contracts::Execution* newestRun(const std::vector<contracts::Execution>& runs,
                                      const std::string& chatID);
// The run a reply card rates: the chat's newest run, once it succeeded and while no message of
// the chat came after it finished. None without a chat, a snapshot or such a run.
std::optional<contracts::Execution>
ratedRun(const std::optional<contracts::ExecutionsSnapshot>& snapshot,
         const std::optional<std::string>& chatID, const contracts::ChatSummary* summary);

class ReplyOverlayInputState : public OverlayActionSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* home READ home WRITE setHome NOTIFY itemChanged)
    // The Home item's id; the card looks the item up in the Home model.
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemChanged)
    Q_PROPERTY(QString presentedIn READ presentedInText WRITE setPresentedInText NOTIFY itemChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)

public:
    static constexpr const char* placeholder = "Reply or give feedback\u2026";
    static constexpr const char* actionLabel = "Send reply";

    explicit ReplyOverlayInputState(QObject* parent = nullptr);

    home::HomeModel* home() const { return home_; }
    void setHome(home::HomeModel* home);
    QString itemId() const { return itemID_; }
    void setItemId(const QString& id);
    // The item itself, for hosts that hold one; it wins over a lookup by id.
    void setItem(std::optional<home::HomeItem> item);
    const std::optional<home::HomeItem>& item() const { return item_; }
    bool hasItem() const { return item_.has_value(); }
    QString presentedInText() const;
    void setPresentedInText(const QString& place);

    QString text() const override;
    void setText(const QString& text) override;
    identity::AppTask<void> submit(std::string text) override;
    std::optional<OverlayRating> rating() const override;
    identity::NativeAnalytics* analytics() const override;

signals:
    void itemChanged();
    // The reply was handed off.
    void submitted();

private:
    void lookUp();
    void watchRating();
    std::optional<contracts::Execution> currentRun() const;

    QPointer<home::HomeModel> home_;
    QString itemID_;
    bool itemGiven_ = false;
    std::optional<home::HomeItem> item_;
    chat::PresentedIn presentedIn_ = chat::PresentedIn::cursor;
    QString shownText_;
    // What the rating buttons showed last: the run and its rating.
    std::optional<std::pair<std::string, std::optional<bool>>> shownRating_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::overlays
