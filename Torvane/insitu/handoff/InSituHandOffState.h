#pragma once
// What the hand-off button beside a selection shows, and what the user does with it: hidden, the
// round face alone, or expanded into the pill with the context field and the send control. The
// watcher moves the phase and reports the pointer; the view draws the state and reports presses,
// Return and Escape through the callbacks. GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvane::insitu {

class InSituHandOffState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the hand-off watcher")
    Q_PROPERTY(int phase READ phaseIndex NOTIFY phaseChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY phaseChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY phaseChanged)
    Q_PROPERTY(QString draft READ draftText WRITE setDraftText NOTIFY draftChanged)
    // -1: none; 0: the face; 1: the send control.
    Q_PROPERTY(int hovered READ hoveredIndex NOTIFY hoveredChanged)
    Q_PROPERTY(bool growsLeft READ growsLeft NOTIFY growsLeftChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY heightChanged)

public:
    enum class Phase { hidden, shown, expanded };
    enum class Part { face, send };

    static constexpr std::chrono::milliseconds foldsAfter{1500};
    static constexpr double size = 28;
    static constexpr double shownWidth = 28;
    static constexpr double grownWidth = 328;
    static constexpr double padding = 4;
    static constexpr double spacing = 2;
    static constexpr double gap = 1;
    static constexpr double end = 4;
    static constexpr double fieldWidth = 260;
    static constexpr double lead = 14;
    static constexpr double grownLead = 18;
    static constexpr double width = 800;
    static constexpr double contentHeight = 136;
    static constexpr double drop = 12;
    static constexpr QPointF face{400, 80};
    static constexpr const char* placeholder = "Any more context?";

    // The fold's wait runs on `timers` (the system's when none).
    explicit InSituHandOffState(std::shared_ptr<runtime::TimerSource> timers = {},
                                QObject* parent = nullptr);
    ~InSituHandOffState() override;

    Phase phase() const { return phase_; }
    // Every assignment clears the pointer's last report and a pending fold when hidden.
    void setPhase(Phase phase);
    const std::string& draft() const { return draft_; }
    void setDraft(std::string draft);
    std::optional<Part> hovered() const { return hovered_; }
    void setHovered(std::optional<Part> part);
    bool growsLeft() const { return growsLeft_; }
    void setGrowsLeft(bool left);
    double height() const { return height_; }
    void setHeight(double height);

    std::function<void(Part)> onSend;
    std::function<void(bool typing)> onExpand;
    std::function<void()> onFold;
    std::function<void()> onCancel;

    // Whether the pointer is over the pill, at each of the watcher's checks: coming onto a shown
    // face expands it (not the first report after showing); leaving an expanded pill with an empty
    // draft folds it after `foldsAfter`.
    void pointer(bool on);
    // A key typed over read-only text while the button is up: true when it was used (Return or
    // Enter sends; printable text goes into the draft and expands the pill).
    bool take(std::uint32_t keysym, const std::optional<std::string>& characters);
    // The pill's rectangle for a face centre.
    QRectF pill(QPointF around) const;
    // From the face centre to a part's centre in the expanded pill.
    static double offset(Part part, bool growsLeft);
    bool folds() const { return folding_.has_value(); }

    // For the view.
    Q_INVOKABLE void send(int part);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE double offsetOf(int part) const {
        return offset(part == 1 ? Part::send : Part::face, growsLeft_);
    }

    int phaseIndex() const { return int(phase_); }
    bool expanded() const { return phase_ == Phase::expanded; }
    bool visible() const { return phase_ != Phase::hidden; }
    QString draftText() const { return QString::fromStdString(draft_); }
    void setDraftText(const QString& text) { setDraft(text.toStdString()); }
    int hoveredIndex() const { return hovered_ ? int(*hovered_) : -1; }

signals:
    void phaseChanged();
    void draftChanged();
    void hoveredChanged();
    void growsLeftChanged();
    void heightChanged();

private:
    void cancelFold();

    std::shared_ptr<runtime::TimerSource> timers_;
    Phase phase_ = Phase::hidden;
    std::string draft_;
    std::optional<Part> hovered_;
    bool growsLeft_ = false;
    double height_ = 28;
    std::optional<bool> wasOnPill_;
    std::optional<runtime::TimerSource::TimerId> folding_;
};

} // namespace torvane::insitu
