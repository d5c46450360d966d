#pragma once
// What the pointer overlay's item looks like on screen, beside the pointer, in the one panel that
// follows it: nothing, the small icon that follows the pointer and lets every click through, or
// the card that opens where the icon was, stays there, takes clicks and can be dragged. The
// overlay host hands it the pointer model's state on every change (`update`); this object decides
// what the panel shows, sizes and places it, and reports a suggestion's impression once per
// showing.
//
// The card is built again only when what it shows changes (its presentation key): new callbacks
// or a new footer with the same key leave it on screen as it is, so typing in a field of the card
// never recreates it. The views read this object: the shown values are its properties, and its
// invokables call the newest callbacks the host handed over.
//
// Places are in the desktop's top-left coordinates: the icon's top-left corner at the pointer
// plus (8, 8), the card's panel point (22, 22) at the pointer, so the card (30 in from the
// panel's edges) starts where the icon did. The panel mirrors both at the right and bottom edges.
//
// GUI thread only.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/overlays/cards/OverlayPresentation.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/overlays/pointer/CursorIconParameters.h"
#include "Torvane/overlays/pointer/PointerDevice.h"
#include "Torvane/suggestions/SuggestionActions.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace torvane::home {
class HomeModel;
}

namespace torvane::overlays {

class OverlayEnvironment;

// The footer a card shows in place of its own suggestion or result row: the turn-on row, or the
// field that answers a run's question, runs a suggestion with instructions, or replies.
struct CursorInputActions {
    struct TurnOn {
        std::function<void()> action;
    };
    struct Answer {
        std::string chatID;
        contracts::ExecutionInputRequest request;
    };
    struct Run {
        contracts::Suggestion suggestion;
    };
    struct Reply {
        // Shared: the host hands a new footer on every change, and the item rarely changes.
        std::shared_ptr<const home::HomeItem> item;
        // Only for a run whose result can be opened.
        std::function<void()> onOpenResult;
    };
    std::variant<TurnOn, Answer, Run, Reply> value;
    // Opens the Home item's thread (the fields' own link); empty for the turn-on row.
    std::function<void()> openThread;
    // The field's submission went through; the host ends the card if it still shows the item.
    std::function<void()> onSubmitted;

    // "turnOn", "answer", "run" or "reply", as the views choose their footer by it.
    std::string kind() const;
};

// Everything the host hands the pointer card, in the card's own order.
struct CursorOverlayParameters {
    CursorIconParameters icon;
    double labelFontSize = 13;
    bool isVisible = false;
    bool isDetailPresented = false;
    std::optional<std::string> title;
    // Without a text no card is shown; the icon stays.
    std::optional<std::string> label;
    std::optional<std::string> actionError;
    std::optional<std::string> accessMessage;
    suggestions::SuggestionActionState suggestionAction =
        suggestions::SuggestionActionState::execute;
    bool isExecutionNotice = false;
    std::function<void()> onSuggestionAccepted = [] {};
    std::function<void()> onDetailDismissed = [] {};
    std::optional<OverlayDismissal> dismissal;
    // Empty: none.
    std::function<void()> onOpenChat;
    std::function<void()> onOpenResult;
    std::optional<CursorInputActions> inlineActions;
    std::optional<std::string> actionID;
    // The pointer model's collapse, which the card wears; none: the card never collapses.
    CardCollapse* collapse = nullptr;
    bool disablesActions = false;
    std::optional<RightClickGesture> rightClickReminder;
    std::optional<std::string> chatID;
    OverlayActed onActed = [](OverlayOutcome) { return std::function<void()>([] {}); };
};

// What a card shows; the card is rebuilt only when this changes.
struct CursorPresentationKey {
    std::optional<std::string> title;
    std::optional<std::string> label;
    std::optional<std::string> actionError;
    std::optional<std::string> accessMessage;
    suggestions::SuggestionActionState suggestionAction{};
    bool isExecutionNotice = false;
    std::optional<std::string> dismissalLabel;
    bool opensChat = false;
    bool opensResult = false;
    bool hasInlineActions = false;
    std::optional<std::string> actionID;
    double labelFontSize = 0;
    bool disablesActions = false;
    std::optional<std::string> chatID;
    double scale = 1;

    static CursorPresentationKey of(const CursorOverlayParameters& p, double scale);
    // The same as comparing with `of(p, scale)`, without copying the texts.
    bool matches(const CursorOverlayParameters& p, double scale) const;
    friend bool operator==(const CursorPresentationKey&, const CursorPresentationKey&) = default;
};

// The card's panel: the card (340 s wide, 3 s padding each side) inside a 30-point margin all
// round, its height from the detail card's measure of the title, text and access notice with the
// body capped so that a long text scrolls.
struct CursorCardGeometry {
    static constexpr double effectMargin = 30;
    static constexpr double textWidth = 323;
    static constexpr double cardWidth = 340;
    // The card's padding, footer, gap above the footer and content inset: 6 + 50.25 + 3 + 25.5.
    static constexpr double chrome = 84.75;
    // max(80, 336 − 50.25 − 3 − 6).
    static constexpr double bodyCap = 276.75;
    // The card's anchor in its panel, from the panel's top-left: the card's top-left sits where
    // the icon's would (8 right and below the pointer) with the card 30 in.
    static constexpr double anchor = 22;

    double width = 0;
    double height = 0;
    double naturalBody = 0;

    // `scale` is the card scale (1 + (Home zoom − 1) × 0.5).
    static CursorCardGeometry of(const std::optional<std::string>& title, const std::string& text,
                                 const std::optional<std::string>& accessMessage, double scale);
    // The panel for a card that reports its height `cardHeight`.
    static QSizeF panelFor(double cardHeight, double scale);
};

// The one panel beside the pointer, as the card uses it. The panel keeps the key of the card on
// show and the last impression's id for the card; `hide` forgets both.
class CursorOverlayPanel {
public:
    enum class Content { icon, card };

    virtual ~CursorOverlayPanel() = default;
    // Puts the content up: `anchor` is the panel's point (from its top-left) placed at the
    // pointer plus `offset`. Following, it tracks the pointer and lets clicks through; fixed, a
    // visible card keeps its top-left corner and never gets shorter.
    virtual void show(QSizeF size, QPointF offset, QPointF anchor, bool followsCursor,
                      bool isInteractive, bool isDraggable, Content content) = 0;
    virtual void hide() = 0;
    virtual void resizePreservingTopLeft(QSizeF size) = 0;
    // Starts watching the background under `rect` (panel coordinates); none stops.
    virtual void sampleBackground(std::optional<QRectF> rect) = 0;
    virtual bool isVisible() const = 0;

    std::optional<CursorPresentationKey> presentedKey;
    std::optional<std::string> impressionID;
};

class CursorAugmentationOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The overlay host makes the one pointer card.")
    Q_MOC_INCLUDE("Torvane/home/data/HomeModel.h")
    Q_MOC_INCLUDE("Torvane/overlays/cards/OverlayEnvironment.h")
    // The icon.
    Q_PROPERTY(QString iconSymbol READ iconSymbol NOTIFY iconChanged)
    Q_PROPERTY(QString iconText READ iconText NOTIFY iconChanged)
    Q_PROPERTY(bool iconIsRunning READ iconIsRunning NOTIFY iconChanged)
    Q_PROPERTY(double labelFontSize READ labelFontSize NOTIFY iconChanged)
    // The gesture the icon reminds of ("rightClick", "twoFingerClick", ...); empty for none.
    Q_PROPERTY(QString reminder READ reminder NOTIFY iconChanged)
    // The card, as last built.
    Q_PROPERTY(QString title READ title NOTIFY cardChanged)
    Q_PROPERTY(QString text READ text NOTIFY cardChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY cardChanged)
    Q_PROPERTY(QString accessMessage READ accessMessage NOTIFY cardChanged)
    Q_PROPERTY(QString suggestionAction READ suggestionAction NOTIFY cardChanged)
    Q_PROPERTY(bool isExecutionNotice READ isExecutionNotice NOTIFY cardChanged)
    Q_PROPERTY(bool hasDismissal READ hasDismissal NOTIFY cardChanged)
    Q_PROPERTY(QString dismissalLabel READ dismissalLabel NOTIFY cardChanged)
    Q_PROPERTY(bool dismissalDisabled READ dismissalDisabled NOTIFY cardChanged)
    Q_PROPERTY(bool opensChat READ opensChat NOTIFY cardChanged)
    Q_PROPERTY(bool opensResult READ opensResult NOTIFY cardChanged)
    // "turnOn", "answer", "run", "reply" or empty (the card's own row).
    Q_PROPERTY(QString footer READ footer NOTIFY cardChanged)
    Q_PROPERTY(bool disablesActions READ disablesActions NOTIFY cardChanged)
    Q_PROPERTY(QString chatID READ chatID NOTIFY cardChanged)
    Q_PROPERTY(double scale READ scale NOTIFY cardChanged)
    // Raised each time the card is built again; a view keys its fresh state on it.
    Q_PROPERTY(int cardRevision READ cardRevision NOTIFY cardChanged)
    // The card's context (its chat, the place "cursor", the acted hook) and dismiss control,
    // which the card hands its footer.
    Q_PROPERTY(torvane::overlays::OverlayEnvironment* environment READ environment CONSTANT)
    Q_PROPERTY(torvane::home::HomeModel* home READ home CONSTANT)
    // The footer field's record: the suggestion to run or the question to answer (as JSON).
    Q_PROPERTY(QVariantMap footerRecord READ footerRecord NOTIFY cardChanged)
    Q_PROPERTY(QString footerChatID READ footerChatID NOTIFY cardChanged)
    Q_PROPERTY(QString footerItemID READ footerItemID NOTIFY cardChanged)
    Q_PROPERTY(bool footerOpensResult READ footerOpensResult NOTIFY cardChanged)
    // The collapse the card wears and the key it collapses by (the shown suggestion's or run's
    // id, empty without one).
    Q_PROPERTY(torvane::overlays::CardCollapse* collapse READ collapse NOTIFY collapseChanged)
    Q_PROPERTY(QString actionID READ actionIDText NOTIFY cardChanged)

public:
    struct Dependencies {
        // Where the impressions and the card's user actions go.
        identity::NativeAnalytics* analytics = nullptr;
        // The Home the card's fields run, answer and reply through.
        home::HomeModel* home = nullptr;
        // The card scale; 1 when none is given.
        std::function<double()> scale;
        // The icon's size for its caption and reminder (the pointer icon's own measure).
        std::function<QSizeF(const CursorIconParameters&, double fontSize,
                             const std::optional<RightClickGesture>& reminder)>
            iconSize;
    };

    static constexpr double iconOffset = 8;

    CursorAugmentationOverlay(std::unique_ptr<CursorOverlayPanel> panel, Dependencies dependencies,
                              QObject* parent = nullptr);
    ~CursorAugmentationOverlay() override;

    // The host's new state.
    void update(CursorOverlayParameters parameters);

    const CursorOverlayParameters& parameters() const { return parameters_; }
    CursorOverlayPanel& panel() const { return *panel_; }
    // How many times the card was built.
    int cardRevision() const { return cardRevision_; }
    const std::optional<CursorCardGeometry>& cardGeometry() const { return geometry_; }
    double currentScale() const;

    // ---- the card's controls ----
    Q_INVOKABLE void accept();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openResult();
    Q_INVOKABLE void runTurnOn();
    // The card laid itself out at this height (changes over half a point); the panel follows
    // on the next turn of the loop.
    Q_INVOKABLE void reportHeight(double height);
    // Records that the user acted (an outcome's reported name); gives nothing back to QML.
    Q_INVOKABLE void markActed(const QString& outcome);
    // The footer field's submission went through.
    Q_INVOKABLE void submitted();
    // The footer field's own links: the item's thread and, for a run, its result.
    Q_INVOKABLE void openThread();
    Q_INVOKABLE void openFooterResult();
    // Where the shown card and its run button are on screen (top-left origin, points), as the
    // walkthrough's marks of the pointer's surface have them, while both are shown.
    std::optional<CollapseFrames> collapseFrames() const;

    OverlayEnvironment* environment() const { return environment_; }
    home::HomeModel* home() const { return deps_.home; }

signals:
    void iconChanged();
    void cardChanged();
    void collapseChanged();

private:
    void showIcon();
    void showCard();

    QString iconSymbol() const { return QString::fromStdString(parameters_.icon.symbolName); }
    QString iconText() const { return QString::fromStdString(parameters_.icon.text); }
    bool iconIsRunning() const { return parameters_.icon.isRunning; }
    double labelFontSize() const { return parameters_.labelFontSize; }
    QString reminder() const;
    QString title() const;
    QString text() const;
    QString errorMessage() const;
    QString accessMessage() const;
    QString suggestionAction() const;
    bool isExecutionNotice() const { return card_.isExecutionNotice; }
    bool hasDismissal() const { return card_.dismissalLabel.has_value(); }
    QString dismissalLabel() const;
    bool dismissalDisabled() const { return dismissalDisabled_; }
    bool opensChat() const { return card_.opensChat; }
    bool opensResult() const { return card_.opensResult; }
    QString footer() const { return QString::fromStdString(footer_); }
    bool disablesActions() const { return card_.disablesActions; }
    QString chatID() const;
    CardCollapse* collapse() const { return parameters_.collapse; }
    QString actionIDText() const { return QString::fromStdString(card_.actionID.value_or("")); }
    double scale() const { return card_.scale; }
    QVariantMap footerRecord() const;
    QString footerChatID() const;
    QString footerItemID() const;
    bool footerOpensResult() const;

    std::unique_ptr<CursorOverlayPanel> panel_;
    Dependencies deps_;
    CursorOverlayParameters parameters_;
    // What the card on show was built from.
    CursorPresentationKey card_;
    bool dismissalDisabled_ = false;
    std::string footer_;
    std::optional<CursorCardGeometry> geometry_;
    int cardRevision_ = 0;
    OverlayEnvironment* environment_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::overlays
