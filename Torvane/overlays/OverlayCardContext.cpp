#include "Torvane/overlays/OverlayCardContext.h"

namespace torvane::overlays {

namespace {
QString contextText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

OverlayCardContext::OverlayCardContext(QObject* parent)
    : QObject(parent) {}

void OverlayCardContext::setChatId(const QString& chatID) {
    std::optional<std::string> next;
    if (!chatID.isEmpty()) {
        next = chatID.toStdString();
    }
    if (context_.chatID != next) {
        context_.chatID = std::move(next);
        emit contextChanged();
    }
}

QString OverlayCardContext::presentedInText() const {
    return context_.presentedIn ? contextText(chat::name(*context_.presentedIn)) : QString();
}

void OverlayCardContext::setPresentedInText(const QString& place) {
    setPresentedIn(chat::presentedInNamed(place.toStdString()));
}

void OverlayCardContext::setPresentedIn(std::optional<PresentedIn> place) {
    if (context_.presentedIn != place) {
        context_.presentedIn = place;
        emit contextChanged();
    }
}

void OverlayCardContext::setDismissLabel(const QString& label) {
    if (dismissLabel_ != label) {
        dismissLabel_ = label;
        emit dismissalChanged();
    }
}

void OverlayCardContext::setDismissDisabled(bool disabled) {
    if (dismissDisabled_ != disabled) {
        dismissDisabled_ = disabled;
        emit dismissalChanged();
    }
}

void OverlayCardContext::setZoom(double zoom) {
    if (zoom > 0 && zoom_ != zoom) {
        zoom_ = zoom;
        emit zoomChanged();
    }
}

OverlayContext OverlayCardContext::context() const {
    OverlayContext c = context_;
    if (acted) {
        c.acted = acted;
    }
    return c;
}

std::optional<OverlayDismissal> OverlayCardContext::dismissal() const {
    if (!hasDismissal()) {
        return std::nullopt;
    }
    return OverlayDismissal{dismissLabel_.toStdString(), dismissDisabled_, onDismiss};
}

void OverlayCardContext::reportInputError(std::optional<std::string> message) {
    const QString text = message ? QString::fromStdString(*message) : QString();
    if (inputError_ != text) {
        inputError_ = text;
        emit inputErrorChanged();
    }
}

void OverlayCardContext::dismiss() {
    if (!hasDismissal() || dismissDisabled_) {
        return;
    }
    if (onDismiss) {
        onDismiss();
    }
    emit dismissRequested();
}

} // namespace torvane::overlays
