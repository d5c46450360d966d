#include "Torvane/messages/MessageListScroll.h"

#include "Torvane/messages/MessageListLayout.h"

#include <QVariantMap>

namespace torvane::messages {

MessageListScroll::MessageListScroll(QObject* parent)
    : QObject(parent) {}

MessageListScroll::MessageListScroll(bool followsBottom, QObject* parent)
    : QObject(parent)
    , followsBottom_(followsBottom) {}

MessageListScroll::~MessageListScroll() = default;

QVariant MessageListScroll::footerSpanValue() const {
    if (!footerSpan_) {
        // QML reads an empty variant as undefined; the property reads null when there is none.
        return QVariant::fromValue(nullptr);
    }
    return QVariantMap{{QStringLiteral("lower"), footerSpan_->first},
                       {QStringLiteral("upper"), footerSpan_->second}};
}

void MessageListScroll::setFollowsBottom(bool follows) {
    if (follows == followsBottom_ || coordinator_) {
        return;
    }
    followsBottom_ = follows;
    emit followsBottomChanged();
}

void MessageListScroll::scrollTo(const QString& id, double anchorY) {
    navigate(MessageTarget{id, anchorY});
}

void MessageListScroll::scrollToBottom() {
    navigate(BottomTarget{});
}

void MessageListScroll::navigate(Target target) {
    opening_ = false;
    request_ = std::move(target);
    if (coordinator_) {
        coordinator_->scheduleLayout();
    }
}

std::optional<MessageListScroll::Target> MessageListScroll::request() const {
    if (opening_) {
        return followsBottom_ ? Target{BottomTarget{}} : Target{TopTarget{}};
    }
    return request_;
}

void MessageListScroll::clearRequest() {
    opening_ = false;
    request_.reset();
}

void MessageListScroll::attach(MessageListLayout* coordinator) {
    coordinator_ = coordinator;
}

void MessageListScroll::detach(MessageListLayout* coordinator) {
    if (coordinator_ == coordinator) {
        coordinator_ = nullptr;
    }
}

void MessageListScroll::update(bool isAtBottom, std::optional<Span> footerSpan) {
    if (isAtBottom != isAtBottom_) {
        isAtBottom_ = isAtBottom;
        emit isAtBottomChanged();
    }
    if (footerSpan != footerSpan_) {
        footerSpan_ = footerSpan;
        emit footerSpanChanged();
    }
}

} // namespace torvane::messages

#include "moc_MessageListScroll.cpp"
