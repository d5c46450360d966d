#pragma once
// The action bar at the foot of an overlay card: at rest a small bar of icon buttons at the
// card's trailing edge beside the round "Open thread" button; hovered, focused or holding text it
// widens into a growing field of one to three lines with the buttons at its end. What it shows,
// how wide it is, when it opens and closes and what a submission or a rating does are decided
// here; ExpandableOverlayActions.qml only draws it.
//
// The bar's owner is an OverlayActionSource: it keeps the text (a draft in a model), performs
// the submission and may hand a rating. The card it sits in hands its OverlayEnvironment: the
// submission marks the card's showing through `acted` and undoes the mark when it fails, the
// dismissal shows as the bar's dismiss button, failures go to the card's error line, and every
// press is a user action on the environment's surface with the card's properties.
//
// Every property notifies only on a real change. GUI thread only.

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "Torvane/overlays/cards/OverlayPresentation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::overlays {

// What a submission does.
enum class OverlaySubmitAction { run, reply, steer, answer };

} // namespace torvane::overlays

namespace torvane::contracts {
template <>
struct EnumTable<overlays::OverlaySubmitAction> {
    using A = overlays::OverlaySubmitAction;
    static constexpr std::string_view name = "OverlaySubmitAction";
    static constexpr EnumEntry<A> entries[] = {
        {A::run, "run"},
        {A::reply, "reply"},
        {A::steer, "steer"},
        {A::answer, "answer"},
    };
};
} // namespace torvane::contracts

namespace torvane::overlays {

std::string_view name(OverlaySubmitAction action);
std::optional<OverlaySubmitAction> submitActionNamed(std::string_view text);
// The outcome a submission marks on the card's showing: a steering message counts as a reply.
OverlayOutcome outcome(OverlaySubmitAction action);

// Where the keyboard focus is inside the bar.
enum class OverlayFocusTarget { editor, thread, proceed, stop, result };
std::string_view name(OverlayFocusTarget target);
std::optional<OverlayFocusTarget> focusTargetNamed(std::string_view text);

// What the bar's look depends on.
struct OverlayBarFacts {
    bool automaticallyExpanded = false;
    bool expanded = false;
    bool focused = false;
    // The text is not empty (blanks count as text).
    bool hasText = false;
    bool hasStop = false;
    // The card offers a dismissal.
    bool hasDismissal = false;
    bool hasOpenResult = false;
    bool allowsEmpty = false;
    bool hasRating = false;
};

// The stop or dismiss button, the open-result button and the proceed button; never the ratings.
int trailingButtons(const OverlayBarFacts& facts);
int ratingButtons(const OverlayBarFacts& facts);
// The field shows: always expanded, opened, focused, holding text, or with no trailing button.
bool showsEditor(const OverlayBarFacts& facts);
// 328 × zoom with the field; collapsed, 4 × zoom padding each side around the buttons of
// 28 × zoom with 2 × zoom between neighbours.
double barWidth(const OverlayBarFacts& facts, double zoom);
// A 28 × zoom button with 4 × zoom above and below.
constexpr double barMinimumHeight(double zoom) {
    return 36 * zoom;
}
// The horizontal inset of the field's text.
constexpr double overlayFieldInset(double zoom) {
    return 5 * zoom;
}

// What a press of Return or of the proceed button does.
enum class SubmitStep {
    // Disabled, busy or already submitting.
    ignore,
    // An empty submission is not allowed: the field opens and takes the focus instead.
    openEditor,
    submit,
};
SubmitStep submitStep(bool isEnabled, bool isBusy, bool isSubmitting, bool allowsEmpty,
                      const std::string& text);

// What a rating press passes to `rate`: none when the pressed button was selected (a second
// press clears the rating), else its own value.
std::optional<bool> ratingToSend(const std::optional<bool>& current, bool pressedUseful);

// The owner of a bar: the text it edits, the submission and the rating. The inputs of the
// overlay cards derive from it; a QML owner uses it as it is: it keeps the text, hands each
// submission on as `submitRequested` (which succeeds at once), and offers a rating while
// `offersRating` is set, handing each rating press on as `rateRequested`.
class OverlayActionSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool offersRating MEMBER offersRating_ NOTIFY ratingChanged)
    // The rating given: null for none, else true or false.
    Q_PROPERTY(QVariant useful MEMBER useful_ NOTIFY ratingChanged)

public:
    explicit OverlayActionSource(QObject* parent = nullptr);

    virtual QString text() const { return text_; }
    virtual void setText(const QString& text);
    // Performs a submission of the text as typed; a failure's text is shown by the bar.
    virtual identity::AppTask<void> submit(std::string text);
    // The rating the bar shows, none for no rating buttons.
    virtual std::optional<OverlayRating> rating() const;
    // Where the bar's actions are reported when the card gives no environment; none reports
    // nothing.
    virtual identity::NativeAnalytics* analytics() const { return nullptr; }

signals:
    void textChanged();
    void ratingChanged();
    void submitRequested(const QString& text);
    // True useful, false not useful, null clears the rating.
    void rateRequested(const QVariant& useful);

private:
    QString text_;
    bool offersRating_ = false;
    QVariant useful_;
};

class ExpandableOverlayActionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // ---- parameters ----
    Q_PROPERTY(torvane::overlays::OverlayActionSource* source READ source WRITE setSource NOTIFY
                   sourceChanged)
    Q_PROPERTY(torvane::overlays::OverlayEnvironment* environment READ environment WRITE
                   setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY layoutChanged)
    // The source's text; writing it writes the source's.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString placeholder MEMBER placeholder_ NOTIFY parametersChanged)
    Q_PROPERTY(QString actionLabel MEMBER actionLabel_ NOTIFY parametersChanged)
    Q_PROPERTY(QString openLabel MEMBER openLabel_ NOTIFY parametersChanged)
    Q_PROPERTY(bool allowsEmpty READ allowsEmpty WRITE setAllowsEmpty NOTIFY parametersChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY parametersChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY parametersChanged)
    Q_PROPERTY(bool automaticallyExpanded READ automaticallyExpanded WRITE setAutomaticallyExpanded
                   NOTIFY parametersChanged)
    Q_PROPERTY(bool hasStop READ hasStop WRITE setHasStop NOTIFY parametersChanged)
    Q_PROPERTY(bool isStopping READ isStopping WRITE setIsStopping NOTIFY parametersChanged)
    Q_PROPERTY(
        bool hasOpenResult READ hasOpenResult WRITE setHasOpenResult NOTIFY parametersChanged)
    // "run", "reply", "steer" or "answer".
    Q_PROPERTY(QString submitAction READ submitActionText WRITE setSubmitActionText NOTIFY
                   parametersChanged)
    // ---- view state ----
    Q_PROPERTY(bool expanded READ expanded NOTIFY viewStateChanged)
    Q_PROPERTY(bool barHovered READ barHovered WRITE setBarHovered NOTIFY viewStateChanged)
    Q_PROPERTY(bool threadHovered READ threadHovered WRITE setThreadHovered NOTIFY viewStateChanged)
    // "editor", "thread", "proceed", "stop", "result" or empty for none.
    Q_PROPERTY(QString focus READ focusText WRITE setFocusText NOTIFY viewStateChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY viewStateChanged)
    Q_PROPERTY(bool isRating READ isRating NOTIFY viewStateChanged)
    // ---- derived ----
    Q_PROPERTY(bool showsEditor READ showsEditor NOTIFY layoutChanged)
    Q_PROPERTY(int trailingButtons READ trailingButtons NOTIFY layoutChanged)
    Q_PROPERTY(int ratingButtons READ ratingButtons NOTIFY layoutChanged)
    // The bar's width at the zoom.
    Q_PROPERTY(double barWidth READ barWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool showsProceed READ showsProceed NOTIFY busyChanged)
    Q_PROPERTY(bool showsDismiss READ showsDismiss NOTIFY layoutChanged)
    // The rating shown: null without rating buttons or before one was given, else true or false.
    Q_PROPERTY(bool hasRating READ hasRating NOTIFY ratingChanged)
    Q_PROPERTY(QVariant useful READ usefulValue NOTIFY ratingChanged)

public:
    static constexpr const char* ratingFailedText = "Couldn't save feedback. Try again.";

    explicit ExpandableOverlayActionsState(QObject* parent = nullptr);
    ~ExpandableOverlayActionsState() override;

    OverlayActionSource* source() const { return source_; }
    void setSource(OverlayActionSource* source);
    OverlayEnvironment* environment() const { return environment_; }
    void setEnvironment(OverlayEnvironment* environment);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QString text() const;
    void setText(const QString& text);
    bool allowsEmpty() const { return allowsEmpty_; }
    void setAllowsEmpty(bool value);
    bool isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool value);
    bool isBusy() const { return isBusy_; }
    void setIsBusy(bool value);
    bool automaticallyExpanded() const { return automaticallyExpanded_; }
    void setAutomaticallyExpanded(bool value);
    bool hasStop() const { return hasStop_; }
    void setHasStop(bool value);
    bool isStopping() const { return isStopping_; }
    void setIsStopping(bool value);
    bool hasOpenResult() const { return hasOpenResult_; }
    void setHasOpenResult(bool value);
    OverlaySubmitAction submitAction() const { return submitAction_; }
    void setSubmitAction(OverlaySubmitAction action);
    QString submitActionText() const;
    void setSubmitActionText(const QString& action);

    bool expanded() const { return expanded_; }
    bool barHovered() const { return barHovered_; }
    void setBarHovered(bool hovered);
    bool threadHovered() const { return threadHovered_; }
    void setThreadHovered(bool hovered);
    std::optional<OverlayFocusTarget> focus() const { return focus_; }
    void setFocus(std::optional<OverlayFocusTarget> focus);
    QString focusText() const;
    void setFocusText(const QString& focus);
    bool isSubmitting() const { return isSubmitting_; }
    bool isRating() const { return isRating_; }

    OverlayBarFacts facts() const;
    bool showsEditor() const;
    int trailingButtons() const;
    int ratingButtons() const;
    double barWidth() const;
    bool busy() const { return isBusy_ || isSubmitting_; }
    bool showsProceed() const { return allowsEmpty_ || busy(); }
    bool showsDismiss() const;
    bool hasRating() const { return rating().has_value(); }
    std::optional<OverlayRating> rating() const;
    QVariant usefulValue() const;

    // Return ("return") and the proceed button ("button").
    Q_INVOKABLE void submit(const QString& trigger);
    // A rating button: the useful one or the other.
    Q_INVOKABLE void rate(bool useful);
    // Escape in the field: the focus leaves and the field closes unless something else keeps it.
    Q_INVOKABLE void escape();
    Q_INVOKABLE void openThread();
    Q_INVOKABLE void openResult();
    Q_INVOKABLE void stop();
    // The bar left the screen: the message it left is cleared.
    Q_INVOKABLE void left();

signals:
    void sourceChanged();
    void environmentChanged();
    void textChanged();
    void parametersChanged();
    void viewStateChanged();
    // `busy` or `showsProceed` changed.
    void busyChanged();
    void layoutChanged();
    void ratingChanged();
    // The field is to take the keyboard focus.
    void editorFocusRequested();
    // The field is to give the keyboard focus up.
    void editorFocusReleased();
    void openThreadRequested();
    void openResultRequested();
    void stopRequested();

private:
    struct Layout {
        bool showsEditor = false;
        int trailing = 0;
        int ratings = 0;
        double width = 0;
        bool showsDismiss = false;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    Layout computeLayout() const;
    // Tells the derived values that really changed.
    void relayout();
    void setExpanded(bool expanded);
    void setSubmitting(bool submitting);
    void setRating(bool rating);
    void report(std::optional<std::string> message);
    identity::Properties properties() const;
    identity::NativeAnalytics* analytics() const;
    // Runs `perform` as the user action `controlID`, through analytics when there is some.
    void asAction(const char* controlID, const identity::Properties& properties,
                  const std::function<void()>& perform);
    void setParameter(bool& field, bool value);

    QPointer<OverlayActionSource> source_;
    QPointer<OverlayEnvironment> environment_;
    double zoom_ = 1;
    QMetaObject::Connection sourceText_;
    QMetaObject::Connection sourceRating_;
    QMetaObject::Connection environmentDismissal_;
    QString placeholder_;
    QString actionLabel_;
    QString openLabel_ = QStringLiteral("Open result");
    bool allowsEmpty_ = false;
    bool isEnabled_ = true;
    bool isBusy_ = false;
    bool automaticallyExpanded_ = false;
    bool hasStop_ = false;
    bool isStopping_ = false;
    bool hasOpenResult_ = false;
    OverlaySubmitAction submitAction_ = OverlaySubmitAction::reply;
    bool expanded_ = false;
    bool barHovered_ = false;
    bool threadHovered_ = false;
    std::optional<OverlayFocusTarget> focus_;
    bool isSubmitting_ = false;
    bool isRating_ = false;
    Layout layout_;
};

} // namespace torvane::overlays
