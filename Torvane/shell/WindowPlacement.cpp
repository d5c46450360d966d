#include "Torvane/shell/WindowPlacement.h"

#include <algorithm>

namespace torvane::shell::WindowPlacement {

QPoint centredOver(QSize frame, const QRect& parent, const QRect& visible) {
    int x = parent.left() + (parent.width() - frame.width()) / 2;
    int y = parent.top() + (parent.height() - frame.height()) / 2;
    x = std::max(std::min(x, visible.left() + visible.width() - frame.width()), visible.left());
    y = std::max(std::min(y, visible.top() + visible.height() - frame.height()), visible.top());
    return {x, y};
}

} // namespace torvane::shell::WindowPlacement
