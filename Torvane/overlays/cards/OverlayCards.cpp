#include "Torvane/overlays/cards/OverlayCards.h"

#include "Torvane/overlays/cards/CardActionRows.h"
#include "Torvane/overlays/cards/InteractionOverlayContent.h"

#include <QDateTime>

namespace torvane::overlays {

namespace {

using Layout = InteractionDetailOverlayLayout;

std::optional<QString> optionalText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return std::nullopt;
    }
    auto text = value.toString();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<double> optionalNumber(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

double OverlayCards::scrollerWidth() {
    return Layout::scrollerWidth;
}

QFont OverlayCards::textFont(double zoom, int /*revision*/) const {
    return InteractionOverlayContent::textFont(zoom);
}

QFont OverlayCards::titleFont(double zoom, int /*revision*/) const {
    return InteractionOverlayContent::titleFont(zoom);
}

QFont OverlayCards::accessFont(double zoom, int /*revision*/) const {
    return InteractionOverlayContent::accessFont(zoom);
}

QFont OverlayCards::captionFont(double zoom, int /*revision*/) const {
    return InteractionOverlayContent::captionFont(zoom);
}

QSizeF OverlayCards::contentSize(const QVariant& title, const QString& text,
                                 const QVariant& accessMessage, double zoom, double topInset,
                                 const QVariant& maximumTextWidth, double titleOverhang) const {
    return InteractionOverlayContent::size(optionalText(title), text, optionalText(accessMessage),
                                           home::HomeCardSizes(zoom), topInset,
                                           optionalNumber(maximumTextWidth), titleOverhang);
}

double OverlayCards::scrollGutter(bool growsDownward) const {
    return Layout::scrollGutter(growsDownward);
}

double OverlayCards::textWidth(double zoom, double width, bool growsDownward) const {
    return Layout::textWidth(home::HomeCardSizes(zoom), width, growsDownward);
}

double OverlayCards::contentHeight(double zoom, bool growsDownward,
                                   const QVariant& maximumContentHeight,
                                   double naturalContentHeight, double footerHeight) const {
    return Layout::contentHeight(home::HomeCardSizes(zoom), growsDownward,
                                 optionalNumber(maximumContentHeight), naturalContentHeight,
                                 footerHeight);
}

bool OverlayCards::reportsHeight(const QVariant& reported, double height) const {
    return Layout::reportsHeight(optionalNumber(reported), height);
}

QVariantMap OverlayCards::suggestionRow(const QString& state, bool hasOpenChat,
                                        bool hasDismissal) const {
    const auto known = suggestionActionState(state.toStdString())
                           .value_or(suggestions::SuggestionActionState::checkAccess);
    const auto row = overlays::suggestionRow(known, hasOpenChat, hasDismissal);
    return {{"dismissOnly", row.dismissOnly}, {"showsOpenChat", row.showsOpenChat},
            {"showsRun", row.showsRun},       {"runEnabled", row.runEnabled},
            {"runSpins", row.runSpins},       {"showsDismiss", row.showsDismiss}};
}

QVariantMap OverlayCards::resultRow(bool hasOpenThread, bool hasOpenResult,
                                    bool hasDismissal) const {
    const auto row = overlays::resultRow(hasOpenThread, hasOpenResult, hasDismissal);
    return {{"showsOpenThread", row.showsOpenThread},
            {"showsGroup", row.showsGroup},
            {"showsOpenResult", row.showsOpenResult},
            {"showsDismiss", row.showsDismiss}};
}

QVariantMap OverlayCards::textButtonLook(bool enabled, bool hovered, bool pressed) const {
    const auto look = overlays::textButtonLook(enabled, hovered, pressed);
    return {{"backgroundOpacity", look.backgroundOpacity}, {"opacity", look.opacity}};
}

int OverlayCards::pulseWait() const {
    return pulseWait(QDateTime::currentMSecsSinceEpoch());
}

double OverlayCards::actionRowHeight(double zoom) const {
    return overlays::actionRowHeight(home::HomeCardSizes(zoom));
}

void OverlayCards::act(OverlayEnvironment* environment, const QString& controlID,
                       const QJSValue& handler) const {
    if (environment) {
        environment->act(controlID, handler);
        return;
    }
    actOn(QStringLiteral("overlay"), controlID, handler);
}

void OverlayCards::actOn(const QString& surface, const QString& controlID,
                         const QJSValue& handler) const {
    identity::NativeAnalytics::shared().action(controlID.toStdString(), surface.toStdString(), {},
                                               [handler] {
                                                   if (handler.isCallable()) {
                                                       QJSValue(handler).call();
                                                   }
                                               });
}

} // namespace torvane::overlays

#include "moc_OverlayCards.cpp" // NOLINT(bugprone-suspicious-include)
