#pragma once
// The scroll controller of one message list: the view that shows the list makes it once, asks it
// for a place (a row at a vertical anchor, or the end) and reads where the list stands
// (`isAtBottom`, `footerSpan`). A request is carried out by the list's next layout pass, after
// new rows and heights are applied, and again while heights above it are still arriving, so
// that a row still being measured is reached exactly. A new request replaces one not yet carried
// out; one made before a list is attached waits for it.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>
#include <variant>

namespace torvane::messages {

class MessageListLayout;

class MessageListScroll : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The visible area ends within 80 points of the end of the content.
    Q_PROPERTY(bool isAtBottom READ isAtBottom NOTIFY isAtBottomChanged)
    // Where the footer row lies in the visible area, in points upward from its bottom edge:
    // {lower, upper}, or null when there is no footer in view.
    Q_PROPERTY(QVariant footerSpan READ footerSpanValue NOTIFY footerSpanChanged)
    // Whether the list keeps its end in view while content grows; a new list opens at its end
    // when true and at its start when false. Fixed once a list has attached.
    Q_PROPERTY(
        bool followsBottom READ followsBottom WRITE setFollowsBottom NOTIFY followsBottomChanged)

public:
    struct MessageTarget {
        QString key;
        double anchorY = 0;
        friend bool operator==(const MessageTarget&, const MessageTarget&) = default;
    };
    struct TopTarget {
        friend bool operator==(const TopTarget&, const TopTarget&) = default;
    };
    struct BottomTarget {
        friend bool operator==(const BottomTarget&, const BottomTarget&) = default;
    };
    using Target = std::variant<MessageTarget, TopTarget, BottomTarget>;
    using Span = std::pair<double, double>;

    explicit MessageListScroll(QObject* parent = nullptr);
    explicit MessageListScroll(bool followsBottom, QObject* parent = nullptr);
    ~MessageListScroll() override;

    bool isAtBottom() const { return isAtBottom_; }
    const std::optional<Span>& footerSpan() const { return footerSpan_; }
    QVariant footerSpanValue() const;
    bool followsBottom() const { return followsBottom_; }
    void setFollowsBottom(bool follows);

    // Asks for the row with this identity at the anchor (0 its top at the top of the visible
    // area, 1 its bottom at the bottom, 0.5 centred).
    Q_INVOKABLE void scrollTo(const QString& id, double anchorY);
    Q_INVOKABLE void scrollToBottom();

    // ---- the list's side ----
    // The request waiting to be carried out (the first one follows `followsBottom`).
    std::optional<Target> request() const;
    void clearRequest();
    void attach(MessageListLayout* coordinator);
    // Detaches only when that coordinator is the attached one.
    void detach(MessageListLayout* coordinator);
    MessageListLayout* coordinator() const { return coordinator_; }
    void update(bool isAtBottom, std::optional<Span> footerSpan);

signals:
    void isAtBottomChanged();
    void footerSpanChanged();
    void followsBottomChanged();

private:
    void navigate(Target target);

    bool isAtBottom_ = true;
    std::optional<Span> footerSpan_;
    bool followsBottom_ = true;
    // Until the first request is made or carried out, the request is the opening place.
    bool opening_ = true;
    std::optional<Target> request_;
    MessageListLayout* coordinator_ = nullptr;
};

} // namespace torvane::messages
