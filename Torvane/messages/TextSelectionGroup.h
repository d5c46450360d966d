#pragma once
// One selection across the message texts of a list: the user presses in one message, drags
// over any number of messages above or below, and copies the whole selection as one text.
// The text the drag began in (the anchor) keeps its own selection; the group sets the others'
// and keeps a copy of their texts, so what scrolls away during the drag is still copied.
//
// A text's place in the list is its row (the attached `TextSelectionGroup.row` of the row's
// item, which the list sets) and its offset from the top of that row. The list clears the
// group whenever its rows are inserted, removed or moved.
//
// Main thread only; views are held weakly.

#include "Torvane/messages/StyledText.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <compare>
#include <map>
#include <optional>
#include <vector>

namespace torvane::messages {

class MessageTextView;

// The row of a list item, for the message texts inside it (-1: not in a row).
class TextSelectionRow : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)

public:
    using QObject::QObject;
    int row() const { return row_; }
    void setRow(int row);

signals:
    void rowChanged();

private:
    int row_ = -1;
};

class TextSelectionGroup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(TextSelectionRow)

public:
    // Where a text stands in the list: ordered by row, then by offset within the row.
    struct Key {
        int row = 0;
        double y = 0;
        friend bool operator==(const Key&, const Key&) = default;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    // The position and character index the pointer reached in another text.
    struct Focus {
        Key key;
        int index = 0;
    };

    explicit TextSelectionGroup(QObject* parent = nullptr);
    static TextSelectionRow* qmlAttachedProperties(QObject* object);

    // A text joins (again) and shows its part of the current selection.
    void registerView(MessageTextView* view);
    // A new selection begins in `view`.
    void begin(MessageTextView* view);
    // Follows the pointer, at a point in the window's scene, during a drag.
    void extend(QPointF scenePoint);
    // Ends the selection everywhere.
    Q_INVOKABLE void clear();
    // The text of a selection that reaches beyond the anchor; none while it stays inside it.
    std::optional<StyledText> selectedText();

    MessageTextView* anchor() const { return anchor_.data(); }
    const std::optional<Key>& anchorKey() const { return anchorKey_; }
    const std::optional<Focus>& focus() const { return focus_; }

    // Where a text stands; none outside a row.
    static std::optional<Key> key(const MessageTextView* view);

private:
    TextRange range(const Key& key, int length) const;
    std::vector<MessageTextView*> liveViews();

    std::vector<QPointer<MessageTextView>> views_;
    std::map<Key, StyledText> texts_;
    QPointer<MessageTextView> anchor_;
    std::optional<Key> anchorKey_;
    TextRange anchorRange_;
    std::optional<Focus> focus_;
};

} // namespace torvane::messages
