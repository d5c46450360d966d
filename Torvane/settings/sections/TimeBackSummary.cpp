#include "Torvane/settings/sections/TimeBackSummary.h"

namespace torvane::settings {

TimeBackSummary::TimeBackSummary(QObject* parent)
    : QObject(parent) {}

void TimeBackSummary::setChats(chat::ChatModel* chats) {
    if (chats_ == chats) {
        return;
    }
    if (chats_) {
        disconnect(chats_, nullptr, this, nullptr);
    }
    chats_ = chats;
    if (chats_) {
        connect(chats_, &chat::ChatModel::summariesChanged, this, &TimeBackSummary::recount);
        // A model that goes away takes its chats with it.
        connect(chats_, &QObject::destroyed, this, &TimeBackSummary::recount);
    }
    emit chatsChanged();
    recount();
}

void TimeBackSummary::recount() {
    TimeBackContent::Summary counted;
    TimeBackContent::Total minutes;
    if (chats_) {
        for (const auto& summary : chats_->summaryList()) {
            const auto chat = TimeBackContent::summary(summary->entries);
            minutes.add(chat.minutes);
            counted.runs += chat.runs;
        }
    }
    counted.minutes = minutes.value();
    if (counted != summary_) {
        summary_ = counted;
        emit summaryChanged();
    }
}

} // namespace torvane::settings

#include "moc_TimeBackSummary.cpp" // NOLINT(bugprone-suspicious-include)
