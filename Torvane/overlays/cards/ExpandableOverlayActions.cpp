#include "Torvane/overlays/cards/ExpandableOverlayActions.h"

#include "Torvane/overlays/cards/OverlaysError.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QStringView>
#include <array>
#include <utility>

namespace torvane::overlays {

namespace {

constexpr std::array<std::pair<OverlayFocusTarget, std::string_view>, 5> focusNames{{
    {OverlayFocusTarget::editor, "editor"},
    {OverlayFocusTarget::thread, "thread"},
    {OverlayFocusTarget::proceed, "proceed"},
    {OverlayFocusTarget::stop, "stop"},
    {OverlayFocusTarget::result, "result"},
}};

QString barText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps the operation (and what it captured) alive while its coroutine runs.
template <class Operation>
identity::AppTask<void> held(Operation operation) {
    co_await operation();
}

// Starts the operation counted by the current user interaction, or on its own without analytics.
template <class Operation>
void start(identity::NativeAnalytics* analytics, Operation operation) {
    if (analytics) {
        analytics->task(std::move(operation));
    } else {
        held(std::move(operation));
    }
}

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

} // namespace

std::string_view name(OverlaySubmitAction action) {
    return contracts::jsonString(action);
}

std::optional<OverlaySubmitAction> submitActionNamed(std::string_view text) {
    return contracts::enumValue<OverlaySubmitAction>(text);
}

OverlayOutcome outcome(OverlaySubmitAction action) {
    switch (action) {
    case OverlaySubmitAction::run:
        return OverlayOutcome::run;
    case OverlaySubmitAction::reply:
    case OverlaySubmitAction::steer:
        return OverlayOutcome::reply;
    case OverlaySubmitAction::answer:
        return OverlayOutcome::answer;
    }
    return OverlayOutcome::other;
}

std::string_view name(OverlayFocusTarget target) {
    for (const auto& [t, n] : focusNames) {
        if (t == target) {
            return n;
        }
    }
    return {};
}

std::optional<OverlayFocusTarget> focusTargetNamed(std::string_view text) {
    for (const auto& [t, n] : focusNames) {
        if (n == text) {
            return t;
        }
    }
    return std::nullopt;
}

int trailingButtons(const OverlayBarFacts& f) {
    return ((f.hasStop || f.hasDismissal) ? 1 : 0) + (f.hasOpenResult ? 1 : 0) +
           (f.allowsEmpty ? 1 : 0);
}

int ratingButtons(const OverlayBarFacts& f) {
    return f.hasRating ? 2 : 0;
}

bool showsEditor(const OverlayBarFacts& f) {
    return f.automaticallyExpanded || f.expanded || f.focused || f.hasText ||
           trailingButtons(f) == 0;
}

double barWidth(const OverlayBarFacts& f, double zoom) {
    if (showsEditor(f)) {
        // The card's inner width with the bar's own side paddings given back.
        return (323 + 2 * 8.5 - 2 * 6) * zoom;
    }
    const int n = trailingButtons(f) + ratingButtons(f);
    return (6 + 30 * n) * zoom;
}

SubmitStep submitStep(bool isEnabled, bool isBusy, bool isSubmitting, bool allowsEmpty,
                      const std::string& text) {
    if (!isEnabled || isBusy || isSubmitting) {
        return SubmitStep::ignore;
    }
    if (!allowsEmpty && isBlank(text)) {
        return SubmitStep::openEditor;
    }
    return SubmitStep::submit;
}

std::optional<bool> ratingToSend(const std::optional<bool>& current, bool pressedUseful) {
    if (current && *current == pressedUseful) {
        return std::nullopt;
    }
    return pressedUseful;
}

// ---- OverlayActionSource ----

OverlayActionSource::OverlayActionSource(QObject* parent)
    : QObject(parent) {}

void OverlayActionSource::setText(const QString& text) {
    if (text_ != text) {
        text_ = text;
        emit textChanged();
    }
}

identity::AppTask<void> OverlayActionSource::submit(std::string text) {
    emit submitRequested(QString::fromStdString(text));
    co_return;
}

std::optional<OverlayRating> OverlayActionSource::rating() const {
    if (!offersRating_) {
        return std::nullopt;
    }
    std::optional<bool> useful;
    if (useful_.isValid() && !useful_.isNull()) {
        useful = useful_.toBool();
    }
    QPointer<const OverlayActionSource> self(this);
    return OverlayRating{useful, [self](std::optional<bool> value) -> identity::AppTask<void> {
                             if (self) {
                                 emit const_cast<OverlayActionSource*>(self.data())
                                     ->rateRequested(value ? QVariant(*value) : QVariant());
                             }
                             co_return;
                         }};
}

// ---- ExpandableOverlayActionsState ----

ExpandableOverlayActionsState::ExpandableOverlayActionsState(QObject* parent)
    : QObject(parent) {
    layout_ = computeLayout();
}

ExpandableOverlayActionsState::~ExpandableOverlayActionsState() = default;

void ExpandableOverlayActionsState::setSource(OverlayActionSource* source) {
    if (source_ == source) {
        return;
    }
    disconnect(sourceText_);
    disconnect(sourceRating_);
    source_ = source;
    if (source) {
        sourceText_ = connect(source, &OverlayActionSource::textChanged, this, [this] {
            emit textChanged();
            relayout();
        });
        sourceRating_ = connect(source, &OverlayActionSource::ratingChanged, this, [this] {
            emit ratingChanged();
            relayout();
        });
    }
    emit sourceChanged();
    emit textChanged();
    emit ratingChanged();
    relayout();
}

void ExpandableOverlayActionsState::setEnvironment(OverlayEnvironment* environment) {
    if (environment_ == environment) {
        return;
    }
    disconnect(environmentDismissal_);
    environment_ = environment;
    if (environment) {
        environmentDismissal_ = connect(environment, &OverlayEnvironment::dismissalChanged, this,
                                        &ExpandableOverlayActionsState::relayout);
    }
    emit environmentChanged();
    relayout();
}

void ExpandableOverlayActionsState::setZoom(double zoom) {
    if (zoom > 0 && zoom_ != zoom) {
        zoom_ = zoom;
        relayout();
    }
}

QString ExpandableOverlayActionsState::text() const {
    return source_ ? source_->text() : QString();
}

void ExpandableOverlayActionsState::setText(const QString& text) {
    if (source_) {
        source_->setText(text);
    }
}

void ExpandableOverlayActionsState::setParameter(bool& field, bool value) {
    if (field != value) {
        field = value;
        emit parametersChanged();
        relayout();
    }
}

void ExpandableOverlayActionsState::setAllowsEmpty(bool value) {
    const bool proceed = showsProceed();
    setParameter(allowsEmpty_, value);
    if (proceed != showsProceed()) {
        emit busyChanged();
    }
}

void ExpandableOverlayActionsState::setIsEnabled(bool value) {
    setParameter(isEnabled_, value);
}

void ExpandableOverlayActionsState::setIsBusy(bool value) {
    const bool was = busy();
    setParameter(isBusy_, value);
    if (was != busy()) {
        emit busyChanged();
    }
}

void ExpandableOverlayActionsState::setAutomaticallyExpanded(bool value) {
    setParameter(automaticallyExpanded_, value);
}

void ExpandableOverlayActionsState::setHasStop(bool value) {
    setParameter(hasStop_, value);
}

void ExpandableOverlayActionsState::setIsStopping(bool value) {
    setParameter(isStopping_, value);
}

void ExpandableOverlayActionsState::setHasOpenResult(bool value) {
    setParameter(hasOpenResult_, value);
}

void ExpandableOverlayActionsState::setSubmitAction(OverlaySubmitAction action) {
    if (submitAction_ != action) {
        submitAction_ = action;
        emit parametersChanged();
    }
}

QString ExpandableOverlayActionsState::submitActionText() const {
    return barText(name(submitAction_));
}

void ExpandableOverlayActionsState::setSubmitActionText(const QString& action) {
    if (const auto a = submitActionNamed(action.toStdString())) {
        setSubmitAction(*a);
    }
}

void ExpandableOverlayActionsState::setExpanded(bool expanded) {
    if (expanded_ != expanded) {
        expanded_ = expanded;
        emit viewStateChanged();
        relayout();
    }
}

void ExpandableOverlayActionsState::setBarHovered(bool hovered) {
    if (barHovered_ == hovered) {
        return;
    }
    const bool was = barHovered_ || threadHovered_;
    barHovered_ = hovered;
    emit viewStateChanged();
    const bool now = barHovered_ || threadHovered_;
    if (now != was) {
        if (now) {
            setExpanded(true);
        } else if (!focus_ && text().isEmpty()) {
            setExpanded(false);
        }
    }
}

void ExpandableOverlayActionsState::setThreadHovered(bool hovered) {
    if (threadHovered_ == hovered) {
        return;
    }
    const bool was = barHovered_ || threadHovered_;
    threadHovered_ = hovered;
    emit viewStateChanged();
    const bool now = barHovered_ || threadHovered_;
    if (now != was) {
        if (now) {
            setExpanded(true);
        } else if (!focus_ && text().isEmpty()) {
            setExpanded(false);
        }
    }
}

void ExpandableOverlayActionsState::setFocus(std::optional<OverlayFocusTarget> focus) {
    if (focus_ == focus) {
        return;
    }
    const bool had = focus_.has_value();
    focus_ = focus;
    emit viewStateChanged();
    if (focus_) {
        setExpanded(true);
    } else if (had && !barHovered_ && !threadHovered_ && text().isEmpty()) {
        setExpanded(false);
    }
    relayout();
}

QString ExpandableOverlayActionsState::focusText() const {
    return focus_ ? barText(name(*focus_)) : QString();
}

void ExpandableOverlayActionsState::setFocusText(const QString& focus) {
    setFocus(focusTargetNamed(focus.toStdString()));
}

void ExpandableOverlayActionsState::setSubmitting(bool submitting) {
    if (isSubmitting_ != submitting) {
        const bool was = busy();
        isSubmitting_ = submitting;
        emit viewStateChanged();
        if (was != busy()) {
            emit busyChanged();
        }
    }
}

void ExpandableOverlayActionsState::setRating(bool rating) {
    if (isRating_ != rating) {
        isRating_ = rating;
        emit viewStateChanged();
    }
}

OverlayBarFacts ExpandableOverlayActionsState::facts() const {
    OverlayBarFacts f;
    f.automaticallyExpanded = automaticallyExpanded_;
    f.expanded = expanded_;
    f.focused = focus_.has_value();
    f.hasText = !text().isEmpty();
    f.hasStop = hasStop_;
    f.hasDismissal = environment_ && environment_->hasDismissal();
    f.hasOpenResult = hasOpenResult_;
    f.allowsEmpty = allowsEmpty_;
    f.hasRating = rating().has_value();
    return f;
}

ExpandableOverlayActionsState::Layout ExpandableOverlayActionsState::computeLayout() const {
    const auto f = facts();
    return Layout{overlays::showsEditor(f), overlays::trailingButtons(f),
                  overlays::ratingButtons(f), overlays::barWidth(f, zoom_),
                  !f.hasStop && f.hasDismissal};
}

void ExpandableOverlayActionsState::relayout() {
    auto next = computeLayout();
    if (next != layout_) {
        layout_ = next;
        emit layoutChanged();
    }
}

bool ExpandableOverlayActionsState::showsEditor() const {
    return layout_.showsEditor;
}

int ExpandableOverlayActionsState::trailingButtons() const {
    return layout_.trailing;
}

int ExpandableOverlayActionsState::ratingButtons() const {
    return layout_.ratings;
}

double ExpandableOverlayActionsState::barWidth() const {
    return layout_.width;
}

bool ExpandableOverlayActionsState::showsDismiss() const {
    return layout_.showsDismiss;
}

std::optional<OverlayRating> ExpandableOverlayActionsState::rating() const {
    return source_ ? source_->rating() : std::nullopt;
}

QVariant ExpandableOverlayActionsState::usefulValue() const {
    const auto r = rating();
    if (!r || !r->useful) {
        return {};
    }
    return QVariant(*r->useful);
}

void ExpandableOverlayActionsState::report(std::optional<std::string> message) {
    if (environment_) {
        environment_->reportInputError(message ? QString::fromStdString(*message) : QString());
    }
}

identity::Properties ExpandableOverlayActionsState::properties() const {
    return environment_ ? environment_->context().properties() : identity::Properties{};
}

identity::NativeAnalytics* ExpandableOverlayActionsState::analytics() const {
    if (environment_) {
        return &environment_->analytics();
    }
    return source_ ? source_->analytics() : nullptr;
}

void ExpandableOverlayActionsState::asAction(const char* controlID,
                                             const identity::Properties& properties,
                                             const std::function<void()>& perform) {
    if (auto* a = analytics()) {
        const auto surface =
            environment_ ? environment_->surface().toStdString() : std::string("overlay");
        a->action(controlID, surface, properties, perform);
    } else {
        perform();
    }
}

void ExpandableOverlayActionsState::submit(const QString& trigger) {
    const std::string typed = text().toStdString();
    switch (submitStep(isEnabled_, isBusy_, isSubmitting_, allowsEmpty_, typed)) {
    case SubmitStep::ignore:
        return;
    case SubmitStep::openEditor:
        setExpanded(true);
        setFocus(OverlayFocusTarget::editor);
        emit editorFocusRequested();
        return;
    case SubmitStep::submit:
        break;
    }
    if (!source_) {
        return;
    }
    auto props = properties();
    props["trigger"] = trigger.toStdString();
    props["action"] = std::string(name(submitAction_));
    QPointer<ExpandableOverlayActionsState> self(this);
    QPointer<OverlayActionSource> source = source_;
    const auto marked = outcome(submitAction_);
    asAction("ExpandableOverlayActions.submit", props, [this, self, source, typed, marked] {
        setSubmitting(true);
        report(std::nullopt);
        const auto context = environment_ ? environment_->context() : OverlayContext{};
        auto undo = context.acted(marked);
        auto work = [self, source, typed, undo]() -> identity::AppTask<void> {
            auto submitted = runtime::modelCall<void>([&]() -> identity::AppTask<void> {
                if (!source) {
                    throw OverlaysError(runtime::RuntimeClientError::notRunning().what());
                }
                return source->submit(typed);
            });
            auto [failure] = co_await submitted;
            if (failure) {
                if (undo) {
                    undo();
                }
                if (self) {
                    self->report(failure);
                    self->setSubmitting(false);
                }
                co_return;
            }
            if (self) {
                self->setFocus(std::nullopt);
                self->setExpanded(false);
                self->setSubmitting(false);
                emit self->editorFocusReleased();
            }
        };
        start(analytics(), std::move(work));
    });
}

void ExpandableOverlayActionsState::rate(bool useful) {
    const auto current = rating();
    if (!current || isRating_ || !current->rate) {
        return;
    }
    QPointer<ExpandableOverlayActionsState> self(this);
    const auto value = ratingToSend(current->useful, useful);
    auto rateCall = current->rate;
    asAction(useful ? "ExpandableOverlayActions.rate_useful"
                    : "ExpandableOverlayActions.rate_not_useful",
             properties(), [this, self, value, rateCall] {
                 report(std::nullopt);
                 setRating(true);
                 auto work = [self, value, rateCall]() -> identity::AppTask<void> {
                     bool failed = false;
                     try {
                         auto rated = rateCall(value);
                         co_await rated;
                     } catch (...) {
                         failed = true;
                     }
                     if (self) {
                         if (failed) {
                             self->report(std::string(ratingFailedText));
                         }
                         self->setRating(false);
                     }
                 };
                 start(analytics(), std::move(work));
             });
}

void ExpandableOverlayActionsState::escape() {
    setFocus(std::nullopt);
    setExpanded(false);
    emit editorFocusReleased();
}

void ExpandableOverlayActionsState::openThread() {
    asAction("ExpandableOverlayActions.onopenthread", properties(),
             [this] { emit openThreadRequested(); });
}

void ExpandableOverlayActionsState::openResult() {
    if (!hasOpenResult_) {
        return;
    }
    asAction("ExpandableOverlayActions.onopenresult", properties(),
             [this] { emit openResultRequested(); });
}

void ExpandableOverlayActionsState::stop() {
    if (!hasStop_ || isStopping_) {
        return;
    }
    asAction("ExpandableOverlayActions.onstop", properties(), [this] { emit stopRequested(); });
}

void ExpandableOverlayActionsState::left() {
    report(std::nullopt);
}

} // namespace torvane::overlays

#include "moc_ExpandableOverlayActions.cpp" // NOLINT(bugprone-suspicious-include)
