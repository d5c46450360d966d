#pragma once
// How a card wearing CollapsesIntoDot looks at each moment of its collapse: the values of its
// three layers (the card's content, the shrinking shape behind it and the dot over it), moved
// from stage to stage along the collapse's curves on the injected timers' clock. The QML wrapper
// only binds its items to these values.

#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <chrono>
#include <optional>

namespace torvane::overlays {

// A change of one value over time: at once, along an ease-in or ease-out cubic, or along a
// spring let go from rest (given by its response and damping fraction).
struct CollapseCurve {
    enum class Kind { none, easeIn, easeOut, spring };
    Kind kind = Kind::none;
    // Seconds for the cubics, the response for a spring.
    double duration = 0;
    double dampingFraction = 1;

    static CollapseCurve easeIn(double seconds) { return {Kind::easeIn, seconds, 1}; }
    static CollapseCurve easeOut(double seconds) { return {Kind::easeOut, seconds, 1}; }
    static CollapseCurve spring(double response, double damping) {
        return {Kind::spring, response, damping};
    }
    // The share of the way covered `t` seconds after the change (past 1 while a spring
    // overshoots), and whether the change is over by then.
    double progress(double t) const;
    bool isOver(double t) const;
};

class CardCollapseLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the wrapper is given.
    Q_PROPERTY(CardCollapse* collapse READ collapse WRITE setCollapse NOTIFY inputChanged)
    // The card's key; undefined (or null) follows any collapse of `collapse`.
    Q_PROPERTY(QVariant cardID READ cardID WRITE setCardID NOTIFY inputChanged)
    // The card's corner radius; undefined gives 13 pt times `zoom`.
    Q_PROPERTY(QVariant cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY inputChanged)
    // The symbol inside a button target; undefined (or null) shows none.
    Q_PROPERTY(QVariant symbol READ symbol WRITE setSymbol NOTIFY inputChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY inputChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY inputChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY inputChanged)
    Q_PROPERTY(
        torvane::messages::OverlayTimers* timers READ timers WRITE setTimers NOTIFY inputChanged)

    // What it draws; all told by `changed`.
    Q_PROPERTY(QString stage READ stageName NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QPointF anchor READ anchor NOTIFY changed)
    Q_PROPERTY(double contentScale READ contentScale NOTIFY changed)
    Q_PROPERTY(double contentOpacity READ contentOpacity NOTIFY changed)
    Q_PROPERTY(bool drawsShape READ drawsShape NOTIFY changed)
    Q_PROPERTY(QRectF shape READ shape NOTIFY changed)
    Q_PROPERTY(double shapeRadius READ shapeRadius NOTIFY changed)
    Q_PROPERTY(double shapeOpacity READ shapeOpacity NOTIFY changed)
    Q_PROPERTY(bool tinted READ tinted NOTIFY changed)
    Q_PROPERTY(double tintOpacity READ tintOpacity NOTIFY changed)
    Q_PROPERTY(double ringOpacity READ ringOpacity NOTIFY changed)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY changed)
    Q_PROPERTY(bool drawsDot READ drawsDot NOTIFY changed)
    Q_PROPERTY(double dotOpacity READ dotOpacity NOTIFY changed)
    Q_PROPERTY(bool drawsSymbol READ drawsSymbol NOTIFY changed)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY changed)
    Q_PROPERTY(double symbolSize READ symbolSize NOTIFY changed)
    Q_PROPERTY(double symbolScale READ symbolScale NOTIFY changed)
    Q_PROPERTY(double symbolOpacity READ symbolOpacity NOTIFY changed)

public:
    using Stage = CardCollapse::Stage;
    // The frame timer's interval while anything moves.
    static constexpr std::chrono::microseconds tickInterval{8333};
    static constexpr double defaultCorner = 13;
    static constexpr double scaleWhenActive = 0.82;

    explicit CardCollapseLook(QObject* parent = nullptr);
    ~CardCollapseLook() override;

    CardCollapse* collapse() const { return collapse_; }
    void setCollapse(CardCollapse* collapse);
    QVariant cardID() const { return cardID_; }
    void setCardID(const QVariant& id);
    QVariant cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(const QVariant& radius);
    QVariant symbol() const { return symbol_; }
    void setSymbol(const QVariant& symbol);
    bool isActive() const { return isActive_; }
    void setIsActive(bool active);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);
    messages::OverlayTimers* timers() const { return timers_; }
    void setTimers(messages::OverlayTimers* timers);

    // The stage this card follows: the whole card while another card's collapse runs.
    Stage stage() const { return stage_; }
    QString stageName() const;
    // Something is still on its way.
    bool running() const;
    QPointF anchor() const;
    double contentScale() const { return value(contentScaleChannel); }
    double contentOpacity() const { return value(contentOpacityChannel); }
    bool drawsShape() const { return isActive_; }
    QRectF shape() const;
    double shapeRadius() const { return value(radiusChannel); }
    double shapeOpacity() const { return value(shapeOpacityChannel); }
    bool tinted() const;
    double tintOpacity() const { return value(tintChannel); }
    double ringOpacity() const { return value(ringChannel); }
    double shadowOpacity() const { return value(shadowChannel); }
    bool drawsDot() const { return isActive_ && !hasButton(); }
    double dotOpacity() const { return value(dotChannel); }
    bool drawsSymbol() const;
    QString symbolName() const { return symbol_.toString(); }
    double symbolSize() const;
    double symbolScale() const { return value(symbolScaleChannel); }
    double symbolOpacity() const { return value(symbolOpacityChannel); }

signals:
    void inputChanged();
    void changed();

private:
    enum Channel {
        contentScaleChannel,
        contentOpacityChannel,
        // The shape's frame: its centre and side as shares of the card's space, so that a
        // resize of the card during a collapse keeps it in place.
        centreXChannel,
        centreYChannel,
        widthChannel,
        heightChannel,
        radiusChannel,
        tintChannel,
        ringChannel,
        shadowChannel,
        shapeOpacityChannel,
        dotChannel,
        symbolScaleChannel,
        symbolOpacityChannel,
        channelCount
    };
    struct Motion {
        double from = 0;
        double to = 0;
        CollapseCurve curve;
        std::chrono::nanoseconds began{};
    };
    // The values every channel rests at in a stage.
    std::array<double, channelCount> targets(Stage stage) const;
    Stage followedStage() const;
    bool hasButton() const;
    double first() const;
    void follow();
    void retarget(bool animate);
    void moveTo(Channel channel, double to, CollapseCurve curve);
    double value(Channel channel) const;
    void tick();
    void scheduleTick();
    void stopTicking();
    runtime::TimerSource& source() const;
    std::chrono::nanoseconds now() const;

    QPointer<CardCollapse> collapse_;
    QVariant cardID_;
    QVariant cornerRadius_;
    QVariant symbol_ = QStringLiteral("checkmark");
    bool isActive_ = true;
    double zoom_ = 1;
    double width_ = 0;
    double height_ = 0;
    messages::OverlayTimers* timers_ = nullptr;
    Stage stage_ = Stage::card;
    std::array<Motion, channelCount> motions_{};
    std::chrono::nanoseconds at_{};
    std::optional<runtime::TimerSource::TimerId> timer_;
    runtime::TimerSource* timerSource_ = nullptr;
};

} // namespace torvane::overlays
