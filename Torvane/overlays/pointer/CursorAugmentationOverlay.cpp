#include "Torvane/overlays/pointer/CursorAugmentationOverlay.h"

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/overlays/cards/InteractionOverlayContent.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "Torvane/runtime/JSONValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace torvane::overlays {

namespace {

QString qtext(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

std::string CursorInputActions::kind() const {
    return std::visit(
        [](const auto& actions) -> std::string {
            using T = std::decay_t<decltype(actions)>;
            if constexpr (std::is_same_v<T, TurnOn>) {
                return "turnOn";
            } else if constexpr (std::is_same_v<T, Answer>) {
                return "answer";
            } else if constexpr (std::is_same_v<T, Run>) {
                return "run";
            } else {
                return "reply";
            }
        },
        value);
}

CursorPresentationKey CursorPresentationKey::of(const CursorOverlayParameters& p, double scale) {
    CursorPresentationKey key;
    key.title = p.title;
    key.label = p.label;
    key.actionError = p.actionError;
    key.accessMessage = p.accessMessage;
    key.suggestionAction = p.suggestionAction;
    key.isExecutionNotice = p.isExecutionNotice;
    if (p.dismissal) {
        key.dismissalLabel = p.dismissal->label;
    }
    key.opensChat = static_cast<bool>(p.onOpenChat);
    key.opensResult = static_cast<bool>(p.onOpenResult);
    key.hasInlineActions = p.inlineActions.has_value();
    key.actionID = p.actionID;
    key.labelFontSize = p.labelFontSize;
    key.disablesActions = p.disablesActions;
    key.chatID = p.chatID;
    key.scale = scale;
    return key;
}

bool CursorPresentationKey::matches(const CursorOverlayParameters& p, double s) const {
    const bool sameDismissal =
        p.dismissal ? dismissalLabel == p.dismissal->label : !dismissalLabel.has_value();
    return suggestionAction == p.suggestionAction && isExecutionNotice == p.isExecutionNotice &&
           opensChat == static_cast<bool>(p.onOpenChat) &&
           opensResult == static_cast<bool>(p.onOpenResult) &&
           hasInlineActions == p.inlineActions.has_value() && labelFontSize == p.labelFontSize &&
           disablesActions == p.disablesActions && scale == s && sameDismissal &&
           actionID == p.actionID && chatID == p.chatID && title == p.title && label == p.label &&
           actionError == p.actionError && accessMessage == p.accessMessage;
}

CursorCardGeometry CursorCardGeometry::of(const std::optional<std::string>& title,
                                          const std::string& text,
                                          const std::optional<std::string>& accessMessage,
                                          double scale) {
    // The detail card's own fonts and measure, so that the first panel matches the card; the
    // card's height report corrects what the rendered Markdown changes.
    using Content = InteractionOverlayContent;
    const double s = scale;
    const double width = std::max(1.0, textWidth * s);
    double body = 11 * s;
    if (title) {
        body +=
            3 * s + Content::height(QString::fromStdString(*title), Content::titleFont(s), width);
    }
    body += Content::height(QString::fromStdString(text), Content::textFont(s), width);
    if (accessMessage) {
        body += (text.empty() ? 0 : 3 * s) + Content::height(QString::fromStdString(*accessMessage),
                                                             Content::accessFont(s), width);
    }
    CursorCardGeometry g;
    g.naturalBody = body;
    g.width = (cardWidth + 6) * s + 2 * effectMargin;
    g.height = chrome * s + std::min(bodyCap * s, body) + 2 * effectMargin;
    return g;
}

QSizeF CursorCardGeometry::panelFor(double cardHeight, double scale) {
    return {(cardWidth + 6) * scale + 2 * effectMargin, cardHeight + 2 * effectMargin};
}

CursorAugmentationOverlay::CursorAugmentationOverlay(std::unique_ptr<CursorOverlayPanel> panel,
                                                     Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , panel_(std::move(panel))
    , deps_(std::move(dependencies)) {
    environment_ = new OverlayEnvironment(this);
    environment_->setAnalytics(deps_.analytics);
    // The card and its run action mark themselves on the pointer's surface.
    environment_->setWalkthroughSurface(QStringLiteral("cursor"));
}

CursorAugmentationOverlay::~CursorAugmentationOverlay() {
    *alive_ = false;
    panel_->hide();
}

double CursorAugmentationOverlay::currentScale() const {
    return deps_.scale ? deps_.scale() : 1.0;
}

void CursorAugmentationOverlay::update(CursorOverlayParameters parameters) {
    const bool iconChangedNow = parameters.icon != parameters_.icon ||
                                parameters.labelFontSize != parameters_.labelFontSize ||
                                parameters.rightClickReminder != parameters_.rightClickReminder;
    const bool collapseChangedNow = parameters.collapse != parameters_.collapse;
    // The callbacks are always the newest, whatever is shown.
    parameters_ = std::move(parameters);
    if (iconChangedNow) {
        emit iconChanged();
    }
    if (collapseChangedNow) {
        emit collapseChanged();
    }
    if (!parameters_.isVisible) {
        panel_->hide();
        geometry_.reset();
        return;
    }
    if (parameters_.isDetailPresented && parameters_.label) {
        panel_->sampleBackground(std::nullopt);
        const double scale = currentScale();
        if (panel_->presentedKey && panel_->presentedKey->matches(parameters_, scale)) {
            return;
        }
        auto key = CursorPresentationKey::of(parameters_, scale);
        panel_->presentedKey = key;
        card_ = std::move(key);
        showCard();
        return;
    }
    panel_->presentedKey.reset();
    showIcon();
}

void CursorAugmentationOverlay::showIcon() {
    geometry_.reset();
    const auto size = deps_.iconSize ? deps_.iconSize(parameters_.icon, parameters_.labelFontSize,
                                                      parameters_.rightClickReminder)
                                     : QSizeF(34, 26);
    panel_->show(size, {iconOffset, iconOffset}, {0, 0}, true, false, false,
                 CursorOverlayPanel::Content::icon);
    const auto& id = parameters_.actionID;
    if (id && !parameters_.isExecutionNotice && panel_->impressionID != id) {
        if (deps_.analytics) {
            deps_.analytics->capture("suggestion_impression",
                                     {{"chatId", *id}, {"surface", "cursor"}});
        }
        panel_->impressionID = id;
    }
    panel_->sampleBackground(QRectF(QPointF(0, 0), size));
}

void CursorAugmentationOverlay::showCard() {
    const double s = card_.scale;
    geometry_ = CursorCardGeometry::of(card_.title, card_.label.value_or(std::string()),
                                       card_.accessMessage, s);
    dismissalDisabled_ = parameters_.dismissal && parameters_.dismissal->isDisabled;
    footer_ = parameters_.inlineActions ? parameters_.inlineActions->kind() : std::string();
    // The controls reach the newest hooks through this object, not the ones of this build.
    OverlayContext context;
    context.chatID = card_.chatID;
    context.presentedIn = PresentedIn::cursor;
    context.acted = [this, alive = std::weak_ptr<bool>(alive_)](OverlayOutcome outcome) {
        const auto held = alive.lock();
        if (!held || !*held) {
            return std::function<void()>([] {});
        }
        auto acted = parameters_.onActed;
        return acted(outcome);
    };
    environment_->setContext(std::move(context));
    if (card_.dismissalLabel) {
        environment_->setDismissal(
            OverlayDismissal{*card_.dismissalLabel, dismissalDisabled_, [this] { dismiss(); }});
    } else {
        environment_->setDismissal(std::nullopt);
    }
    ++cardRevision_;
    emit cardChanged();
    panel_->show({geometry_->width, geometry_->height}, {0, 0},
                 {CursorCardGeometry::anchor, CursorCardGeometry::anchor}, false, true, true,
                 CursorOverlayPanel::Content::card);
}

void CursorAugmentationOverlay::accept() {
    if (!card_.disablesActions) {
        // A copy: the action may hand the card a new state that replaces this one.
        auto action = parameters_.onSuggestionAccepted;
        action();
    }
}

void CursorAugmentationOverlay::minimize() {
    auto action = parameters_.onDetailDismissed;
    action();
}

void CursorAugmentationOverlay::dismiss() {
    if (parameters_.dismissal && !parameters_.dismissal->isDisabled &&
        parameters_.dismissal->action) {
        auto action = parameters_.dismissal->action;
        action();
    }
}

void CursorAugmentationOverlay::openChat() {
    if (parameters_.onOpenChat) {
        auto action = parameters_.onOpenChat;
        action();
    }
}

void CursorAugmentationOverlay::openResult() {
    if (parameters_.onOpenResult) {
        auto action = parameters_.onOpenResult;
        action();
    }
}

void CursorAugmentationOverlay::runTurnOn() {
    if (parameters_.inlineActions) {
        if (const auto* turnOn =
                std::get_if<CursorInputActions::TurnOn>(&parameters_.inlineActions->value);
            turnOn && turnOn->action) {
            auto action = turnOn->action;
            action();
        }
    }
}

void CursorAugmentationOverlay::submitted() {
    if (parameters_.inlineActions && parameters_.inlineActions->onSubmitted) {
        auto done = parameters_.inlineActions->onSubmitted;
        done();
    }
}

void CursorAugmentationOverlay::openThread() {
    if (parameters_.inlineActions && parameters_.inlineActions->openThread) {
        auto action = parameters_.inlineActions->openThread;
        action();
    }
}

void CursorAugmentationOverlay::openFooterResult() {
    if (parameters_.inlineActions) {
        if (const auto* reply =
                std::get_if<CursorInputActions::Reply>(&parameters_.inlineActions->value);
            reply && reply->onOpenResult) {
            auto action = reply->onOpenResult;
            action();
        }
    }
}

namespace {
template <class Record>
QVariantMap recordMap(const Record& record) {
    const auto text = QByteArray::fromStdString(runtime::JSONValue::encode(record).text());
    return QJsonDocument::fromJson(text).object().toVariantMap();
}
} // namespace

QVariantMap CursorAugmentationOverlay::footerRecord() const {
    if (!parameters_.inlineActions) {
        return {};
    }
    const auto& value = parameters_.inlineActions->value;
    if (const auto* run = std::get_if<CursorInputActions::Run>(&value)) {
        return recordMap(run->suggestion);
    }
    if (const auto* answer = std::get_if<CursorInputActions::Answer>(&value)) {
        return recordMap(answer->request);
    }
    return {};
}

QString CursorAugmentationOverlay::footerChatID() const {
    if (parameters_.inlineActions) {
        if (const auto* answer =
                std::get_if<CursorInputActions::Answer>(&parameters_.inlineActions->value)) {
            return QString::fromStdString(answer->chatID);
        }
    }
    return {};
}

QString CursorAugmentationOverlay::footerItemID() const {
    if (parameters_.inlineActions) {
        if (const auto* reply =
                std::get_if<CursorInputActions::Reply>(&parameters_.inlineActions->value);
            reply && reply->item) {
            return QString::fromStdString(reply->item->id);
        }
    }
    return {};
}

bool CursorAugmentationOverlay::footerOpensResult() const {
    if (parameters_.inlineActions) {
        if (const auto* reply =
                std::get_if<CursorInputActions::Reply>(&parameters_.inlineActions->value)) {
            return static_cast<bool>(reply->onOpenResult);
        }
    }
    return false;
}

void CursorAugmentationOverlay::reportHeight(double height) {
    const double s = card_.scale;
    QTimer::singleShot(0, this, [this, alive = std::weak_ptr<bool>(alive_), height, s] {
        const auto held = alive.lock();
        if (!held || !*held || !panel_->isVisible() || !panel_->presentedKey) {
            return;
        }
        panel_->resizePreservingTopLeft(CursorCardGeometry::panelFor(height, s));
    });
}

void CursorAugmentationOverlay::markActed(const QString& outcome) {
    if (const auto o = outcomeNamed(outcome.toStdString())) {
        auto acted = parameters_.onActed;
        acted(*o);
    }
}

QString CursorAugmentationOverlay::reminder() const {
    return parameters_.rightClickReminder ? parameters_.rightClickReminder->name() : QString();
}
QString CursorAugmentationOverlay::title() const {
    return qtext(card_.title);
}
QString CursorAugmentationOverlay::text() const {
    return qtext(card_.label);
}
QString CursorAugmentationOverlay::errorMessage() const {
    return qtext(card_.actionError);
}
QString CursorAugmentationOverlay::accessMessage() const {
    return qtext(card_.accessMessage);
}
QString CursorAugmentationOverlay::suggestionAction() const {
    const auto name = suggestions::name(card_.suggestionAction);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}
QString CursorAugmentationOverlay::dismissalLabel() const {
    return qtext(card_.dismissalLabel);
}
QString CursorAugmentationOverlay::chatID() const {
    return qtext(card_.chatID);
}

std::optional<CollapseFrames> CursorAugmentationOverlay::collapseFrames() const {
    using onboarding::anchors::FirstSuggestionAnchor;
    using onboarding::anchors::FirstSuggestionSurface;
    using onboarding::anchors::FirstSuggestionTarget;
    // Where the card and its run action are on screen now, as they mark themselves; none while
    // either is not shown.
    const auto card = FirstSuggestionAnchor::screenFrame(
        FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor));
    const auto run = FirstSuggestionAnchor::screenFrame(
        FirstSuggestionTarget::run(FirstSuggestionSurface::cursor));
    if (!card || !run) {
        return std::nullopt;
    }
    return CollapseFrames{*card, *run};
}

} // namespace torvane::overlays

#include "moc_CursorAugmentationOverlay.cpp" // NOLINT(bugprone-suspicious-include)
