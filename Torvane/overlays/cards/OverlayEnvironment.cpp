#include "Torvane/overlays/cards/OverlayEnvironment.h"

#include <QQmlEngine>

namespace torvane::overlays {

void OverlayUndo::run() {
    if (auto undo = std::exchange(undo_, nullptr)) {
        undo();
    }
}

OverlayEnvironment::OverlayEnvironment(QObject* parent)
    : QObject(parent) {}

identity::NativeAnalytics& OverlayEnvironment::analytics() const {
    return analytics_ ? *analytics_ : identity::NativeAnalytics::shared();
}

void OverlayEnvironment::setContext(OverlayContext context) {
    context_ = std::move(context);
    emit contextChanged();
}

void OverlayEnvironment::setDismissal(std::optional<OverlayDismissal> dismissal) {
    dismissal_ = std::move(dismissal);
    emit dismissalChanged();
}

QString OverlayEnvironment::chatID() const {
    return context_.chatID ? QString::fromStdString(*context_.chatID) : QString();
}

void OverlayEnvironment::setChatID(const QString& chatID) {
    std::optional<std::string> next;
    if (!chatID.isEmpty()) {
        next = chatID.toStdString();
    }
    if (next == context_.chatID) {
        return;
    }
    context_.chatID = std::move(next);
    emit contextChanged();
}

QString OverlayEnvironment::presentedIn() const {
    if (!context_.presentedIn) {
        return {};
    }
    const auto raw = chat::name(*context_.presentedIn);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

void OverlayEnvironment::setPresentedIn(const QString& place) {
    const auto next = chat::presentedInNamed(place.toStdString());
    if (next == context_.presentedIn) {
        return;
    }
    context_.presentedIn = next;
    emit contextChanged();
}

void OverlayEnvironment::setWalkthroughSurface(const QString& surface) {
    if (surface != walkthroughSurface_) {
        walkthroughSurface_ = surface;
        emit walkthroughSurfaceChanged();
    }
}

void OverlayEnvironment::setSurface(const QString& surface) {
    if (surface == surface_) {
        return;
    }
    surface_ = surface;
    emit surfaceChanged();
}

QString OverlayEnvironment::dismissalLabel() const {
    return dismissal_ ? QString::fromStdString(dismissal_->label) : QString();
}

void OverlayEnvironment::setDismissalLabel(const QString& label) {
    if (label == dismissalLabel()) {
        return;
    }
    if (label.isEmpty()) {
        dismissal_.reset();
    } else if (dismissal_) {
        dismissal_->label = label.toStdString();
    } else {
        dismissal_ = OverlayDismissal{label.toStdString(), false, [this] { emit dismissed(); }};
    }
    emit dismissalChanged();
}

void OverlayEnvironment::setDismissalDisabled(bool disabled) {
    if (!dismissal_ || dismissal_->isDisabled == disabled) {
        return;
    }
    dismissal_->isDisabled = disabled;
    emit dismissalChanged();
}

QVariantMap OverlayEnvironment::properties() const {
    QVariantMap out;
    for (const auto& [key, value] : context_.properties()) {
        if (value.is_string()) {
            out.insert(QString::fromUtf8(key.data(), qsizetype(key.size())),
                       QString::fromUtf8(value.get_string().c_str()));
        }
    }
    return out;
}

void OverlayEnvironment::act(const std::string& controlID, const std::function<void()>& perform) {
    analytics().action(controlID, surface_.toStdString(), context_.properties(), perform);
}

void OverlayEnvironment::act(const QString& controlID, const QJSValue& handler) {
    act(controlID.toStdString(), [handler] {
        if (handler.isCallable()) {
            QJSValue(handler).call();
        }
    });
}

void OverlayEnvironment::dismiss() {
    if (dismissal_ && !dismissal_->isDisabled && dismissal_->action) {
        // A copy: the action may replace the dismissal.
        const auto action = dismissal_->action;
        action();
    }
}

OverlayUndo* OverlayEnvironment::acted(const QString& outcome) {
    std::function<void()> undo;
    if (const auto known = contracts::enumValue<OverlayOutcome>(outcome.toStdString())) {
        undo = context_.acted(*known);
    }
    auto* made = new OverlayUndo(std::move(undo));
    QQmlEngine::setObjectOwnership(made, QQmlEngine::JavaScriptOwnership);
    return made;
}

void OverlayEnvironment::reportInputError(const QString& message) {
    emit inputErrorReported(message);
}

} // namespace torvane::overlays

#include "moc_OverlayEnvironment.cpp" // NOLINT(bugprone-suspicious-include)
