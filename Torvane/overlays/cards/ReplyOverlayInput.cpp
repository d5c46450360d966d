#include "Torvane/overlays/cards/ReplyOverlayInput.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/OverlaysError.h"

namespace torvane::overlays {

using contracts::Execution;

const Execution* newestRun(const std::vector<Execution>& runs, const std::string& chatID) {
    const Execution* newest = nullptr;
    home::Instant newestAt{};
    for (const auto& run : runs) {
        if (run.chatId != chatID) {
            continue;
        }
        // Instants, not texts: "10:00:00.5Z" is later than "10:00:00Z", and an offset is read.
        const auto at = home::homeDate(run.createdAt);
        if (!newest || at > newestAt) {
            newest = &run;
            newestAt = at;
        }
    }
    return newest;
}

std::optional<Execution> ratedRun(const std::optional<contracts::ExecutionsSnapshot>& snapshot,
                                  const std::optional<std::string>& chatID,
                                  const contracts::ChatSummary* summary) {
    if (!snapshot || !chatID) {
        return std::nullopt;
    }
    const Execution* run = newestRun(snapshot->executions, *chatID);
    if (!run || run->status != contracts::ExecutionStatus::succeeded) {
        return std::nullopt;
    }
    // Somebody wrote after the result: it is no longer the last word.
    if (summary && summary->lastMessage) {
        const auto finished = home::homeDate(run->completedAt.value_or(run->createdAt));
        if (home::homeDate(summary->lastMessage->createdAt) > finished) {
            return std::nullopt;
        }
    }
    return *run;
}

ReplyOverlayInputState::ReplyOverlayInputState(QObject* parent)
    : OverlayActionSource(parent) {}

void ReplyOverlayInputState::setHome(home::HomeModel* home) {
    if (home_ == home) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    home_ = home;
    if (home) {
        connections_.push_back(connect(home, &home::HomeModel::draftsChanged, this, [this] {
            if (text() != shownText_) {
                shownText_ = text();
                emit textChanged();
            }
        }));
        connections_.push_back(
            connect(home, &home::HomeModel::itemsChanged, this, &ReplyOverlayInputState::lookUp));
        connections_.push_back(connect(&home->executions(), &runs::ExecutionsModel::indexChanged,
                                       this, &ReplyOverlayInputState::watchRating));
        connections_.push_back(connect(&home->chat(), &chat::ChatModel::summariesChanged, this,
                                       &ReplyOverlayInputState::watchRating));
    }
    lookUp();
}

void ReplyOverlayInputState::setItemId(const QString& id) {
    if (itemID_ != id || itemGiven_) {
        itemID_ = id;
        itemGiven_ = false;
        lookUp();
    }
}

void ReplyOverlayInputState::setItem(std::optional<home::HomeItem> item) {
    itemGiven_ = item.has_value();
    itemID_ = item ? QString::fromStdString(item->id) : QString();
    item_ = std::move(item);
    shownText_ = text();
    emit itemChanged();
    emit textChanged();
    watchRating();
}

void ReplyOverlayInputState::lookUp() {
    if (itemGiven_) {
        watchRating();
        return;
    }
    std::optional<home::HomeItem> found;
    if (home_ && !itemID_.isEmpty()) {
        found = home_->item(itemID_.toStdString());
    }
    const bool changed = found.has_value() != item_.has_value() ||
                         (found && (found->id != item_->id || found->revision != item_->revision ||
                                    found->chatID != item_->chatID));
    item_ = std::move(found);
    if (changed) {
        emit itemChanged();
    }
    if (text() != shownText_) {
        shownText_ = text();
        emit textChanged();
    }
    watchRating();
}

QString ReplyOverlayInputState::presentedInText() const {
    const auto n = chat::name(presentedIn_);
    return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

void ReplyOverlayInputState::setPresentedInText(const QString& place) {
    if (const auto p = chat::presentedInNamed(place.toStdString()); p && *p != presentedIn_) {
        presentedIn_ = *p;
        emit itemChanged();
    }
}

QString ReplyOverlayInputState::text() const {
    if (!home_ || !item_) {
        return {};
    }
    const auto& drafts = home_->drafts();
    const auto it = drafts.find(item_->id);
    return it == drafts.end() ? QString() : QString::fromStdString(it->second);
}

void ReplyOverlayInputState::setText(const QString& text) {
    if (home_ && item_) {
        home_->setReplyDraft(item_->id, text.toStdString());
    }
}

identity::AppTask<void> ReplyOverlayInputState::submit(std::string) {
    if (!home_ || !item_) {
        co_return;
    }
    // The Home model sends the item's draft (the field's text) and clears it; its failure shows
    // in the thread, not in this row.
    QPointer<home::HomeModel> home = home_;
    auto item = *item_;
    const auto from = presentedIn_;
    home->analytics().task([home, item, from]() -> identity::AppTask<void> {
        if (home) {
            auto replied = home->reply(item, from);
            co_await replied;
        }
    });
    emit submitted();
}

std::optional<Execution> ReplyOverlayInputState::currentRun() const {
    if (!home_ || !item_) {
        return std::nullopt;
    }
    const auto& chatID = item_->chatID;
    const auto* summary = chatID ? home_->chat().summary(*chatID) : nullptr;
    return ratedRun(home_->executions().snapshot(), chatID, summary);
}

std::optional<OverlayRating> ReplyOverlayInputState::rating() const {
    auto run = currentRun();
    if (!run) {
        return std::nullopt;
    }
    QPointer<home::HomeModel> home = home_;
    auto chatID = run->chatId;
    auto executionID = run->id;
    return OverlayRating{run->useful, [home, chatID, executionID](std::optional<bool> useful) {
                             if (!home) {
                                 throw OverlaysError("The rating was not saved.");
                             }
                             return home->executions().rate(chatID, executionID, useful);
                         }};
}

void ReplyOverlayInputState::watchRating() {
    std::optional<std::pair<std::string, std::optional<bool>>> now;
    if (const auto run = currentRun()) {
        now.emplace(run->id, run->useful);
    }
    if (now != shownRating_) {
        shownRating_ = std::move(now);
        emit ratingChanged();
    }
}

identity::NativeAnalytics* ReplyOverlayInputState::analytics() const {
    return home_ ? &home_->analytics() : nullptr;
}

} // namespace torvane::overlays

#include "moc_ReplyOverlayInput.cpp" // NOLINT(bugprone-suspicious-include)
