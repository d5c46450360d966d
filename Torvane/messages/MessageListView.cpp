#include "Torvane/messages/MessageListView.h"

#include "Torvane/messages/MessageCellState.h"
#include "Torvane/messages/MessageListScroll.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQmlProperty>
#include <QTimer>
#include <QWheelEvent>
#include <set>

namespace torvane::messages {

namespace {

// Rows this far outside the visible area are loaded too, so a small scroll finds them measured.
constexpr double loadMargin = 40;
// One notch of a mouse wheel scrolls three lines of body text.
constexpr double wheelStep = 60;
// The arrival: the content fades in while sliding up this far, over this long.
constexpr double arrivalSlide = 6;
constexpr int arrivalMilliseconds = 200;

QString keyText(const MessageListID& id) {
    switch (id.kind) {
    case MessageListID::Kind::header:
        return QStringLiteral("header");
    case MessageListID::Kind::footer:
        return QStringLiteral("footer");
    case MessageListID::Kind::message:
        break;
    }
    return id.key;
}

} // namespace

MessageListView::MessageListView(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    setClip(true);
    content_ = new QQuickItem(this);
    clock_.start();
}

MessageListView::~MessageListView() {
    if (layout_) {
        layout_->disconnect();
    }
    for (auto& [id, cell] : cells_) {
        delete cell->container;
    }
}

// ---- properties ------------------------------------------------------------------------------

void MessageListView::setModel(QAbstractItemModel* model) {
    if (model == model_) {
        return;
    }
    for (const auto& c : modelConnections_) {
        QObject::disconnect(c);
    }
    modelConnections_.clear();
    model_ = model;
    connectModel();
    emit modelChanged();
    rebuild();
}

void MessageListView::setIdRole(const QString& role) {
    if (role == idRole_) {
        return;
    }
    idRole_ = role;
    idRoleNumber_ = -1;
    emit idRoleChanged();
    rebuild();
}

void MessageListView::setDelegate(QQmlComponent* component) {
    if (component == delegate_) {
        return;
    }
    delegate_ = component;
    emit delegateChanged();
}

void MessageListView::setHeader(QQmlComponent* component) {
    if (component == header_) {
        return;
    }
    header_ = component;
    emit headerChanged();
    rebuild();
}

void MessageListView::setFooter(QQmlComponent* component) {
    if (component == footer_) {
        return;
    }
    footer_ = component;
    emit footerChanged();
    rebuild();
}

MessageListScroll* MessageListView::scroll() const {
    return scroll_ ? scroll_.data() : ownScroll_;
}

void MessageListView::setScroll(MessageListScroll* scroll) {
    if (scroll == scroll_ || layout_) {
        return;
    }
    scroll_ = scroll;
    emit scrollChanged();
}

void MessageListView::setStickyRows(const QStringList& rows) {
    if (rows == stickyRows_) {
        return;
    }
    stickyRows_ = rows;
    emit stickyRowsChanged();
    rebuild();
}

void MessageListView::setEstimatedRowHeight(qreal height) {
    if (height == estimatedRowHeight_ || layout_) {
        return;
    }
    estimatedRowHeight_ = height;
    emit estimatedRowHeightChanged();
}

void MessageListView::setAnimatesArrivals(bool animates) {
    if (animates == animatesArrivals_ || layout_) {
        return;
    }
    animatesArrivals_ = animates;
    emit animatesArrivalsChanged();
}

void MessageListView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) {
        return;
    }
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
}

qreal MessageListView::contentY() const {
    return layout_ ? layout_->contentY() : 0;
}

qreal MessageListView::contentHeight() const {
    return layout_ ? layout_->contentHeight() : 0;
}

int MessageListView::layoutPasses() const {
    return layout_ ? static_cast<int>(layout_->passes()) : 0;
}

// ---- the user's scrolling ------------------------------------------------------------------

void MessageListView::beginLiveScroll() {
    if (layout_) {
        layout_->liveScrollBegan();
    }
}

void MessageListView::endLiveScroll() {
    if (layout_) {
        layout_->liveScrollEnded();
    }
}

void MessageListView::userScroll(qreal y) {
    if (layout_) {
        layout_->scrollByUser(y);
    }
}

void MessageListView::wheelEvent(QWheelEvent* event) {
    if (!layout_) {
        event->ignore();
        return;
    }
    double delta = event->pixelDelta().y();
    if (delta == 0) {
        delta = event->angleDelta().y() / 120.0 * wheelStep;
    }
    layout_->wheelBegan();
    layout_->scrollByUser(layout_->contentY() - delta);
    layout_->wheelEnded();
    event->accept();
}

QQuickItem* MessageListView::itemFor(const QString& key) const {
    for (const auto& [id, cell] : cells_) {
        if (keyText(id) == key) {
            return cell->item;
        }
    }
    return nullptr;
}

QVariant MessageListView::rowRect(const QString& key) const {
    if (!layout_) {
        return {};
    }
    for (int row = 0; row < layout_->rowCount(); ++row) {
        if (keyText(layout_->idAt(row)) == key) {
            return QVariantMap{{QStringLiteral("y"), layout_->rowTop(row) - layout_->contentY()},
                               {QStringLiteral("height"), layout_->rowHeight(row)}};
        }
    }
    return {};
}

// ---- making the list -------------------------------------------------------------------------

void MessageListView::componentComplete() {
    QQuickItem::componentComplete();
    complete_ = true;
    makeLayout();
    rebuild();
}

void MessageListView::makeLayout() {
    if (!scroll_ && !ownScroll_) {
        ownScroll_ = new MessageListScroll(true, this);
    }
    MessageListLayout::Host host;
    host.schedule = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (layout_) {
                    layout_->layoutPass();
                }
            },
            Qt::QueuedConnection);
    };
    host.now = [this] { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; };
    host.after = [this](double seconds, std::function<void()> action) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), this, std::move(action));
    };
    host.placed = [this] { place(); };
    host.startArrival = [this](const MessageListID& id, double delay) { startArrival(id, delay); };
    host.isLoaded = [this](const MessageListID& id) { return cells_.count(id) > 0; };
    host.rowsChanged = [this] { emit rowsChanged(); };
    layout_ = std::make_unique<MessageListLayout>(scroll(), estimatedRowHeight_, animatesArrivals_,
                                                  std::move(host));
    layout_->resize(width(), height());
}

void MessageListView::connectModel() {
    if (!model_) {
        return;
    }
    const auto changed = [this] { rebuild(); };
    auto* m = model_.data();
    modelConnections_ << connect(m, &QAbstractItemModel::rowsInserted, this, changed)
                      << connect(m, &QAbstractItemModel::rowsRemoved, this, changed)
                      << connect(m, &QAbstractItemModel::rowsMoved, this, changed)
                      << connect(m, &QAbstractItemModel::modelReset, this, changed)
                      << connect(m, &QAbstractItemModel::layoutChanged, this, changed)
                      << connect(m, &QAbstractItemModel::dataChanged, this,
                                 &MessageListView::onDataChanged);
}

void MessageListView::rebuild() {
    if (!layout_) {
        return;
    }
    std::vector<MessageListID> ids;
    const int rows = model_ ? model_->rowCount() : 0;
    const std::size_t count =
        static_cast<std::size_t>(rows) + (header_ ? 1 : 0) + (footer_ ? 1 : 0);
    ids.reserve(count);
    if (header_) {
        ids.push_back(MessageListID::header());
    }
    if (model_) {
        if (idRoleNumber_ < 0) {
            idRoleNumber_ = model_->roleNames().key(idRole_.toUtf8(), -1);
        }
        // A row listed before at the same place, counted from the start or from the end (rows
        // added at either end), keeps the key it was listed with, and a row found at neither
        // whose height is kept (one that left its place and came back) takes the key the height
        // is kept under: the list holds each row's key once for as long as the row stays, rather
        // than a new copy of every key at each listing.
        const auto& before = layout_->listed();
        const auto keptAt = [&](std::size_t at, const QString& key) -> const MessageListID* {
            for (const std::size_t old : {at, at + before.size() - count}) {
                if (old < before.size() && before[old].isMessage() && before[old].key == key) {
                    return &before[old];
                }
            }
            return nullptr;
        };
        for (int r = 0; r < rows; ++r) {
            const auto value = idRoleNumber_ >= 0 ? model_->index(r, 0).data(idRoleNumber_)
                                                  : QVariant(QString::number(r));
            auto key = value.toString();
            if (const auto* kept = keptAt(ids.size(), key)) {
                ids.push_back(*kept);
                continue;
            }
            auto id = MessageListID::message(std::move(key));
            if (const auto* measured = layout_->measuredID(id)) {
                ids.push_back(*measured);
            } else {
                ids.push_back(std::move(id));
            }
        }
    }
    if (footer_) {
        ids.push_back(MessageListID::footer());
    }
    std::set<QString> sticky(stickyRows_.begin(), stickyRows_.end());
    ++rowListings_;
    layout_->update(std::move(ids), std::move(sticky));
}

int MessageListView::modelRowOf(int listRow) const {
    return listRow - (header_ ? 1 : 0);
}

QVariantMap MessageListView::rowProperties(int modelRow) const {
    QVariantMap props;
    if (!model_ || modelRow < 0 || modelRow >= model_->rowCount()) {
        return props;
    }
    const auto index = model_->index(modelRow, 0);
    const auto roles = model_->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        props.insert(QString::fromUtf8(it.value()), index.data(it.key()));
    }
    return props;
}

void MessageListView::onDataChanged(const QModelIndex& first, const QModelIndex& last,
                                    const QList<int>& roles) {
    if (!model_ || !layout_) {
        return;
    }
    // Rows whose content changed in place keep their identities (a thread's reply streaming in,
    // a delivery confirmed): reading every row's again for each would cost a long thread its
    // whole length at every change. Only a row whose identity is not the one listed at its
    // place lists the rows anew.
    const int offset = header_ ? 1 : 0;
    if (idRoleNumber_ >= 0 && (roles.isEmpty() || roles.contains(idRoleNumber_))) {
        for (int row = first.row(); row <= last.row(); ++row) {
            const auto at = static_cast<std::size_t>(row) + static_cast<std::size_t>(offset);
            if (at >= layout_->listed().size() ||
                layout_->listed()[at] !=
                    MessageListID::message(model_->index(row, 0).data(idRoleNumber_).toString())) {
                rebuild();
                break;
            }
        }
    }
    // A changed row's cell is found by its identity: rows inserted, removed or moved in the same
    // turn have not been placed yet, so a cell's model row may still be the old one. The
    // identities listed follow every insertion, removal and move as it is made, and were checked
    // above when identities may have changed: a change told for every row of a long thread reads
    // none of them anew.
    const auto names = model_->roleNames();
    for (int row = first.row(); row <= last.row(); ++row) {
        // Read at each row: a row's handler may list the rows anew.
        const auto& listed = layout_->listed();
        const auto index = model_->index(row, 0);
        const auto at = static_cast<std::size_t>(row) + static_cast<std::size_t>(offset);
        const auto found = at < listed.size()
                               ? cells_.find(listed[at])
                               : cells_.find(MessageListID::message(
                                     idRoleNumber_ >= 0 ? index.data(idRoleNumber_).toString()
                                                        : QString::number(row)));
        if (found == cells_.end() || !found->second->item) {
            continue;
        }
        QQuickItem* item = found->second->item;
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (!roles.isEmpty() && !roles.contains(it.key())) {
                continue;
            }
            const QString name = QString::fromUtf8(it.value());
            if (item->metaObject()->indexOfProperty(it.value().constData()) >= 0) {
                QQmlProperty(item, name).write(index.data(it.key()));
            }
        }
    }
}

// ---- rows ------------------------------------------------------------------------------------

std::unique_ptr<MessageListView::Cell> MessageListView::makeCell(const MessageListID& id,
                                                                 int listRow) {
    QQmlComponent* component = id.kind == MessageListID::Kind::header   ? header_.data()
                               : id.kind == MessageListID::Kind::footer ? footer_.data()
                                                                        : delegate_.data();
    if (!component) {
        return nullptr;
    }
    auto cell = std::make_unique<Cell>();
    cell->id = id;
    cell->modelRow = id.isMessage() ? modelRowOf(listRow) : -1;
    cell->container = new QQuickItem(content_);
    cell->state = new MessageCellState(
        [this] {
            if (layout_) {
                layout_->prepareForUserResize();
            }
        },
        cell->container);
    cell->state->setScrolling(layout_->isScrolling());
    cell->state->setArriving(layout_->isArriving(id));
    // The pinned heading stays over everything; a raised row over its neighbours.
    QObject::connect(cell->state, &MessageCellState::isRaisedChanged, cell->container,
                     [container = cell->container, state = cell->state] {
                         if (container->z() < 2) {
                             container->setZ(state->isRaised() ? 1 : 0);
                         }
                     });

    QQmlContext* context = component->creationContext();
    if (!context) {
        context = qmlContext(this);
    }
    QObject* object = component->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        if (object) {
            component->completeCreate();
            delete object;
        }
        qWarning("a message list row is not an Item: %s", qPrintable(component->errorString()));
        delete cell->container;
        return nullptr;
    }
    QVariantMap offered = id.isMessage() ? rowProperties(cell->modelRow) : QVariantMap{};
    offered.insert(QStringLiteral("index"), cell->modelRow);
    offered.insert(QStringLiteral("cell"), QVariant::fromValue(cell->state));
    offered.insert(QStringLiteral("listView"), QVariant::fromValue(this));
    QVariantMap wanted;
    for (auto it = offered.begin(); it != offered.end(); ++it) {
        if (item->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0) {
            wanted.insert(it.key(), it.value());
        }
    }
    component->setInitialProperties(item, wanted);
    item->setParent(cell->container);
    item->setParentItem(cell->container);
    item->setWidth(width());
    component->completeCreate();
    cell->item = item;
    if (cell->state->isArriving()) {
        item->setOpacity(0);
        item->setY(reduceMotion_ ? 0 : arrivalSlide);
    }
    Cell* raw = cell.get();
    const auto remeasure = [this, raw] { measure(*raw); };
    connect(item, &QQuickItem::implicitHeightChanged, cell->container, remeasure);
    connect(item, &QQuickItem::heightChanged, cell->container, remeasure);
    measure(*raw);
    return cell;
}

void MessageListView::destroyCell(std::unique_ptr<Cell> cell) {
    if (!cell) {
        return;
    }
    // Disconnects its reports before anything else can reach it.
    cell->container->disconnect();
    if (cell->item) {
        cell->item->disconnect(cell->container);
    }
    cell->container->setVisible(false);
    cell->container->setParentItem(nullptr);
    // Deleted now rather than on the loop's next turn: the pass goes on to make the rows that
    // come in, and rows kept until then would hold the old place's rows beside the new ones (a
    // jump, or the rows a long thread's every turn scrolls away), each row's view raising the
    // heap's peak by a megabyte or so. Passes run from a queued call, never from a row's own
    // handler, so nothing of the row is on the stack.
    delete cell->container;
}

void MessageListView::measure(Cell& cell) {
    if (!layout_ || !cell.item) {
        return;
    }
    const double h =
        cell.item->implicitHeight() > 0 ? cell.item->implicitHeight() : cell.item->height();
    layout_->reportHeight(cell.id, h, width());
}

void MessageListView::place() {
    if (!layout_) {
        return;
    }
    auto& L = *layout_;
    const double top = L.contentY();
    const double bottom = top + L.viewportHeight();
    auto [first, last] = L.visibleRows();
    if (first < last) {
        while (first > 0 && L.rowTop(first) > top - loadMargin) {
            --first;
        }
        while (last < L.rowCount() && L.rowTop(last) < bottom + loadMargin) {
            ++last;
        }
    }
    const auto pinned = L.pinnedRow();

    std::vector<int> rows;
    for (int r = first; r < last; ++r) {
        rows.push_back(r);
    }
    if (pinned && (pinned->first < first || pinned->first >= last)) {
        rows.push_back(pinned->first);
    }
    MessageListIDSet needed;
    for (int r : rows) {
        needed.insert(L.idAt(r));
    }
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!needed.count(it->first)) {
            // Out of the list first: what the row's deletion runs sees only the rows loaded.
            auto leaving = std::move(it->second);
            cells_.erase(it++);
            destroyCell(std::move(leaving));
        } else {
            ++it;
        }
    }
    const double w = width();
    content_->setY(-top);
    content_->setWidth(w);
    for (int r : rows) {
        const auto& id = L.idAt(r);
        auto it = cells_.find(id);
        if (it == cells_.end()) {
            auto made = makeCell(id, r);
            if (!made) {
                continue;
            }
            it = cells_.emplace(id, std::move(made)).first;
        }
        Cell& cell = *it->second;
        const bool isPinned = pinned && pinned->first == r;
        const double y = isPinned ? pinned->second : L.rowTop(r);
        cell.container->setPosition(QPointF(0, y));
        cell.container->setSize(QSizeF(w, L.rowHeight(r)));
        cell.container->setZ(isPinned ? 2 : cell.state->isRaised() ? 1 : 0);
        if (cell.item && cell.item->width() != w) {
            cell.item->setWidth(w);
        }
        const int modelRow = id.isMessage() ? modelRowOf(r) : -1;
        if (modelRow != cell.modelRow) {
            cell.modelRow = modelRow;
            if (cell.item && cell.item->metaObject()->indexOfProperty("index") >= 0) {
                cell.item->setProperty("index", modelRow);
            }
        }
        cell.state->update(L.isScrolling(), isPinned);
    }
    if (L.contentY() != lastContentY_) {
        lastContentY_ = L.contentY();
        emit contentYChanged();
    }
    if (L.contentHeight() != lastContentHeight_) {
        lastContentHeight_ = L.contentHeight();
        emit contentHeightChanged();
    }
    emit layoutPassed();
}

void MessageListView::startArrival(const MessageListID& id, double delay) {
    auto it = cells_.find(id);
    if (it == cells_.end() || !it->second->item) {
        return;
    }
    QPointer<QQuickItem> item = it->second->item;
    QPointer<MessageCellState> state = it->second->state;
    const bool slide = !reduceMotion_;
    QTimer::singleShot(static_cast<int>(delay * 1000), it->second->container, [item, state, slide] {
        if (!item || !state) {
            return;
        }
        state->setArriving(false);
        auto* group = new QParallelAnimationGroup(item);
        auto* fade = new QPropertyAnimation(item, "opacity", group);
        fade->setEndValue(1.0);
        fade->setDuration(arrivalMilliseconds);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        if (slide) {
            auto* rise = new QPropertyAnimation(item, "y", group);
            rise->setEndValue(0.0);
            rise->setDuration(arrivalMilliseconds);
            rise->setEasingCurve(QEasingCurve::OutCubic);
        }
        group->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void MessageListView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (layout_ && newGeometry.size() != oldGeometry.size()) {
        layout_->resize(newGeometry.width(), newGeometry.height());
    }
}

} // namespace torvane::messages

#include "moc_MessageListView.cpp"
