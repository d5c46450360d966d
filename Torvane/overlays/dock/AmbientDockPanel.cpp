#include "Torvane/overlays/dock/AmbientDockPanel.h"

#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <utility>

namespace torvane::overlays {

namespace {

constexpr double railWidth = 52;
constexpr double screenInset = 16;
constexpr double railPadding = 8;
constexpr double dividerHeight = 5;

// The screen whose display the placement names; none when no screen has it.
std::optional<AmbientDockScreen> screenOf(const std::vector<AmbientDockScreen>& screens,
                                          std::uint32_t displayID) {
    for (const auto& s : screens) {
        if (s.displayID == displayID) {
            return s;
        }
    }
    return std::nullopt;
}

} // namespace

AmbientDockPanel::AmbientDockPanel(AmbientDockPanelModel& model, Dependencies dependencies,
                                   QObject* parent)
    : QObject(parent)
    , model_(model)
    , deps_(std::move(dependencies))
    , rail_(std::move(deps_.rail))
    , card_(std::move(deps_.card)) {
    Q_ASSERT(rail_ && card_);
    if (!deps_.scheduler) {
        deps_.scheduler = &identity::Scheduler::qt();
    }
    if (!deps_.homeZoom) {
        deps_.homeZoom = [] { return 1.0; };
    }
    if (!deps_.buttonsDown) {
        deps_.buttonsDown = [] { return false; };
    }
    const std::weak_ptr<bool> alive = alive_;
    // A click on the card pins its item.
    card_->onMouseDown = [this, alive] {
        if (!alive.expired()) {
            cardClicked();
        }
    };
    card_->onMoved = [this, alive] {
        if (!alive.expired()) {
            cardMoved();
        }
    };
    // The card's content reported a height: the next render measures it.
    card_->onContentResized = [this, alive] {
        if (!alive.expired()) {
            scheduleRender();
        }
    };
    model_.installPointerTests([this, alive] { return !alive.expired() && pointerInsideRail(); },
                               [this, alive] { return !alive.expired() && pointerInsideDetail(); });
    model_.observe([this, alive] {
        if (!alive.expired()) {
            scheduleRender();
        }
    });
}

AmbientDockPanel::~AmbientDockPanel() {
    remove();
}

void AmbientDockPanel::setRailOriginOverride(std::optional<QPointF> origin) {
    if (origin == railOriginOverride_) {
        return;
    }
    railOriginOverride_ = origin;
    render();
}

bool AmbientDockPanel::pointerInsideRail() const {
    return (deps_.pointer || knownPointer_) && rail_->isShown() && dockFrame_.contains(pointer());
}

bool AmbientDockPanel::pointerInsideDetail() const {
    return (deps_.pointer || knownPointer_) && card_->isShown() &&
           card_->frame().contains(pointer());
}

QPointF AmbientDockPanel::pointer() const {
    if (knownPointer_) {
        return *knownPointer_;
    }
    return deps_.pointer ? deps_.pointer() : QPointF();
}

void AmbientDockPanel::whenPointerKnown(std::function<void()> then) {
    if (then) {
        pointerWaiters_.push_back(std::move(then));
    }
    if (!deps_.askPointer) {
        pointerKnown(std::nullopt);
        return;
    }
    if (pointerAsked_) {
        return;
    }
    pointerAsked_ = true;
    const std::weak_ptr<bool> alive = alive_;
    deps_.askPointer([this, alive](QPointF pointer) {
        if (!alive.expired()) {
            pointerKnown(pointer);
        }
    });
}

void AmbientDockPanel::pointerKnown(std::optional<QPointF> pointer) {
    pointerAsked_ = false;
    knownPointer_ = pointer;
    const auto waiters = std::exchange(pointerWaiters_, {});
    if (std::exchange(keysAwaitPointer_, false)) {
        decideKeys();
    }
    for (const auto& then : waiters) {
        then();
    }
    knownPointer_.reset();
}

void AmbientDockPanel::decideKeys() {
    // Decided by the render that asked, unless the dock hid or its rail was moved since.
    if (deps_.setKeys && !removed_ && !railOriginOverride_ && rail_->isShown()) {
        deps_.setKeys(pointerInsideRail() || pointerInsideDetail());
    }
}

void AmbientDockPanel::cardClicked() {
    const auto open = model_.openItemID();
    if (open && model_.hasCard(*open) && model_.pinnedItemID() != open) {
        model_.pin(*open);
    }
}

void AmbientDockPanel::cardMoved() {
    const bool away = !isDetailBeside(dockFrame_);
    if (model_.isCardAway() != away) {
        model_.setCardAway(away);
    }
}

bool AmbientDockPanel::isDetailBeside(const QRectF& railFrame) const {
    const QRectF card = card_->frame();
    if (model_.placement().isLeft) {
        return std::abs(card.left() - railFrame.right()) < 1;
    }
    return std::abs(card.right() - railFrame.left()) < 1;
}

std::optional<QRectF> AmbientDockPanel::railFrame(const AmbientDockPanelPlace& placement,
                                                  int itemCount) const {
    const auto screens = deps_.screens ? deps_.screens() : std::vector<AmbientDockScreen>{};
    const auto screen = screenOf(screens, placement.displayID);
    if (!screen) {
        return std::nullopt;
    }
    const QRectF vf = screen->visibleFrame;
    const double r = model_.rowHeight();
    const double h =
        std::min((itemCount > 0 ? dividerHeight : 0) + r * (itemCount + 1) + 2 * railPadding,
                 vf.height() - 2 * screenInset);
    const double x =
        placement.isLeft ? vf.left() + screenInset : vf.right() - railWidth - screenInset;
    const double y = placement.isTop ? vf.top() + screenInset : vf.bottom() - h - screenInset;
    return QRectF(x, y, railWidth, h);
}

void AmbientDockPanel::scheduleRender() {
    if (removed_) {
        return;
    }
    const auto generation = ++renderGeneration_;
    renderPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != renderGeneration_) {
                return;
            }
            renderPending_ = false;
            render();
        },
        Qt::QueuedConnection);
}

void AmbientDockPanel::render() {
    if (removed_) {
        return;
    }
    ++renders_;
    // A render now answers every request made before it.
    ++renderGeneration_;
    renderPending_ = false;
    if (!model_.isVisible()) {
        hide();
        return;
    }
    const auto screens = deps_.screens ? deps_.screens() : std::vector<AmbientDockScreen>{};
    const AmbientDockPanelPlace placement = model_.placement();
    auto screen = screenOf(screens, placement.displayID);
    if (!screen && !screens.empty()) {
        screen = screens.front();
    }
    if (!screen) {
        // Nothing to show the dock on: hidden until a screen comes (a screen change renders).
        hide();
        return;
    }
    const QRectF vf = screen->visibleFrame;
    const bool top = placement.isTop;
    const bool left = placement.isLeft;

    const QSizeF open = model_.openPanelSize();
    const bool showsHide = model_.showsHideRow();
    const QSizeF size(model_.showsIconLabels() ? open.width() : railWidth, model_.dockHeight());
    const QPointF resting(left ? vf.left() + screenInset : vf.right() - size.width() - screenInset,
                          top ? vf.top() + screenInset : vf.bottom() - size.height() - screenInset);

    if (!renderedPlacement_ || *renderedPlacement_ != placement) {
        renderedPlacement_ = placement;
        presentedItemID_.reset();
    }

    const QRectF old = dockFrame_;
    dockFrame_ = QRectF(railOriginOverride_.value_or(resting), size);

    // The rail window keeps the largest size it had until a moment after the rail last changed
    // size, so that the folding rail animates inside it.
    if (railOriginOverride_ || model_.isRepositioning()) {
        heldRelease_.cancel();
        heldWindowSize_.reset();
    } else if (rail_->isShown() && !old.isNull() && old.size() != size) {
        const QSizeF held = heldWindowSize_.value_or(old.size());
        heldWindowSize_ =
            QSizeF(std::max(size.width(), held.width()), std::max(size.height(), held.height()));
        heldRelease_.cancel();
        const std::weak_ptr<bool> alive = alive_;
        heldRelease_ = deps_.scheduler->after(openAnimationHold, [this, alive] {
            if (alive.expired()) {
                return;
            }
            heldWindowSize_.reset();
            render();
        });
    }

    const QSizeF window = heldWindowSize_
                              ? QSizeF(std::max(heldWindowSize_->width(), size.width()),
                                       std::max(heldWindowSize_->height(), size.height()))
                              : size;
    // Anchored at its corner side, the window grows and shrinks toward the screen's interior.
    const QRectF railWindow(left ? dockFrame_.left() : dockFrame_.right() - window.width(),
                            top ? dockFrame_.top() : dockFrame_.bottom() - window.height(),
                            window.width(), window.height());
    if (rail_->frame() != railWindow) {
        rail_->setFrame(railWindow);
    }
    const QRectF content(left ? 0 : window.width() - open.width(),
                         top ? 0 : window.height() - open.height(), open.width(), open.height());
    if (rail_->contentFrame() != content) {
        rail_->setContentFrame(content);
    }

    const auto openID = model_.openItemID();
    if (!openID) {
        if (card_->isShown()) {
            hideCard();
            if (model_.isCardHovered()) {
                model_.setCardHovered(false);
            }
            if (model_.isCardAway()) {
                model_.setCardAway(false);
            }
        }
    } else {
        const bool fresh = !(presentedItemID_ == openID && card_->isShown());
        const double r = model_.rowHeight();
        const int index = model_.rowOfItem(*openID).value_or(0);
        const double centre = dockFrame_.top() + railPadding + (top ? r + dividerHeight : 0) +
                              (showsHide && !top ? r : 0) + (index + 0.5) * r;
        const double z = 1 + (deps_.homeZoom() - 1) * 0.5;
        const double largestWidth = 323 * z + 2 * 8.5 * z + 2 * 3 * z;
        const double largestHeight = std::max(vf.height() - 2 * screenInset, 1.0);
        const QSizeF fitting = card_->fittingSize(fresh);
        const QSizeF cardSize(std::min(std::max(std::ceil(fitting.width()), 1.0), largestWidth),
                              std::min(std::max(std::ceil(fitting.height()), 1.0), largestHeight));
        const QRectF shownCard = card_->frame();
        const bool kept = !fresh;
        double x = 0;
        double y = 0;
        if (!kept) {
            x = left ? dockFrame_.right() : dockFrame_.left() - cardSize.width();
            // The top inset wins over the bottom one when the card does not fit.
            y = std::max(vf.top() + screenInset,
                         std::min(vf.bottom() - screenInset - cardSize.height(),
                                  centre - cardSize.height() / 2));
        } else {
            // Where the user left it, its top-left corner kept; beside the rail, it follows the
            // rail sideways.
            x = shownCard.left();
            y = shownCard.top();
            if (isDetailBeside(old)) {
                x += left ? dockFrame_.right() - old.right() : dockFrame_.left() - old.left();
            }
        }
        // Its bottom never below the inset.
        y = std::min(vf.bottom() - screenInset - cardSize.height(), y);
        const QRectF cardFrame(QPointF(x, y), cardSize);
        if (shownCard != cardFrame && (!kept || !deps_.buttonsDown())) {
            card_->setFrame(cardFrame);
            const QRectF inner(QPointF(0, 0), cardSize);
            if (card_->contentFrame() != inner) {
                card_->setContentFrame(inner);
            }
        }
        presentedItemID_ = openID;
        if (fresh && model_.isCardAway()) {
            model_.setCardAway(false);
        }
        if (!card_->isShown()) {
            card_->setShown(true);
            card_->setIgnoresMouse(false);
            card_->orderFront();
        }
        if (card_->isShown() && card_->isOnActiveDesktop()) {
            if (fresh && model_.openItemHasSuggestion() && deps_.analytics) {
                deps_.analytics->capture("suggestion_impression",
                                         {{"chatId", *openID}, {"surface", "dock"}});
            }
            model_.markRead(*openID);
        }
    }
    if (!rail_->isShown()) {
        showRail();
    }
    // Asking where the pointer is waits for the display server. While the rail is dragged or
    // springs into its corner it renders on every tick, under the pointer that pressed it, so
    // the keys are decided once it rests (that render clears the moved origin), when the
    // display server answers: it is still taking the moves of the spring then.
    if (deps_.setKeys && !railOriginOverride_) {
        keysAwaitPointer_ = true;
        whenPointerKnown(nullptr);
    }
}

void AmbientDockPanel::showRail() {
    // Showing or hiding the hosting view tells the walkthrough's marks in it, which report it.
    rail_->setShown(true);
    rail_->setContentHidden(false);
    rail_->orderFront();
}

void AmbientDockPanel::hideCard() {
    presentedItemID_.reset();
    card_->setShown(false);
    card_->setIgnoresMouse(true);
    if (deps_.giveBackKeys) {
        deps_.giveBackKeys();
    }
}

void AmbientDockPanel::hide() {
    keysAwaitPointer_ = false;
    ++renderGeneration_;
    renderPending_ = false;
    presentedItemID_.reset();
    heldRelease_.cancel();
    heldWindowSize_.reset();
    if (deps_.setKeys) {
        deps_.setKeys(false);
    }
    if (rail_->isShown()) {
        rail_->setShown(false);
    }
    rail_->setContentHidden(true);
    if (card_->isShown()) {
        card_->setShown(false);
    }
    card_->setIgnoresMouse(true);
    if (deps_.giveBackKeys) {
        deps_.giveBackKeys();
    }
}

void AmbientDockPanel::remove() {
    if (removed_) {
        return;
    }
    hide();
    removed_ = true;
    if (deps_.removeKeys) {
        deps_.removeKeys();
    }
    model_.observe(nullptr);
    model_.installPointerTests(nullptr, nullptr);
    rail_->orderOut();
    card_->orderOut();
}

void AmbientDockPanel::moveToActiveDesktop() {
    presentedItemID_.reset();
    render();
    if (!removed_ && model_.isVisible() && rail_->isShown()) {
        if (model_.openItemID()) {
            card_->orderFront();
        }
        rail_->orderFront();
    }
}

} // namespace torvane::overlays

#include "moc_AmbientDockPanel.cpp" // NOLINT(bugprone-suspicious-include)
