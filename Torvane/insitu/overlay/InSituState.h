#pragma once
// What the marks and notes over a marked window show, shared by every view of the overlay: the
// drawn items, whether they are hidden, each mark's colour, how far each ambient mark is
// revealed, what the pointer is over, which note's card is open and which marks are on their
// way out. The overlay makes one and keeps it for its life; layout, the pointer, the notes and
// the reveal write it, the views read it.
//
// `items` notifies on every assignment; every other observed field only when its value really
// changes, and an in-place change of a map or set (merging tints, keeping some of `dismissing`)
// always. `drawn`, `noted` and `collapse` notify nobody: the views that read them read them once.
//
// Rectangles are global screen points with a top-left origin. Ids are suggestion ids.
//
// GUI thread only.

#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/insitu/overlay/InSituTint.h"
#include "Torvane/insitu/settings/AmbientMarks.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::overlays {
class CardCollapse;
}

namespace torvane::insitu {

// One drawn suggestion: its mark over the lines of its words and its note beside them.
struct InSituItem {
    contracts::JustInTimeSuggestion suggestion;
    // The note's text: the suggestion's short label.
    std::string note;
    // One rectangle per line of the marked words; empty for a note without a mark of its own
    // (a mark that a browser page draws itself).
    std::vector<QRectF> lines;
    QRectF noteFrame;

    // The union of the lines; the null rectangle when there are none.
    QRectF bounds() const;

    friend bool operator==(const InSituItem&, const InSituItem&) = default;
};

// The union of rectangles, empty ones included; the null rectangle for none.
QRectF unionOf(const std::vector<QRectF>& rects);

// One place where the reveal of ambient marks listens.
struct InSituListenerSpot {
    enum class Kind { pointer, pause, click, selection };
    // The spot's position in the list of one tick, from 0.
    int id = 0;
    Kind kind = Kind::pointer;
    // Where that listener reaches marks.
    QRectF rect;
    // How strongly it still listens, 0 to 1.
    double strength = 0;

    friend bool operator==(const InSituListenerSpot&, const InSituListenerSpot&) = default;
};

class InSituState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The overlay keeps the one state of its marks.")
    Q_PROPERTY(bool isHidden READ isHidden NOTIFY isHiddenChanged)
    // Empty when none.
    Q_PROPERTY(QString openID READ openIDText NOTIFY openIDChanged)
    Q_PROPERTY(QString hoveredID READ hoveredIDText NOTIFY hoveredIDChanged)
    Q_PROPERTY(QString markHoverID READ markHoverIDText NOTIFY markHoverIDChanged)
    Q_PROPERTY(QString pageHoverID READ pageHoverIDText NOTIFY pageHoverIDChanged)
    Q_PROPERTY(bool peeking READ peeking NOTIFY peekingChanged)
    Q_PROPERTY(bool asked READ asked NOTIFY askedChanged)

public:
    using ID = std::string;
    using OptionalID = std::optional<std::string>;

    explicit InSituState(AmbientMarks& marks, QObject* parent = nullptr);
    ~InSituState() override;

    AmbientMarks& marks() const { return marks_; }

    // Every mark and note drawn now, in layout order: the marks placed over the window first,
    // then the notes of page-drawn marks.
    const std::vector<InSituItem>& items() const { return items_; }
    void setItems(std::vector<InSituItem> items);
    // The same, handing back the items it held (their storage is filled again by the next
    // layout rather than freed and allocated anew).
    std::vector<InSituItem> exchangeItems(std::vector<InSituItem> items);

    bool isHidden() const { return isHidden_; }
    void setHidden(bool hidden);

    const std::map<ID, InSituTint>& tints() const { return tints_; }
    void setTints(std::map<ID, InSituTint> tints);
    // A new colour replaces the old one of the same id; others keep theirs. Always notifies.
    void mergeTints(std::map<ID, InSituTint> tints);
    // Drops the colours of those ids, telling once, and only when one of them had a colour.
    void removeTint(const ID& id);
    void removeTints(const std::vector<ID>& ids);

    // Marks drawn once (shown whole afterwards) and notes faded in once; plain fields.
    std::set<ID>& drawn() { return drawn_; }
    std::set<ID>& noted() { return noted_; }

    const OptionalID& openID() const { return openID_; }
    void setOpenID(OptionalID id);
    const OptionalID& hoveredID() const { return hoveredID_; }
    void setHoveredID(OptionalID id);
    const OptionalID& markHoverID() const { return markHoverID_; }
    void setMarkHoverID(OptionalID id);
    const OptionalID& pageHoverID() const { return pageHoverID_; }
    void setPageHoverID(OptionalID id);

    // The collapse of a note card hopping into the dock; the object is never replaced.
    overlays::CardCollapse& collapse() const { return *collapse_; }

    const std::map<ID, double>& levels() const { return levels_; }
    void setLevels(std::map<ID, double> levels);
    bool peeking() const { return peeking_; }
    void setPeeking(bool peeking);
    const std::vector<InSituListenerSpot>& spots() const { return spots_; }
    void setSpots(std::vector<InSituListenerSpot> spots);
    bool asked() const { return asked_; }
    void setAsked(bool asked);

    const std::set<ID>& dismissing() const { return dismissing_; }
    void setDismissing(std::set<ID> ids);
    // Keeps only the ids also in `ids`. Always notifies.
    void keepDismissing(const std::set<ID>& ids);

    // ---- derived ----
    // The marks come from an explicit ask: an Ask is open or ambient marks are off.
    bool isAskedFor() const;
    // The style marks are drawn in now.
    InSituMarkStyle style() const;
    // How visible the mark of `id` is, 0 to 1.
    Q_INVOKABLE double levelOf(const QString& id) const { return level(id.toStdString()); }
    double level(const ID& id) const;
    // How visible the note of `id` is, 0 to 1.
    Q_INVOKABLE double noteVisibilityOf(const QString& id) const {
        return noteVisibility(id.toStdString());
    }
    double noteVisibility(const ID& id) const;

    QString openIDText() const { return text(openID_); }
    QString hoveredIDText() const { return text(hoveredID_); }
    QString markHoverIDText() const { return text(markHoverID_); }
    QString pageHoverIDText() const { return text(pageHoverID_); }

signals:
    void itemsChanged();
    void isHiddenChanged();
    void tintsChanged();
    void openIDChanged();
    void hoveredIDChanged();
    void markHoverIDChanged();
    void pageHoverIDChanged();
    void levelsChanged();
    void peekingChanged();
    void spotsChanged();
    void askedChanged();
    void dismissingChanged();

private:
    static QString text(const OptionalID& id) {
        return id ? QString::fromStdString(*id) : QString();
    }
    template <class T>
    void assign(T& field, T value, void (InSituState::*changed)());

    AmbientMarks& marks_;
    std::vector<InSituItem> items_;
    bool isHidden_ = false;
    std::map<ID, InSituTint> tints_;
    std::set<ID> drawn_;
    std::set<ID> noted_;
    OptionalID openID_;
    OptionalID hoveredID_;
    overlays::CardCollapse* collapse_ = nullptr;
    OptionalID markHoverID_;
    OptionalID pageHoverID_;
    std::map<ID, double> levels_;
    bool peeking_ = false;
    std::vector<InSituListenerSpot> spots_;
    bool asked_ = false;
    std::set<ID> dismissing_;
};

} // namespace torvane::insitu
