#pragma once
// The state of one row of a message list that its content reads: whether the user is scrolling
// the list, whether the row floats as the pinned heading, and whether it waits for its arrival
// animation, and whether a hovered part of it asks to be lifted over its neighbours (so that what
// it draws beyond its own bounds, a tooltip or an action bar, stays on top). A row that is about to
// change its own height at the user's request (opening a section, loading something into itself)
// calls willResize() first, so that the list keeps the first visible row in place instead of
// following its end. Each flag notifies only when it changes.
//
// GUI thread only.

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace torvane::messages {

class MessageCellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A message list makes the state of its rows.")
    Q_PROPERTY(bool isScrolling READ isScrolling NOTIFY isScrollingChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isArriving READ isArriving NOTIFY isArrivingChanged)
    Q_PROPERTY(bool isRaised READ isRaised WRITE setRaised NOTIFY isRaisedChanged)

public:
    explicit MessageCellState(std::function<void()> willResize = {}, QObject* parent = nullptr);

    bool isScrolling() const { return isScrolling_; }
    bool isPinned() const { return isPinned_; }
    bool isArriving() const { return isArriving_; }
    bool isRaised() const { return isRaised_; }
    void setRaised(bool value);
    void setScrolling(bool value);
    void setPinned(bool value);
    void setArriving(bool value);
    void update(bool isScrolling, bool isPinned) {
        setScrolling(isScrolling);
        setPinned(isPinned);
    }

    Q_INVOKABLE void willResize();

signals:
    void isScrollingChanged();
    void isPinnedChanged();
    void isArrivingChanged();
    void isRaisedChanged();

private:
    std::function<void()> willResize_;
    bool isScrolling_ = false;
    bool isPinned_ = false;
    bool isArriving_ = false;
    bool isRaised_ = false;
};

} // namespace torvane::messages
