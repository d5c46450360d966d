#pragma once
// The state of one card's collapse into the dock's dot: which card collapses, how far it has
// come and toward which point inside it. The hop runs it; the card's view (CollapsesIntoDot)
// draws it. One instance may serve several cards at once, the card's key choosing which one
// collapses.

#include "Torvane/overlays/dock/DockHopTiming.h"
#include "Torvane/runtime/TimerSource.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace torvane::overlays {

// Where a card and the round target it collapses onto (its run button) are on screen.
struct CollapseFrames {
    QRectF card;
    QRectF onto;
};

// A share of the collapse's length, to the nearest tick of the steady clock.
constexpr runtime::TimerSource::Duration collapseShare(double part) {
    using Duration = runtime::TimerSource::Duration;
    return Duration(static_cast<Duration::rep>(
        static_cast<double>(Duration(DockHopTiming::collapseDuration).count()) * part + 0.5));
}

class CardCollapse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by the owner of the cards")
    // The key of the collapsing card; QML reserves `id`, so it reads `cardID` and `hasID`.
    Q_PROPERTY(QString cardID READ cardID NOTIFY idChanged)
    Q_PROPERTY(bool hasID READ hasID NOTIFY idChanged)
    // "card", "collapsing" or "dot".
    Q_PROPERTY(QString stage READ stageName NOTIFY stageChanged)
    // The ease-out (seconds) that the last stage change carries, 0 when it carries none.
    Q_PROPERTY(double stageEaseOut READ stageEaseOut NOTIFY stageChanged)
    Q_PROPERTY(QPointF anchor READ anchor NOTIFY anchorChanged)
    Q_PROPERTY(bool hasButton READ hasButton NOTIFY buttonChanged)
    Q_PROPERTY(double buttonWidth READ buttonWidth NOTIFY buttonChanged)
    Q_PROPERTY(bool straight READ straight NOTIFY straightChanged)

public:
    enum class Stage { card, collapsing, dot };
    using Duration = runtime::TimerSource::Duration;

    // The stages' lengths, from the collapse's length and the share onto a button.
    static constexpr Duration whole = DockHopTiming::collapseDuration;
    static constexpr Duration ontoFirst = collapseShare(DockHopTiming::ontoShare);
    static constexpr Duration ontoRest = collapseShare(1 - DockHopTiming::ontoShare);
    static constexpr Duration plainWait = collapseShare(0.55);
    static constexpr Duration plainEaseOut = collapseShare(0.4);
    static constexpr Duration plainLastWait = collapseShare(0.45);
    // A target wider than this share of the card goes to it in one movement.
    static constexpr double straightShare = 0.6;

    // Waits on the continuous clock unless a test gives its own source.
    explicit CardCollapse(std::shared_ptr<runtime::TimerSource> timers = nullptr,
                          QObject* parent = nullptr);
    ~CardCollapse() override;

    const std::optional<QString>& id() const { return id_; }
    Stage stage() const { return stage_; }
    QPointF anchor() const { return anchor_; }
    const std::optional<double>& button() const { return button_; }
    bool straight() const { return straight_; }
    double stageEaseOut() const { return stageEaseOut_; }

    QString cardID() const { return id_.value_or(QString()); }
    bool hasID() const { return id_.has_value(); }
    QString stageName() const;
    bool hasButton() const { return button_.has_value(); }
    double buttonWidth() const { return button_.value_or(0); }

    // Collapses the card keyed `id` whose frame is `card` toward the centre of `onto` (a round
    // target such as a button) or toward its own centre; frames in screen points, top-left
    // origin. Takes the collapse's whole length and returns the target point. The card stays
    // collapsed until reset(). Waits that end early still run the remaining steps; a collapse
    // that goes while it runs returns its target at once.
    QCoro::Task<QPointF> run(QString id, QRectF card, std::optional<QRectF> onto = std::nullopt);
    // The whole card again, at once; the anchor stays until the next run.
    Q_INVOKABLE void reset();

    // Where inside `card` the `target` lies, as shares of its width and height from its
    // top-left corner, each in 0...1 (0 for a card without extent).
    static QPointF anchorOf(const QRectF& card, QPointF target);

signals:
    void idChanged();
    void stageChanged();
    void anchorChanged();
    void buttonChanged();
    void straightChanged();

private:
    void setID(std::optional<QString> id);
    void setStage(Stage stage, double easeOut = 0);
    void setAnchor(QPointF anchor);
    void setButton(std::optional<double> button);
    void setStraight(bool straight);

    // The collapse's waits, on the timers it was given, ended with it.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    std::optional<QString> id_;
    Stage stage_ = Stage::card;
    QPointF anchor_{0.5, 0.5};
    std::optional<double> button_;
    bool straight_ = false;
    double stageEaseOut_ = 0;
};

} // namespace torvane::overlays
