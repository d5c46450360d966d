#include "Torvane/messages/MessageCellState.h"

namespace torvane::messages {

MessageCellState::MessageCellState(std::function<void()> willResize, QObject* parent)
    : QObject(parent)
    , willResize_(std::move(willResize)) {}

void MessageCellState::setScrolling(bool value) {
    if (value != isScrolling_) {
        isScrolling_ = value;
        emit isScrollingChanged();
    }
}

void MessageCellState::setPinned(bool value) {
    if (value != isPinned_) {
        isPinned_ = value;
        emit isPinnedChanged();
    }
}

void MessageCellState::setArriving(bool value) {
    if (value != isArriving_) {
        isArriving_ = value;
        emit isArrivingChanged();
    }
}

void MessageCellState::setRaised(bool value) {
    if (value != isRaised_) {
        isRaised_ = value;
        emit isRaisedChanged();
    }
}

void MessageCellState::willResize() {
    if (willResize_) {
        willResize_();
    }
}

} // namespace torvane::messages

#include "moc_MessageCellState.cpp"
