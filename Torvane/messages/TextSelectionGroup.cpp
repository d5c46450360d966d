#include "Torvane/messages/TextSelectionGroup.h"

#include "Torvane/messages/MessageTextView.h"

#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <algorithm>
#include <limits>

namespace torvane::messages {

void TextSelectionRow::setRow(int row) {
    if (row_ != row) {
        row_ = row;
        emit rowChanged();
    }
}

TextSelectionGroup::TextSelectionGroup(QObject* parent)
    : QObject(parent) {}

TextSelectionRow* TextSelectionGroup::qmlAttachedProperties(QObject* object) {
    return new TextSelectionRow(object);
}

std::optional<TextSelectionGroup::Key> TextSelectionGroup::key(const MessageTextView* view) {
    for (QQuickItem* item = view->parentItem(); item; item = item->parentItem()) {
        auto* row = qobject_cast<TextSelectionRow*>(
            qmlAttachedPropertiesObject<TextSelectionGroup>(item, false));
        if (!row) {
            continue;
        }
        if (row->row() < 0) {
            return std::nullopt;
        }
        return Key{row->row(), view->mapToItem(item, QPointF(0, 0)).y()};
    }
    return std::nullopt;
}

std::vector<MessageTextView*> TextSelectionGroup::liveViews() {
    views_.erase(std::remove_if(views_.begin(), views_.end(),
                                [](const QPointer<MessageTextView>& v) { return v.isNull(); }),
                 views_.end());
    std::vector<MessageTextView*> out;
    out.reserve(views_.size());
    for (const auto& v : views_) {
        out.push_back(v.data());
    }
    return out;
}

void TextSelectionGroup::registerView(MessageTextView* view) {
    const bool known = std::any_of(views_.begin(), views_.end(),
                                   [&](const QPointer<MessageTextView>& v) { return v == view; });
    if (!known) {
        views_.emplace_back(view);
    }
    if (view == anchor_ || !anchorKey_) {
        return;
    }
    const auto at = key(view);
    if (!at) {
        return;
    }
    view->setSelectedRange(range(*at, view->length()));
}

void TextSelectionGroup::begin(MessageTextView* view) {
    clear();
    anchor_ = view;
    anchorKey_ = key(view);
    if (!anchorKey_) {
        return;
    }
    texts_[*anchorKey_] = view->styledText();
}

void TextSelectionGroup::clear() {
    for (MessageTextView* view : liveViews()) {
        if (const auto selected = view->selectedRange(); selected && selected->length > 0) {
            view->setSelectedRange({selected->location, 0});
        }
    }
    anchor_.clear();
    anchorKey_.reset();
    anchorRange_ = {};
    focus_.reset();
    texts_.clear();
}

void TextSelectionGroup::extend(QPointF scenePoint) {
    MessageTextView* anchor = anchor_.data();
    if (!anchor || !anchorKey_) {
        return;
    }
    anchorRange_ = anchor->selectedRange().value_or(TextRange{});
    std::vector<MessageTextView*> candidates;
    for (MessageTextView* view : liveViews()) {
        if (view->window() && view->window() == anchor->window()) {
            candidates.push_back(view);
        }
    }
    // The nearest text: smallest vertical distance, then smallest horizontal distance, then
    // the first met.
    MessageTextView* nearest = nullptr;
    std::pair<double, double> best{std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()};
    for (MessageTextView* view : candidates) {
        const QRectF box = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        const auto gap = [](double v, double low, double high) {
            return v < low ? low - v : v > high ? v - high : 0.0;
        };
        const std::pair<double, double> distance{gap(scenePoint.y(), box.top(), box.bottom()),
                                                 gap(scenePoint.x(), box.left(), box.right())};
        if (distance < best) {
            best = distance;
            nearest = view;
        }
    }
    if (!nearest) {
        return;
    }
    const auto nearestKey = key(nearest);
    if (!nearestKey) {
        return;
    }
    if (*nearestKey == *anchorKey_) {
        focus_.reset();
    } else {
        const QPointF local = nearest->mapFromScene(scenePoint);
        focus_ = Focus{*nearestKey, nearest->indexAt(local.x(), local.y())};
    }
    for (MessageTextView* view : candidates) {
        if (view == anchor) {
            continue;
        }
        const auto at = key(view);
        if (!at) {
            continue;
        }
        texts_[*at] = view->styledText();
        view->setSelectedRange(range(*at, view->length()));
    }
}

TextRange TextSelectionGroup::range(const Key& at, int length) const {
    if (!anchorKey_ || !focus_) {
        return {0, 0};
    }
    if (at == focus_->key) {
        const int i = std::min(focus_->index, length);
        if (focus_->key < *anchorKey_) {
            // The pointer went up: from the pointer to the end of that text.
            return {i, length - i};
        }
        return {0, i};
    }
    const Key& low = std::min(*anchorKey_, focus_->key);
    const Key& high = std::max(*anchorKey_, focus_->key);
    if (low < at && at < high) {
        return {0, length};
    }
    return {0, 0};
}

std::optional<StyledText> TextSelectionGroup::selectedText() {
    if (!anchorKey_ || !focus_) {
        return std::nullopt;
    }
    if (MessageTextView* anchor = anchor_.data()) {
        anchorRange_ = anchor->selectedRange().value_or(TextRange{});
    }
    StyledText result;
    for (const auto& [at, text] : texts_) {
        const TextRange part = at == *anchorKey_ ? anchorRange_ : range(at, text.length());
        if (part.length <= 0 || part.location < 0 || part.end() > text.length()) {
            continue;
        }
        if (!result.isEmpty()) {
            result.append(QStringLiteral("\n\n"), TextAttributes{});
        }
        result.append(text.mid(part.location, part.length));
    }
    return result;
}

} // namespace torvane::messages

#include "moc_TextSelectionGroup.cpp"
