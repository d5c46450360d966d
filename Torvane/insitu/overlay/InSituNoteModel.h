#pragma once
// What one note panel shows and does: the collapsed note of a suggestion beside its mark, which
// opens out into the suggestion's card while the pointer is over the mark or the note; the card
// runs the suggestion (with the instructions typed into it, kept as the suggestion's draft),
// opens its thread, minimises or rejects it. One card is open per overlay: a card holding typed
// instructions keeps the opening and does not close while they are there.
//
// The first showing of a note in a marking waits 0.35 s, then fades in (the view's); a note
// shown before comes at once.
//
// GUI thread only.

#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/overlays/cards/ExpandableOverlayActions.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "Torvane/overlays/dock/CardCollapse.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::insitu {

class InSituNoteModel;

// The card's field: the suggestion's draft in the just-in-time model; a submission runs it.
class InSituNoteDraft : public overlays::OverlayActionSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each note has its own.")

public:
    explicit InSituNoteDraft(InSituNoteModel& note);
    QString text() const override;
    void setText(const QString& text) override;
    identity::AppTask<void> submit(std::string text) override;

private:
    InSituNoteModel& note_;
};

class InSituNoteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the overlay for each note panel.")
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    // Upper-cased, as shown.
    Q_PROPERTY(QString note READ note NOTIFY itemChanged)
    // The collapsed note's name on the bus: its label, else the card's title; never empty.
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString message READ message NOTIFY itemChanged)
    Q_PROPERTY(bool isOpen READ isOpen WRITE setOpen NOTIFY openChanged)
    // The opacity the note shows at once it has come on screen.
    Q_PROPERTY(double targetOpacity READ targetOpacity NOTIFY opacityChanged)
    Q_PROPERTY(bool isHidden READ isHidden NOTIFY opacityChanged)
    Q_PROPERTY(bool fadesIn READ fadesIn CONSTANT)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY runChanged)
    Q_PROPERTY(bool footerEnabled READ footerEnabled NOTIFY runChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY runChanged)
    Q_PROPERTY(double zoom READ zoom CONSTANT)
    Q_PROPERTY(torvane::overlays::CardCollapse* collapse READ collapse CONSTANT)
    Q_PROPERTY(QString noteID READ noteID CONSTANT)
    Q_PROPERTY(torvane::insitu::InSituNoteDraft* draft READ draft CONSTANT)
    Q_PROPERTY(torvane::overlays::OverlayEnvironment* environment READ environment CONSTANT)

public:
    static constexpr const char* rejectLabel = "Reject suggestion";
    static constexpr const char* placeholder = "Add instructions (optional)";
    static constexpr const char* runLabel = "Run suggestion";
    // How long a note without a mark of its own waits for the pointer before it closes.
    static constexpr std::chrono::milliseconds closeWait{150};

    InSituNoteModel(InSituOverlay& overlay, std::string id, QObject* parent = nullptr);
    ~InSituNoteModel() override;

    const std::string& id() const { return id_; }
    QString noteID() const { return QString::fromStdString(id_); }
    const InSituItem* item() const;
    bool hasItem() const { return item() != nullptr; }
    QString note() const;
    QString accessibleName() const;
    QString title() const;
    QString message() const;
    bool isOpen() const;
    void setOpen(bool open);
    double targetOpacity() const;
    bool isHidden() const;
    bool fadesIn() const { return fadesIn_; }
    bool isBusy() const;
    bool footerEnabled() const;
    QString errorMessage() const;
    double zoom() const;
    overlays::CardCollapse* collapse() const;
    InSituNoteDraft* draft() const { return draft_; }
    overlays::OverlayEnvironment* environment() const { return environment_; }
    bool isPointerInside() const { return pointerInside_; }
    bool isMarkHovered() const;

    std::string draftText() const;
    void setDraftText(const std::string& text);

    // The note came on screen (once).
    Q_INVOKABLE void shown();
    // The pointer entered or left the note or its card.
    Q_INVOKABLE void hovered(bool inside);
    // The card's size, as laid out.
    Q_INVOKABLE void reportSize(double width, double height);
    // The collapsed note was pressed: the suggestion runs as it is.
    Q_INVOKABLE void runAsIs();
    // The card's controls.
    Q_INVOKABLE void run(const QString& instructions);
    Q_INVOKABLE void openThread();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void reject();
    // Closes the card unless the pointer is back on the mark or instructions are typed.
    Q_INVOKABLE void close();
    // Closes it after a short wait unless the pointer has reached the card by then.
    void closeSoon();

signals:
    void itemChanged();
    void openChanged();
    void opacityChanged();
    void runChanged();

private:
    // What the view shows of the item (its label, title and message); none without an item.
    struct Shown {
        std::string note;
        std::string title;
        std::string message;
    };
    std::optional<Shown> shownItem() const;
    // A layout: tells the view of a changed item or opacity, and of nothing else.
    void itemsLaidOut();
    // Every notice of the opacity goes through here, so that a layout knows what the view has.
    void tellOpacity();
    // A card action, reported as the user's action on the card.
    void cardAction(const suggestions::JustInTimeAction& action);
    void markHoverChanged();
    void openIDChanged();

    InSituOverlay& overlay_;
    std::string id_;
    // Where the item was found among the items last time: a move keeps every item in its place,
    // so it is checked there first.
    mutable std::size_t itemAt_ = 0;
    bool fadesIn_ = true;
    bool wasShown_ = false;
    bool pointerInside_ = false;
    bool lastOpen_ = false;
    bool lastMarkHovered_ = false;
    // What the view was last told.
    std::optional<Shown> toldItem_;
    double toldOpacity_ = 0;
    InSituNoteDraft* draft_ = nullptr;
    overlays::OverlayEnvironment* environment_ = nullptr;
};

} // namespace torvane::insitu
