#include "Torvane/kit/SymbolImage.h"

#include "Torvane/kit/AppIcons.h"

#include <QMetaMethod>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace torvane::messages {

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    resized();
}

int SymbolImage::pixelSize(qreal pointSize) {
    return std::max(1, static_cast<int>(std::lround(pointSize * 16.0 / 13.0)));
}

void SymbolImage::setName(const QString& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    emit nameChanged();
    update();
}

void SymbolImage::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    emit colorChanged();
    update();
}

void SymbolImage::setPointSize(qreal size) {
    if (size == pointSize_) {
        return;
    }
    pointSize_ = size;
    emit pointSizeChanged();
    resized();
    update();
}

bool SymbolImage::found() const {
    return !AppIcons::file(name_).isEmpty();
}

void SymbolImage::resized() {
    const int px = pixelSize(pointSize_);
    setImplicitSize(px, px);
}

QPointF SymbolImage::offGrid() const {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QPointF corner = mapToScene(QPointF(0, 0)) * ratio;
    return {corner.x() - std::floor(corner.x()), corner.y() - std::floor(corner.y())};
}

void SymbolImage::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        disconnect(frames_);
        // The last look, once a frame's animations have run, for what moves no ancestor's
        // place (a transform's): asking then costs a frame of its own after this one.
        if (value.window) {
            frames_ = connect(value.window, &QQuickWindow::afterAnimating, this,
                              &SymbolImage::relayIfMoved);
        }
    }
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        followAncestors();
    }
    if (change == ItemVisibleHasChanged) {
        followAncestors();
        // Shown again where an ancestor moved it while hidden.
        if (value.boolValue) {
            relayIfMoved();
        }
    }
    if (change == ItemDevicePixelRatioHasChanged) {
        update();
    }
    QQuickItem::itemChange(change, value);
}

namespace detail {

// The one receiver of every watched ancestor's changes. A connection to a method of it carries
// no function object of its own, as one to a lambda does; the ancestor that changed is the
// sender.
class AncestorWatches : public QObject {
    Q_OBJECT

public:
    static AncestorWatches& instance() {
        // Held for the life of the program, as the watches are.
        static auto* one = new AncestorWatches;
        return *one;
    }

public slots:
    void moved() { SymbolImage::ancestorMoved(sender()); }
    void reparented() { SymbolImage::ancestorReparented(sender()); }
};

} // namespace detail

namespace {

// The icons under one ancestor that follow its moves, one set of connections for all of them.
// The icons of a list's rows share most of their ancestors (the list, the pane, the window's
// tree): four connections to each ancestor for each icon came to most of a MB in a long thread,
// with its rows' hover strips.
struct Watch {
    std::vector<SymbolImage*> followers;
    // The first of the ancestor's connections: all of them go with the ancestor, and while this
    // one holds, the ancestor is there to be disconnected from.
    QMetaObject::Connection first;
};

// Held for the life of the program: an icon may be destroyed after static objects are.
std::unordered_map<const QObject*, Watch>& watches() {
    static auto* all = new std::unordered_map<const QObject*, Watch>;
    return *all;
}

// The ancestor's changes that move what lies under it, and the method of the receiver that
// hears each: its place and its scale move the icons; a new parent changes whom they follow.
struct Watched {
    QMetaMethod signal;
    QMetaMethod slot;
};
const std::array<Watched, 4>& watched() {
    static const std::array<Watched, 4> all = [] {
        const auto* meta = &detail::AncestorWatches::staticMetaObject;
        const auto moved = meta->method(meta->indexOfSlot("moved()"));
        const auto reparented = meta->method(meta->indexOfSlot("reparented()"));
        return std::array<Watched, 4>{{
            {QMetaMethod::fromSignal(&QQuickItem::xChanged), moved},
            {QMetaMethod::fromSignal(&QQuickItem::yChanged), moved},
            {QMetaMethod::fromSignal(&QQuickItem::scaleChanged), moved},
            {QMetaMethod::fromSignal(&QQuickItem::parentChanged), reparented},
        }};
    }();
    return all;
}

void disconnectWatch(const QObject* ancestor, const Watch& watch) {
    if (!watch.first) {
        return;
    }
    auto& receiver = detail::AncestorWatches::instance();
    for (const auto& w : watched()) {
        QObject::disconnect(ancestor, w.signal, &receiver, w.slot);
    }
}

} // namespace

SymbolImage::~SymbolImage() {
    unfollow();
}

void SymbolImage::unfollow() {
    auto& all = watches();
    for (QQuickItem* a : followed_) {
        const auto at = all.find(a);
        if (at == all.end()) {
            continue;
        }
        auto& followers = at->second.followers;
        std::erase(followers, this);
        if (followers.empty()) {
            disconnectWatch(a, at->second);
            all.erase(at);
        } else if (followers.size() * 4 <= followers.capacity()) {
            // A list that many icons followed, most of them gone.
            followers.shrink_to_fit();
        }
    }
    // A hidden icon holds no list of ancestors.
    followed_ = {};
}

void SymbolImage::ancestorMoved(const QObject* ancestor) {
    // Asking for a lay changes no watch: the list is read as it is, with nothing made for a
    // move of a scrolled list's content under many icons.
    const auto& all = watches();
    if (const auto at = all.find(ancestor); at != all.end()) {
        for (SymbolImage* icon : at->second.followers) {
            icon->relayIfMoved();
        }
    }
}

void SymbolImage::ancestorReparented(const QObject* ancestor) {
    // Following the new chain changes the watches, this one's too: the followers as they were.
    const auto& all = watches();
    const auto at = all.find(ancestor);
    if (at == all.end()) {
        return;
    }
    const auto followers = at->second.followers;
    for (SymbolImage* icon : followers) {
        icon->followAncestors();
    }
}

void SymbolImage::followAncestors() {
    // A hidden icon draws nothing to lay, nor one outside a window; it looks again once shown
    // in one. A long list's rows hold many icons shown only on hover.
    std::vector<QQuickItem*> chain;
    if (isVisible() && window()) {
        std::size_t depth = 0;
        for (QQuickItem* a = parentItem(); a; a = a->parentItem()) {
            ++depth;
        }
        chain.reserve(depth);
        for (QQuickItem* a = parentItem(); a; a = a->parentItem()) {
            chain.push_back(a);
        }
    }
    if (chain == followed_) {
        return;
    }
    unfollow();
    auto& all = watches();
    auto& receiver = detail::AncestorWatches::instance();
    // An ancestor's move (a scrolled list, a label riding with the pointer) changes where the
    // item lies on the grid unseen by the item itself. Heard as it moves, before the frame that
    // shows it, the new lay goes into that frame; heard only once the frame has begun, it would
    // ask for one more.
    for (QQuickItem* a : chain) {
        auto& watch = all[a];
        // A new watch, or one whose ancestor went and left its address to this one.
        if (watch.followers.empty() || !watch.first) {
            for (std::size_t i = 0; i < watched().size(); ++i) {
                const auto c = connect(a, watched()[i].signal, &receiver, watched()[i].slot);
                if (i == 0) {
                    watch.first = c;
                }
            }
        }
        watch.followers.push_back(this);
    }
    followed_ = std::move(chain);
}

void SymbolImage::relayIfMoved() {
    if (!window()) {
        return;
    }
    const QPointF now = offGrid();
    if (now != askedOffGrid_.value_or(laidOffGrid_)) {
        askedOffGrid_ = now;
        update();
    }
}

void SymbolImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode* SymbolImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int side = static_cast<int>(std::lround(std::min(width(), height()) * ratio));
    const QString key =
        QStringLiteral("%1/%2/%3").arg(name_).arg(side).arg(color_.name(QColor::HexArgb));
    if (key != cachedKey_) {
        cached_ = AppIcons::tinted(name_, side, color_);
        cachedKey_ = key;
        textureStale_ = true;
    }
    if (cached_.isNull() || !window()) {
        laidOffGrid_ = offGrid();
        askedOffGrid_.reset();
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
        textureStale_ = true;
    }
    if (textureStale_) {
        node->setTexture(window()->createTextureFromImage(cached_));
        textureStale_ = false;
    }
    // Centred in the item, its corner on a whole screen pixel.
    const QPointF corner = mapToScene(QPointF(0, 0)) * ratio;
    const qreal left =
        std::round(corner.x() + (width() * ratio - cached_.width()) / 2) - corner.x();
    const qreal top =
        std::round(corner.y() + (height() * ratio - cached_.height()) / 2) - corner.y();
    node->setRect(
        QRectF(left / ratio, top / ratio, cached_.width() / ratio, cached_.height() / ratio));
    laidOffGrid_ = offGrid();
    askedOffGrid_.reset();
    return node;
}

} // namespace torvane::messages

#include "SymbolImage.moc"
#include "moc_SymbolImage.cpp"
