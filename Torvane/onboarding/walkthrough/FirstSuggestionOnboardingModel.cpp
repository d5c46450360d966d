// The walkthrough's steps: starting, showing and leaving a step, the moment's effects, Next and
// Previous, and the ways it ends.

#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"

#include "Torvane/chat/ChatModel.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/showme/TourNote.h"
#include "Torvane/onboarding/walkthrough/WalkthroughLog.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "platform/windows/DisplayScreens.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcWalkthrough, "torvane.walkthrough")

namespace torvane::onboarding::walkthrough {

using overlays::OverlayOutcome;

FirstSuggestionOnboardingModel::FirstSuggestionOnboardingModel(
    overlays::CursorInteractionModel& cursor, overlays::AmbientDockModel& dock,
    identity::UserDefaults& defaults, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , cursor_(cursor)
    , dock_(dock)
    , defaults_(defaults)
    , deps_(std::move(dependencies))
    , analytics_(flow, steps, *deps_.analytics, *deps_.clock) {
    // The pointer's card opening at `pointer` is the step's own action.
    detailWatch_ = connect(&cursor_, &overlays::CursorInteractionModel::isDetailPresentedChanged,
                           this, &FirstSuggestionOnboardingModel::detailChanged);
}

FirstSuggestionOnboardingModel::~FirstSuggestionOnboardingModel() {
    *alive_ = false;
    stopDockBeat();
    stopAskTimer();
    stopThreadWatch();
}

home::HomeModel& FirstSuggestionOnboardingModel::home() const {
    return dock_.home();
}

// ---- state -------------------------------------------------------------------------------------

bool FirstSuggestionOnboardingModel::hasCompleted() const {
    return defaults_.boolValue(completionKey);
}

bool FirstSuggestionOnboardingModel::usesOnboardingSuggestions() const {
    return !defaults_.boolValue(completionKey) && !defaults_.boolValue(exitedKey);
}

void FirstSuggestionOnboardingModel::setHandedChatID(std::optional<std::string> chatID) {
    if (chatID != handedChatID_) {
        handedChatID_ = std::move(chatID);
        emit handedChatIDChanged();
    }
}

std::optional<std::string> FirstSuggestionOnboardingModel::handedThreadID() const {
    if (!handedChatID_) {
        return std::nullopt;
    }
    const auto& joined = home().chat().joined();
    const auto it = joined.find(*handedChatID_);
    return it != joined.end() ? it->second : *handedChatID_;
}

std::optional<platform::windows::DisplayScreen> FirstSuggestionOnboardingModel::dockScreen() const {
    if (!deps_.screens) {
        return std::nullopt;
    }
    return deps_.screens->screenNumbered(dock_.placement().displayID);
}

QString FirstSuggestionOnboardingModel::momentName() const {
    if (!moment_) {
        return {};
    }
    const auto text = name(*moment_);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString FirstSuggestionOnboardingModel::phaseName() const {
    const auto text = name(phase());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString FirstSuggestionOnboardingModel::stepTitle() const {
    const auto text = title(phase());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString FirstSuggestionOnboardingModel::suggestionIDText() const {
    return suggestion_ ? QString::fromStdString(suggestion_->id) : QString();
}

QString FirstSuggestionOnboardingModel::handedChatIDText() const {
    return handedChatID_ ? QString::fromStdString(*handedChatID_) : QString();
}

// ---- writing -----------------------------------------------------------------------------------

void FirstSuggestionOnboardingModel::setMoment(std::optional<Moment> moment) {
    const auto oldPhase = phase();
    const bool oldEnds = endsHere();
    const bool oldForward = canGoForward();
    const bool changedMoment = moment != moment_;
    const bool wasPresented = isPresented();
    moment_ = moment;
    // The effects follow every assignment, equal or not.
    cursor_.suspendsShortcuts = moment_.has_value();
    dock_.setPlacementLocked(moment_.has_value());
    if (peek_) {
        const bool locks = phase() == Phase::askAnywhere;
        if (peek_->locksDraft() != locks) {
            peek_->setLocksDraft(locks);
        }
    }
    syncWalkthroughSuggestion();
    if (changedMoment) {
        qCInfo(lcWalkthrough, "[walkthrough] moment %s",
               moment_ ? std::string(name(*moment_)).c_str() : "none");
        emit momentChanged();
    }
    if (oldPhase != phase()) {
        emit phaseChanged();
    }
    if (wasPresented != isPresented()) {
        emit isPresentedChanged();
    }
    if (oldEnds != endsHere()) {
        emit endsHereChanged();
    }
    if (oldForward != canGoForward()) {
        emit canGoForwardChanged();
    }
    emit changed();
}

void FirstSuggestionOnboardingModel::setSuggestion(
    std::optional<contracts::Suggestion> suggestion) {
    const bool changedID = (suggestion ? std::optional(suggestion->id) : std::nullopt) !=
                           (suggestion_ ? std::optional(suggestion_->id) : std::nullopt);
    suggestion_ = std::move(suggestion);
    syncWalkthroughSuggestion();
    if (changedID) {
        emit suggestionChanged();
    }
    emit changed();
}

void FirstSuggestionOnboardingModel::setNothingFound(bool found) {
    if (found != nothingFound_) {
        nothingFound_ = found;
        emit nothingFoundChanged();
    }
}

void FirstSuggestionOnboardingModel::syncWalkthroughSuggestion() {
    auto& feed = home().suggestions();
    std::optional<std::string> id;
    if (phase() == Phase::proactive && suggestion_) {
        id = suggestion_->id;
    }
    // Written only when it changes: every write tells the suggestion's views again.
    if (feed.walkthroughSuggestionID() != id) {
        feed.setWalkthroughSuggestionID(std::move(id));
    }
}

void FirstSuggestionOnboardingModel::setDockItem(std::optional<std::string> id) {
    // The dock rebuilds its rows on every write.
    dock_.setWalkthroughItemID(std::move(id));
}

// ---- entry points ------------------------------------------------------------------------------

void FirstSuggestionOnboardingModel::startAfterSetup() {
    if (moment_ || hasCompleted()) {
        return;
    }
    // Leaving it earlier does not keep it from starting after a setup; the run says it resumed.
    analytics_.begin("setup", false, defaults_.boolValue(exitedKey));
    show(Phase::showMe, "setup");
}

void FirstSuggestionOnboardingModel::resumeAfterRelaunch() {
    if (moment_ || !usesOnboardingSuggestions()) {
        return;
    }
    startAfterSetup();
}

void FirstSuggestionOnboardingModel::rearm() {
    if (moment_) {
        dismiss("replay_setup");
    }
    defaults_.remove(completionKey);
    defaults_.remove(exitedKey);
    emit changed();
}

void FirstSuggestionOnboardingModel::replay() {
    analytics_.begin("replay", true, false);
    show(Phase::showMe, "replay");
}

void FirstSuggestionOnboardingModel::start() {
    analytics_.begin("settings", hasCompleted(), false);
    show(Phase::showMe, "settings");
}

void FirstSuggestionOnboardingModel::finish() {
    complete();
}

void FirstSuggestionOnboardingModel::suggestionResolved() {
    if (moment_ == Moment::suggestionOpen) {
        complete();
    }
}

void FirstSuggestionOnboardingModel::complete() {
    defaults_.set(completionKey, true);
    analytics_.complete();
    if (onEnded) {
        onEnded();
    }
    dismiss("done");
}

void FirstSuggestionOnboardingModel::exit(const std::string& reason) {
    if (!defaults_.boolValue(completionKey) && !defaults_.boolValue(exitedKey)) {
        defaults_.set(exitedKey, true);
        if (onEnded) {
            onEnded();
        }
    }
    dismiss(reason);
}

void FirstSuggestionOnboardingModel::dismiss(const std::string& reason) {
    analytics_.exit(reason);
    if (!moment_) {
        // Nothing runs: the pointer, the dock and the peek are left as the user has them.
        return;
    }
    qCInfo(lcWalkthrough, "[walkthrough] ended: %s", reason.c_str());
    leave(phase(), Phase::idle);
    setMoment(std::nullopt);
    if (dockHop_) {
        dockHop_->setDotLevel(std::nullopt);
    }
    setSuggestion(std::nullopt);
    cursor_.dismiss(OverlayOutcome::other);
    setDockItem(std::nullopt);
    dock_.setRailHovered(false);
}

// ---- the steps ---------------------------------------------------------------------------------

void FirstSuggestionOnboardingModel::show(Phase next, const std::string& reason) {
    if (!analytics_.isActive()) {
        analytics_.begin(reason, hasCompleted(), false);
    }
    analytics_.view(name(next), rawValue(next), reason);
    const auto previous = moment_;
    if (next != phase()) {
        leave(phase(), next);
    }
    setMoment(walkthrough::start(next));
    if (dockHop_) {
        // A card flying into the dock is drawn among the spotlight's windows, not under its
        // dimming.
        dockHop_->setDotLevel(overlays::InteractionOverlayPanel::cursorLevel - 1);
    }
    switch (next) {
    case Phase::idle:
        break;
    case Phase::showMe:
        suggestionAsked_ = false;
        setNothingFound(false);
        setSuggestion(std::nullopt);
        setHandedChatID(std::nullopt);
        cursor_.dismiss(OverlayOutcome::other);
        if (peek_ && peek_->isPeeking()) {
            peek_->close();
        }
        if (!dock_.isVisible()) {
            dock_.toggle(contracts::DockToggleTrigger::playground);
        }
        dock_.closeOpenItem(OverlayOutcome::other);
        setDockItem(std::nullopt);
        playShowMe();
        break;
    case Phase::selectSend:
        cursor_.dismiss(OverlayOutcome::other);
        allowSelection(previous == Moment::read);
        break;
    case Phase::askAnywhere: {
        cursor_.dismiss(OverlayOutcome::other);
        dock_.closeOpenItem(OverlayOutcome::other);
        home().setDraft("");
        if (peek_) {
            QStringList examples;
            for (const auto& example : showme::TourNote::barExamples()) {
                examples.push_back(
                    QString::fromUtf8(example.data(), static_cast<qsizetype>(example.size())));
            }
            peek_->setTourExamples(std::move(examples));
        }
        setDockItem(std::string(openDock));
        startAskTimer();
        break;
    }
    case Phase::proactive:
        cursor_.dismiss(OverlayOutcome::other);
        showAtPointer();
        break;
    }
}

void FirstSuggestionOnboardingModel::leave(Phase old, Phase next) {
    switch (old) {
    case Phase::idle:
    case Phase::proactive:
        break;
    case Phase::showMe:
        // The pretend document stays for the selection.
        if (next != Phase::selectSend && onStopShowMe) {
            onStopShowMe();
        }
        break;
    case Phase::selectSend:
        stopDockBeat();
        if (moment_ == Moment::hoverRow || moment_ == Moment::dockCard) {
            dock_.closeOpenItem(OverlayOutcome::other);
        }
        setDockItem(std::nullopt);
        if (onStopShowMe) {
            onStopShowMe();
        }
        break;
    case Phase::askAnywhere:
        stopAskTimer();
        stopThreadWatch();
        if (peek_) {
            peek_->setTourExamples({});
        }
        setDockItem(std::nullopt);
        home().setWalkthroughThreadID(std::nullopt);
        if (peek_ && peek_->isPeeking()) {
            peek_->close();
        }
        break;
    }
}

void FirstSuggestionOnboardingModel::playShowMe() {
    const auto token = ++showMeToken_;
    if (!onShowMe) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // A demo closed for a newer showing still reports its end: only the newest one counts.
    auto current = [this, alive, token] {
        return !alive.expired() && token == showMeToken_ && phase() == Phase::showMe;
    };
    onShowMe(
        [this, current] {
            if (current()) {
                setMoment(Moment::doc);
            }
        },
        [this, current](bool finished) {
            if (!current()) {
                return;
            }
            analytics_.action(finished ? "show_me_done" : "show_me_stopped");
            if (finished) {
                setMoment(Moment::read);
            } else {
                show(Phase::selectSend, "show_me_stopped");
            }
        });
}

void FirstSuggestionOnboardingModel::allowSelection(bool typingRest) {
    if (!onSelectStep) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    onSelectStep(typingRest, [this, alive] {
        if (!alive.expired() && moment_ == Moment::writing) {
            setMoment(Moment::select);
        }
    });
}

void FirstSuggestionOnboardingModel::askForSuggestion() {
    if (suggestionAsked_) {
        return;
    }
    suggestionAsked_ = true;
    if (onWantsSuggestion) {
        onWantsSuggestion();
    }
}

void FirstSuggestionOnboardingModel::wrapUp() {
    cursor_.dismiss(OverlayOutcome::other);
    setMoment(Moment::allSet);
    // The Home already on screen is where the last callout points.
    if (auto* window =
            anchors::FirstSuggestionAnchor::window(anchors::FirstSuggestionTarget::mainApp());
        window && window->isVisible()) {
        return;
    }
    dock_.openHome();
}

// ---- Next and Previous -------------------------------------------------------------------------

void FirstSuggestionOnboardingModel::goForward() {
    if (!moment_ || endsHere()) {
        return;
    }
    switch (*moment_) {
    case Moment::opening:
    case Moment::doc:
        show(Phase::selectSend, "next");
        break;
    case Moment::read:
        show(Phase::selectSend, "read");
        break;
    case Moment::writing:
        allowSelection(false);
        break;
    case Moment::select:
        askForSuggestion();
        show(Phase::askAnywhere, "next");
        break;
    case Moment::landing:
    case Moment::hoverRow:
    case Moment::dockCard:
        show(Phase::askAnywhere, "next");
        break;
    case Moment::clickAsk:
        // As if the user clicked the dock's Ask; the ask timer then sees the peek open.
        dock_.ask(QStringLiteral("walkthrough"), false);
        break;
    case Moment::bar:
        // The peek tells that the Home opens, which moves on to `clickThread`.
        if (peek_) {
            peek_->show();
        }
        break;
    case Moment::clickThread:
        openHandedThread();
        break;
    case Moment::thread:
        show(Phase::proactive, "thread");
        break;
    case Moment::pointer:
        if (suggestion_) {
            // The card opens at once; the detail watch moves on to `suggestionOpen`.
            cursor_.showWalkthroughSuggestion(*suggestion_);
        } else {
            wrapUp();
        }
        break;
    case Moment::suggestionOpen:
    case Moment::allSet:
        break;
    }
}

void FirstSuggestionOnboardingModel::goBack() {
    if (phase() < Phase::selectSend) {
        return;
    }
    if (const auto earlier = phaseFromRaw(rawValue(phase()) - 1)) {
        show(*earlier, "previous");
    }
}

} // namespace torvane::onboarding::walkthrough

#include "moc_FirstSuggestionOnboardingModel.cpp" // NOLINT(bugprone-suspicious-include)
