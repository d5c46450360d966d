#include "Torvane/kit/FeedbackLinkState.h"

#include "Torvane/identity/NativeAnalytics.h"

namespace torvane::sharing {

namespace {

std::set<std::string>& reportedKeys() {
    static std::set<std::string> keys;
    return keys;
}

std::optional<std::string> given(const QString& s) {
    return s.isEmpty() ? std::nullopt : std::optional(s.toStdString());
}

} // namespace

FeedbackLinkState::FeedbackLinkState(QObject* parent)
    : QObject(parent) {
    setStore(nullptr);
}

const std::set<std::string>& FeedbackLinkState::reported() {
    return reportedKeys();
}

void FeedbackLinkState::setStore(FeedbackRequests* store) {
    store_ = store;
    disconnect(availability_);
    availability_ = connect(&this->store(), &FeedbackRequests::availableChanged, this, [this] {
        emit availableChanged();
        reportShown();
    });
    emit availableChanged();
}

template <class T>
void FeedbackLinkState::setInput(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    emit inputChanged();
    reportShown();
}

void FeedbackLinkState::setShown(const QString& shown) {
    setInput(shown_, shown);
}
void FeedbackLinkState::setChatID(const QString& chatID) {
    setInput(chatID_, chatID);
}
void FeedbackLinkState::setFileID(const QString& fileID) {
    setInput(fileID_, fileID);
}
void FeedbackLinkState::setLine(int line) {
    setInput(line_, line);
}
void FeedbackLinkState::setTrigger(const QString& trigger) {
    setInput(trigger_, trigger);
}
void FeedbackLinkState::setOnScreen(bool onScreen) {
    setInput(onScreen_, onScreen);
}

void FeedbackLinkState::componentComplete() {
    complete_ = true;
    reportShown();
}

FeedbackRequest FeedbackLinkState::request() const {
    const auto trigger =
        triggerFrom(trigger_.toStdString()).value_or(FeedbackRequest::Trigger::error);
    return FeedbackRequest(trigger, given(shown_), std::nullopt, std::nullopt, std::nullopt,
                           fileID_.toStdString(), line_);
}

void FeedbackLinkState::open() {
    auto request = this->request();
    auto& store = this->store();
    identity::Properties properties{{"trigger", triggerValue(request.trigger)}};
    store.analytics().action("FeedbackLink.open", "feedback", properties, [&] {
        if (!request.chatID) {
            request.chatID = given(chatID_);
        }
        store.open(std::move(request));
    });
}

void FeedbackLinkState::reportShown() {
    if (!complete_ || !onScreen_ || !available() || shown_.isEmpty() ||
        triggerFrom(trigger_.toStdString()) != FeedbackRequest::Trigger::error) {
        return;
    }
    const auto source = FeedbackRequest::sourceOf(fileID_.toStdString(), line_);
    const auto chat = chatID_.toStdString();
    std::string key = source;
    key += '\0';
    key += chat;
    key += '\0';
    key += shown_.toStdString();
    if (!reportedKeys().insert(std::move(key)).second) {
        return;
    }
    identity::Properties properties{{"source", source}};
    if (!chat.empty()) {
        properties["chatId"] = chat;
    }
    store().analytics().capture("error_shown", properties);
}

} // namespace torvane::sharing

#include "moc_FeedbackLinkState.cpp" // NOLINT(bugprone-suspicious-include)
