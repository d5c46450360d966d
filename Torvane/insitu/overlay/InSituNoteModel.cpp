#include "Torvane/insitu/overlay/InSituNoteModel.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/overlays/dock/CardCollapse.h"

namespace torvane::insitu {

namespace {

std::string trimmed(const std::string& text) {
    const auto* space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

} // namespace

InSituNoteDraft::InSituNoteDraft(InSituNoteModel& note)
    : OverlayActionSource(&note)
    , note_(note) {}

QString InSituNoteDraft::text() const {
    return QString::fromStdString(note_.draftText());
}

void InSituNoteDraft::setText(const QString& text) {
    if (text == this->text()) {
        return;
    }
    note_.setDraftText(text.toStdString());
    emit textChanged();
}

identity::AppTask<void> InSituNoteDraft::submit(std::string text) {
    note_.run(QString::fromStdString(text));
    co_return;
}

InSituNoteModel::InSituNoteModel(InSituOverlay& overlay, std::string id, QObject* parent)
    : QObject(parent)
    , overlay_(overlay)
    , id_(std::move(id)) {
    auto& state = overlay_.state();
    // A note shown before in this marking comes at once.
    fadesIn_ = !state.noted().count(id_);
    draft_ = new InSituNoteDraft(*this);
    environment_ = new overlays::OverlayEnvironment(this);
    environment_->setSurface("in_situ");
    environment_->setWalkthroughSurface("inSitu");
    if (auto* analytics = overlay_.analytics()) {
        environment_->setAnalytics(analytics);
    }
    environment_->setDismissalLabel(rejectLabel);
    connect(environment_, &overlays::OverlayEnvironment::dismissed, this, &InSituNoteModel::reject);
    lastOpen_ = isOpen();
    lastMarkHovered_ = isMarkHovered();
    toldItem_ = shownItem();
    toldOpacity_ = targetOpacity();
    connect(&state, &InSituState::itemsChanged, this, &InSituNoteModel::itemsLaidOut);
    for (auto signal :
         {&InSituState::isHiddenChanged, &InSituState::levelsChanged, &InSituState::peekingChanged,
          &InSituState::askedChanged, &InSituState::dismissingChanged}) {
        connect(&state, signal, this, &InSituNoteModel::tellOpacity);
    }
    connect(&state, &InSituState::openIDChanged, this, &InSituNoteModel::openIDChanged);
    connect(&state, &InSituState::markHoverIDChanged, this, &InSituNoteModel::markHoverChanged);
    connect(&state, &InSituState::pageHoverIDChanged, this, &InSituNoteModel::markHoverChanged);
    auto& jit = overlay_.justInTime();
    for (auto signal : {&suggestions::JustInTimeModel::acceptingIDChanged,
                        &suggestions::JustInTimeModel::acceptErrorChanged}) {
        connect(&jit, signal, this, [this] {
            environment_->setDismissalDisabled(isBusy());
            emit runChanged();
            tellOpacity();
        });
    }
    connect(&jit, &suggestions::JustInTimeModel::draftsChanged, draft_,
            &overlays::OverlayActionSource::textChanged);
    connect(&state.collapse(), &overlays::CardCollapse::idChanged, this, [this] {
        environment_->setDismissalDisabled(isBusy());
        emit runChanged();
        tellOpacity();
    });
}

InSituNoteModel::~InSituNoteModel() = default;

const InSituItem* InSituNoteModel::item() const {
    const auto& items = overlay_.state().items();
    if (itemAt_ < items.size() && items[itemAt_].suggestion.id == id_) {
        return &items[itemAt_];
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].suggestion.id == id_) {
            itemAt_ = i;
            return &items[i];
        }
    }
    return nullptr;
}

QString InSituNoteModel::note() const {
    const auto* i = item();
    return i ? QString::fromStdString(i->note).toUpper() : QString();
}

QString InSituNoteModel::accessibleName() const {
    const auto* i = item();
    if (!i) {
        return QStringLiteral("Suggestion");
    }
    // Never an empty button on the bus.
    for (const auto* text : {&i->note, &i->suggestion.title}) {
        auto t = QString::fromStdString(*text).trimmed();
        if (!t.isEmpty()) {
            return t;
        }
    }
    return QStringLiteral("Suggestion");
}

QString InSituNoteModel::title() const {
    const auto* i = item();
    return i ? QString::fromStdString(i->suggestion.title) : QString();
}

QString InSituNoteModel::message() const {
    const auto* i = item();
    return i ? QString::fromStdString(i->suggestion.message) : QString();
}

bool InSituNoteModel::isOpen() const {
    return overlay_.state().openID() == id_;
}

void InSituNoteModel::setOpen(bool open) {
    auto& state = overlay_.state();
    if (!open) {
        if (state.openID() == id_) {
            state.setOpenID(std::nullopt);
        }
        return;
    }
    const auto& other = state.openID();
    if (other && *other != id_) {
        const auto& drafts = overlay_.justInTime().drafts();
        const auto it = drafts.find(*other);
        // A card with unsent instructions keeps the opening.
        if (it != drafts.end() && !it->second.empty()) {
            return;
        }
    }
    if (state.openID() == id_) {
        return;
    }
    if (auto* analytics = overlay_.analytics()) {
        identity::Properties properties;
        properties["objectId"] = id_;
        analytics->capture("just_in_time_opened", properties);
    }
    state.setOpenID(id_);
}

void InSituNoteModel::openIDChanged() {
    const bool open = isOpen();
    if (open == lastOpen_) {
        return;
    }
    lastOpen_ = open;
    emit openChanged();
    tellOpacity();
    overlay_.noteOpened(id_, open);
}

bool InSituNoteModel::isMarkHovered() const {
    const auto& state = overlay_.state();
    return state.markHoverID() == id_ || state.pageHoverID() == id_;
}

void InSituNoteModel::markHoverChanged() {
    const bool hovered = isMarkHovered();
    if (hovered == lastMarkHovered_) {
        return;
    }
    lastMarkHovered_ = hovered;
    if (!wasShown_) {
        return;
    }
    if (hovered) {
        setOpen(true);
    } else if (isOpen() && !pointerInside_) {
        // A pointer that went from the mark straight onto the card may be read here before the
        // card hears it enter (the motion comes on the overlay's own connection, the enter on
        // Qt's): while the pointer is on the card, the card waits for its enter as a note without
        // a mark does, and closes only if none comes.
        const auto* i = item();
        if (i && !i->lines.empty() && !overlay_.pointerOnNote(id_)) {
            close();
        } else {
            closeSoon();
        }
    }
}

std::optional<InSituNoteModel::Shown> InSituNoteModel::shownItem() const {
    const auto* i = item();
    if (!i) {
        return std::nullopt;
    }
    return Shown{i->note, i->suggestion.title, i->suggestion.message};
}

void InSituNoteModel::itemsLaidOut() {
    // Most layouts only move the marks: the view is told only of what it shows differently.
    const auto* i = item();
    const bool same = i ? toldItem_ && toldItem_->note == i->note &&
                              toldItem_->title == i->suggestion.title &&
                              toldItem_->message == i->suggestion.message
                        : !toldItem_;
    if (!same) {
        toldItem_ = shownItem();
        emit itemChanged();
    }
    if (targetOpacity() != toldOpacity_) {
        tellOpacity();
    }
}

void InSituNoteModel::tellOpacity() {
    toldOpacity_ = targetOpacity();
    emit opacityChanged();
}

double InSituNoteModel::targetOpacity() const {
    const auto& state = overlay_.state();
    if (state.isHidden()) {
        return 0;
    }
    const auto& accepting = overlay_.justInTime().acceptingID();
    const auto collapsing = state.collapse().id();
    if (accepting == id_ && !(collapsing && collapsing->toStdString() == id_)) {
        return 0;
    }
    if (isOpen()) {
        return 1;
    }
    return state.noteVisibility(id_);
}

bool InSituNoteModel::isHidden() const {
    return overlay_.state().isHidden();
}

bool InSituNoteModel::isBusy() const {
    const auto collapsing = overlay_.state().collapse().id();
    return overlay_.justInTime().acceptingID() == id_ &&
           !(collapsing && collapsing->toStdString() == id_);
}

bool InSituNoteModel::footerEnabled() const {
    return !overlay_.justInTime().acceptingID().has_value();
}

QString InSituNoteModel::errorMessage() const {
    const auto& jit = overlay_.justInTime();
    if (jit.acceptingID()) {
        return {};
    }
    return QString::fromStdString(jit.acceptError().value_or(""));
}

double InSituNoteModel::zoom() const {
    return overlay_.cardZoom();
}

overlays::CardCollapse* InSituNoteModel::collapse() const {
    return &overlay_.state().collapse();
}

std::string InSituNoteModel::draftText() const {
    const auto& drafts = overlay_.justInTime().drafts();
    const auto it = drafts.find(id_);
    return it == drafts.end() ? std::string() : it->second;
}

void InSituNoteModel::setDraftText(const std::string& text) {
    auto drafts = overlay_.justInTime().drafts();
    // An empty text is kept too.
    drafts[id_] = text;
    overlay_.justInTime().setDrafts(std::move(drafts));
}

void InSituNoteModel::shown() {
    if (wasShown_) {
        return;
    }
    wasShown_ = true;
    overlay_.state().noted().insert(id_);
    lastMarkHovered_ = isMarkHovered();
    if (lastMarkHovered_) {
        setOpen(true);
    }
}

void InSituNoteModel::hovered(bool inside) {
    if (pointerInside_ == inside) {
        return;
    }
    pointerInside_ = inside;
    auto& state = overlay_.state();
    if (inside) {
        state.setHoveredID(id_);
        setOpen(true);
        return;
    }
    if (state.hoveredID() == id_) {
        state.setHoveredID(std::nullopt);
    }
    overlay_.pointerLeft(id_);
    close();
}

void InSituNoteModel::reportSize(double width, double height) {
    overlay_.noteSized(id_, QSizeF(width, height));
}

void InSituNoteModel::runAsIs() {
    if (const auto* i = item()) {
        const auto suggestion = i->suggestion;
        overlay_.choose(suggestion, suggestions::JustInTimeAction::run());
    }
}

void InSituNoteModel::run(const QString& instructions) {
    const auto text = trimmed(instructions.toStdString());
    cardAction(suggestions::JustInTimeAction::run(text.empty() ? std::nullopt
                                                               : std::optional<std::string>(text)));
}

void InSituNoteModel::openThread() {
    cardAction(suggestions::JustInTimeAction::openThread());
}

void InSituNoteModel::minimize() {
    cardAction(suggestions::JustInTimeAction::minimize());
}

void InSituNoteModel::reject() {
    if (isBusy()) {
        return;
    }
    cardAction(suggestions::JustInTimeAction::close());
}

void InSituNoteModel::cardAction(const suggestions::JustInTimeAction& action) {
    const auto* i = item();
    if (!i) {
        return;
    }
    const auto suggestion = i->suggestion;
    QPointer<InSituOverlay> overlay(&overlay_);
    const auto perform = [overlay, suggestion, action] {
        if (overlay) {
            overlay->choose(suggestion, action);
        }
    };
    if (auto* analytics = overlay_.analytics()) {
        identity::Properties properties;
        properties["action"] = InSituOverlay::actionText(action);
        analytics->action("JustInTime.inSitu.card_action", "in_situ", properties, perform);
    } else {
        perform();
    }
}

void InSituNoteModel::close() {
    if (isMarkHovered() || !draftText().empty()) {
        return;
    }
    setOpen(false);
}

void InSituNoteModel::closeSoon() {
    QPointer<InSituNoteModel> self(this);
    overlay_.timers().start(closeWait, [self] {
        if (self && !self->pointerInside_) {
            self->close();
        }
    });
}

} // namespace torvane::insitu

#include "moc_InSituNoteModel.cpp" // NOLINT(bugprone-suspicious-include)
