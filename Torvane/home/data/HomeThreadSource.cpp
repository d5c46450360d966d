#include "Torvane/home/data/HomeThreadSource.h"

#include "Torvane/home/data/HomeLogWords.h"
#include "Torvane/home/data/HomeModel.h"

#include <algorithm>
#include <chrono>

namespace torvane::home {

HomeThreadSource::HomeThreadSource(HomeModel& home, identity::NativeAnalytics& analytics,
                                   std::shared_ptr<runtime::TimerSource> timers,
                                   const identity::Clock& clock, QObject* parent)
    : chat::ChatThreadHome(parent)
    , home_(home)
    , analytics_(analytics)
    , timers_(std::move(timers))
    , clock_(clock) {
    // What the item's own rows are made of: its entries and phone times (the items), the runs'
    // records, the live state of running runs, and the runs the user asked for.
    auto& chat = home.chat();
    connect(&home, &HomeModel::itemsChanged, this, &ChatThreadHome::sourcesChanged);
    connect(&home, &HomeModel::runRequestsChanged, this, &ChatThreadHome::sourcesChanged);
    connect(&home.executions(), &runs::ExecutionsModel::snapshotChanged, this,
            &ChatThreadHome::sourcesChanged);
    for (auto signal : {&chat::ChatModel::progressChanged, &chat::ChatModel::activityChanged,
                        &chat::ChatModel::stoppingChanged}) {
        connect(&chat, signal, this, &ChatThreadHome::sourcesChanged);
    }
    connect(&home, &HomeModel::draftsChanged, this, &ChatThreadHome::draftsChanged);
    connect(&home, &HomeModel::editingChanged, this, &ChatThreadHome::editingChanged);
    connect(&home, &HomeModel::chatEntryIDChanged, this, &ChatThreadHome::entryChanged);
    connect(&home, &HomeModel::activityExpansionRequestChanged, this,
            &ChatThreadHome::entryChanged);
}

chat::ChatRowRun HomeThreadSource::run(const HomeExecutionActivity& activity) {
    return {.id = activity.id,
            .text = activity.text(),
            .progress = activity.progress,
            .resultText = activity.resultText,
            .createdAt = activity.createdAt,
            .isActive = activity.isActive(),
            .resumedAfter = activity.resumedAfter(),
            .record = activity.execution};
}

void HomeThreadSource::addSources(HomeModel& home, const HomeItem& item,
                                  chat::ChatThreadSources& sources) {
    for (const auto& line : home.echoes(item)) {
        if (std::holds_alternative<HomeEcho::SentToPhone>(line.echo.value)) {
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(line.date.time_since_epoch())
                    .count();
            sources.sentToPhone.push_back(double(us) / 1e6);
        }
    }
    for (const auto& entry : item.entries) {
        auto& revision = sources.revisions.emplace_back();
        revision.entry = entry;
        if (const auto activity = home.executionActivity(entry, item)) {
            revision.activity = run(*activity);
        }
    }
    if (const auto requested = home.requestedExecution(item)) {
        sources.requested = run(*requested);
    }
}

HomeItem HomeThreadSource::itemFor(const std::string& itemID) const {
    const auto& all = home_.items();
    const auto found = std::ranges::find(all, itemID, &HomeItem::id);
    if (found != all.end()) {
        return *found;
    }
    HomeItem bare;
    bare.id = itemID;
    return bare;
}

void HomeThreadSource::addSources(chat::ChatThreadSources& sources) const {
    const auto& all = home_.items();
    const auto found = std::ranges::find(all, sources.itemID, &HomeItem::id);
    if (found != all.end()) {
        addSources(home_, *found, sources);
    }
}

std::string HomeThreadSource::draft(const std::string& itemID) const {
    const auto found = home_.drafts().find(itemID);
    return found == home_.drafts().end() ? std::string() : found->second;
}

void HomeThreadSource::setDraft(const std::string& itemID, std::string text) {
    home_.setReplyDraft(itemID, std::move(text));
}

std::vector<chat::ComposerAttachment>
HomeThreadSource::attachments(const std::string& itemID) const {
    const auto found = home_.replyAttachments().find(itemID);
    return found == home_.replyAttachments().end() ? std::vector<chat::ComposerAttachment>{}
                                                   : found->second;
}

void HomeThreadSource::setAttachments(const std::string& itemID,
                                      std::vector<chat::ComposerAttachment> attachments) {
    home_.setReplyAttachments(itemID, std::move(attachments));
}

std::optional<chat::ChatThreadHome::Edit> HomeThreadSource::edit(const std::string& itemID) const {
    const auto found = home_.editing().find(itemID);
    if (found == home_.editing().end()) {
        return std::nullopt;
    }
    return Edit{found->second.messageID, found->second.text};
}

void HomeThreadSource::setEdit(const std::string& itemID, Edit edit) {
    if (this->edit(itemID) != edit) {
        home_.startEditing(edit.messageID, edit.text, itemFor(itemID));
    }
}

void HomeThreadSource::cancelEditing(const std::string& itemID) {
    home_.cancelEditing(itemFor(itemID));
}

void HomeThreadSource::reply(const std::string& itemID) {
    analytics_.task([home = &home_, item = itemFor(itemID)] {
        return home->reply(item, chat::PresentedIn::home);
    });
}

void HomeThreadSource::sendEdit(const std::string& itemID) {
    analytics_.task([home = &home_, item = itemFor(itemID)] { return home->sendEdit(item); });
}

std::optional<std::string> HomeThreadSource::entryID() const {
    return home_.chatEntryID();
}

std::optional<QUuid> HomeThreadSource::expansionRequest() const {
    return home_.activityExpansionRequest();
}

std::optional<std::string> HomeThreadSource::firstName() const {
    return home_.firstName();
}

std::string HomeThreadSource::symbol(const std::string& itemID) const {
    return home_.historySymbol(itemFor(itemID));
}

std::string HomeThreadSource::words(chat::ChatRowEcho echo) const {
    switch (echo) {
    case chat::ChatRowEcho::sentToPhone:
        return HomeEcho{HomeEcho::SentToPhone{}}.words(std::nullopt);
    }
    return {};
}

} // namespace torvane::home

#include "moc_HomeThreadSource.cpp" // NOLINT(bugprone-suspicious-include)
