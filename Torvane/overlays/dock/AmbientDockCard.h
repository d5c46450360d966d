#pragma once
// What the dock's card window shows, for its view (AmbientDockDetailView.qml): nothing but a
// transparent strip as wide as the widest card while no item is open (so the card's content keeps
// its full width), a meeting's card for a meeting item, and the shared Home item detail for any
// other, with the dock as its host. It gives the card its context (the item's chat, the dock as
// the place, the dock's mark of an action taken), its dismiss control (only a suggestion's
// "Reject suggestion"; hiding an activity stays on the rail), and reports the pointer over the
// card to the dock.
//
// The dock fills the hooks; `refresh` reads them again and tells the view of real changes only.
//
// GUI thread only.

#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/overlays/cards/HomeItemDetailHost.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "Torvane/overlays/cards/OverlayPresentation.h"
#include "Torvane/overlays/dock/PillState.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>

namespace torvane::overlays {

// The card's dismiss control for an item in the given state.
std::optional<OverlayDismissal> ambientDockCardDismissal(const PillState& state,
                                                         std::function<void()> reject);

class AmbientDockCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dock makes its card.")
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString itemID READ itemID NOTIFY itemChanged)
    Q_PROPERTY(bool isMeeting READ isMeeting NOTIFY itemChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    // The widest card at the card's zoom: 323 z + 2 × 8.5 z + 2 × 3 z.
    Q_PROPERTY(double stripWidth READ stripWidth NOTIFY zoomChanged)
    Q_PROPERTY(torvane::overlays::HomeItemDetailHost* host READ host CONSTANT)
    Q_PROPERTY(torvane::overlays::OverlayEnvironment* environment READ environment CONSTANT)
    // The meeting card's view; empty while the app has none.
    Q_PROPERTY(QUrl meetingCardUrl READ meetingCardUrl CONSTANT)
    // The meetings the meeting card reads, from the dock's Home.
    Q_PROPERTY(torvane::meetings::MeetingsModel* meetings READ meetings CONSTANT)

public:
    struct OpenItem {
        std::string homeItemID;
        std::optional<std::string> chatID;
        bool hasMeeting = false;
        friend bool operator==(const OpenItem&, const OpenItem&) = default;
    };
    struct Hooks {
        std::function<std::optional<OpenItem>()> openItem;
        std::function<std::optional<PillState>(const std::string& homeItemID)> state;
        std::function<void(contracts::OverlayDismissMethod)> dismissOpenItem;
        // Marks the card's showing of the item with an outcome and gives its undo.
        std::function<std::function<void()>(const std::string&, OverlayOutcome)> cardActed;
        std::function<void(const std::string&)> hover;
        std::function<void(const std::string&)> endHover;
        std::function<bool()> isCardHovered;
        std::function<void(bool)> setCardHovered;
        // The Home window's zoom scale.
        std::function<double()> homeZoom;
        // Ends the open item's showing with an outcome (the meeting card's choices).
        std::function<void(OverlayOutcome)> closeOpenItem;
    };

    AmbientDockCard(HomeItemDetailHost* host, Hooks hooks, QUrl meetingCardUrl = {},
                    QObject* parent = nullptr);
    ~AmbientDockCard() override;

    bool hasItem() const { return item_.has_value(); }
    QString itemID() const;
    bool isMeeting() const { return item_ && item_->hasMeeting; }
    double zoom() const { return zoom_; }
    double stripWidth() const { return 346 * zoom_; }
    HomeItemDetailHost* host() const { return host_; }
    OverlayEnvironment* environment() const { return environment_; }
    QUrl meetingCardUrl() const { return meetingCardUrl_; }

    // Reads the open item, its dismissal and the zoom again.
    void refresh();

    // The pointer's presence over the card changed.
    Q_INVOKABLE void setPointerInside(bool inside);
    // The card's minimize control.
    Q_INVOKABLE void minimize();

    // What a meeting's card asks of the dock: dismiss the open item ("minimize" or
    // "closeButton"), close it after a choice (its outcome "other"), open its meeting in the
    // Home, and whether an item is still the open one.
    Q_INVOKABLE void dismiss(const QString& method);
    Q_INVOKABLE void close();
    Q_INVOKABLE void openThread();
    Q_INVOKABLE bool isOpen(const QString& itemID) const;
    meetings::MeetingsModel* meetings() const;

signals:
    void itemChanged();
    void zoomChanged();

private:
    HomeItemDetailHost* host_ = nullptr;
    Hooks hooks_;
    QUrl meetingCardUrl_;
    OverlayEnvironment* environment_ = nullptr;
    std::optional<OpenItem> item_;
    std::optional<std::pair<std::string, bool>> dismissalShown_;
    double zoom_ = 1;
};

} // namespace torvane::overlays
