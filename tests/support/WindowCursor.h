#pragma once
// The pointer's shape over the window of an item, as the window last set it: for the view tests
// that check what an item under the pointer shows. Header-only.

#include <QCursor>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvane::testing {

inline int windowCursorShape(const QQuickItem* item) {
    const auto* window = item ? item->window() : nullptr;
    return window ? int(window->cursor().shape()) : -1;
}

} // namespace torvane::testing
