#include "Torvane/shell/ScreenWindowSize.h"

#include <QScreen>
#include <algorithm>

namespace torvane::shell {

ScreenWindowSize::ScreenWindowSize(QObject* parent)
    : QObject(parent) {}

void ScreenWindowSize::setWindow(QWindow* window) {
    if (window == window_) {
        return;
    }
    window_ = window;
    emit windowChanged();
}

void ScreenWindowSize::setDefaultSize(const QSize& size) {
    if (size == defaultSize_) {
        return;
    }
    defaultSize_ = size;
    emit defaultSizeChanged();
}

void ScreenWindowSize::setSelfSized(const QStringList& names) {
    if (names == selfSized_) {
        return;
    }
    selfSized_ = names;
    emit selfSizedChanged();
}

void ScreenWindowSize::setScreenName(const QString& name) {
    if (name == screenName_) {
        return;
    }
    const QString left = screenName_;
    screenName_ = name;
    emit screenNameChanged();
    // The first screen takes the window as it opens.
    if (!window_ || left.isEmpty()) {
        return;
    }
    sizes_[left] = window_->size();
    if (const auto it = sizes_.find(name); it != sizes_.end()) {
        resize(it->second);
    } else if (!selfSized_.contains(name) && defaultSize_.isValid()) {
        resize(defaultSize_);
    }
}

QRect ScreenWindowSize::resizedAboutCentre(const QRect& client, const QMargins& edges, QSize size,
                                           const QRect& visible) {
    const QRect frame = client.marginsAdded(edges);
    const QSize grown = size.grownBy(edges);
    QRect placed(QPoint(), grown);
    placed.moveCenter(frame.center());
    placed.moveLeft(
        std::max(std::min(placed.left(), visible.left() + visible.width() - placed.width()),
                 visible.left()));
    placed.moveTop(std::max(
        std::min(placed.top(), visible.top() + visible.height() - placed.height()), visible.top()));
    return placed.marginsRemoved(edges);
}

void ScreenWindowSize::resize(QSize size) {
    size = size.expandedTo(window_->minimumSize());
    if (size == window_->size()) {
        return;
    }
    if (!window_->isVisible() || !window_->screen()) {
        window_->resize(size);
        return;
    }
    window_->setGeometry(resizedAboutCentre(window_->geometry(), window_->frameMargins(), size,
                                            window_->screen()->availableGeometry()));
}

} // namespace torvane::shell

#include "moc_ScreenWindowSize.cpp" // NOLINT(bugprone-suspicious-include)
