#include "Torvane/overlays/dock/AmbientDockCard.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/HomeItemDetailHost.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"

namespace torvane::overlays {

std::optional<OverlayDismissal> ambientDockCardDismissal(const PillState& state,
                                                         std::function<void()> reject) {
    if (state.dismissal() != PillState::Dismissal::rejectSuggestion) {
        return std::nullopt;
    }
    return OverlayDismissal{"Reject suggestion", state.suggestionIsBusy, std::move(reject)};
}

AmbientDockCard::AmbientDockCard(HomeItemDetailHost* host, Hooks hooks, QUrl meetingCardUrl,
                                 QObject* parent)
    : QObject(parent)
    , host_(host)
    , hooks_(std::move(hooks))
    , meetingCardUrl_(std::move(meetingCardUrl))
    , environment_(new OverlayEnvironment(this)) {
    environment_->setSurface(QStringLiteral("pill"));
    refresh();
}

AmbientDockCard::~AmbientDockCard() = default;

QString AmbientDockCard::itemID() const {
    return item_ ? QString::fromStdString(item_->homeItemID) : QString();
}

void AmbientDockCard::refresh() {
    // The card grows half as far as the Home window does.
    const double z = 1 + ((hooks_.homeZoom ? hooks_.homeZoom() : 1.0) - 1) * 0.5;
    if (z != zoom_) {
        zoom_ = z;
        emit zoomChanged();
    }
    auto item = hooks_.openItem ? hooks_.openItem() : std::nullopt;
    std::optional<PillState> state;
    if (item && hooks_.state) {
        state = hooks_.state(item->homeItemID);
    }
    // The control as the card shows it; a new one is handed over only when that changes.
    std::optional<std::pair<std::string, bool>> shown;
    std::optional<OverlayDismissal> dismissal;
    if (state) {
        dismissal = ambientDockCardDismissal(*state, [this] {
            if (hooks_.dismissOpenItem) {
                hooks_.dismissOpenItem(contracts::OverlayDismissMethod::closeButton);
            }
        });
        if (dismissal) {
            shown = std::pair(dismissal->label, dismissal->isDisabled);
        }
    }
    if (item != item_) {
        OverlayContext context;
        if (item) {
            context.chatID = item->chatID;
            context.presentedIn = PresentedIn::pill;
            const std::string id = item->homeItemID;
            context.acted = [this, id](OverlayOutcome outcome) {
                return hooks_.cardActed ? hooks_.cardActed(id, outcome)
                                        : std::function<void()>([] {});
            };
        }
        environment_->setContext(std::move(context));
    }
    if (item != item_ || shown != dismissalShown_) {
        environment_->setDismissal(std::move(dismissal));
        dismissalShown_ = shown;
    }
    if (item != item_) {
        item_ = std::move(item);
        emit itemChanged();
    }
}

void AmbientDockCard::setPointerInside(bool inside) {
    if (hooks_.isCardHovered && hooks_.setCardHovered && hooks_.isCardHovered() != inside) {
        hooks_.setCardHovered(inside);
    }
    if (!item_) {
        return;
    }
    const auto& hook = inside ? hooks_.hover : hooks_.endHover;
    if (hook) {
        hook(item_->homeItemID);
    }
}

void AmbientDockCard::minimize() {
    if (hooks_.dismissOpenItem) {
        hooks_.dismissOpenItem(contracts::OverlayDismissMethod::minimize);
    }
}

void AmbientDockCard::dismiss(const QString& method) {
    const auto known = contracts::enumValue<contracts::OverlayDismissMethod>(method.toStdString());
    if (known && hooks_.dismissOpenItem) {
        hooks_.dismissOpenItem(*known);
    }
}

void AmbientDockCard::close() {
    if (hooks_.closeOpenItem) {
        hooks_.closeOpenItem(OverlayOutcome::other);
    }
}

void AmbientDockCard::openThread() {
    if (!item_ || !host_) {
        return;
    }
    if (auto item = host_->home().item(item_->homeItemID)) {
        host_->openChat(*item, std::nullopt, false);
    }
}

bool AmbientDockCard::isOpen(const QString& itemID) const {
    const auto open = hooks_.openItem ? hooks_.openItem() : std::nullopt;
    return open && QString::fromStdString(open->homeItemID) == itemID;
}

meetings::MeetingsModel* AmbientDockCard::meetings() const {
    return host_ ? host_->home().meetingsModel() : nullptr;
}

} // namespace torvane::overlays

#include "moc_AmbientDockCard.cpp" // NOLINT(bugprone-suspicious-include)
