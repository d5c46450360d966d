#pragma once
// The settings that shape the marks drawn over other apps' windows: whether marks rest on the
// page while the user works (ambient marks), how ambient and asked-for marks look, when their
// notes show, how marks draw on and fade, what reveals resting marks, and swipe-away. One store
// for the process (`shared()`, the QML singleton `AmbientMarks`); each setting is kept in the
// user's preferences under "ambientMarks.v2." and its name, read once when the store is made and
// written back on every assignment.
//
// The preferences file cannot tell a Boolean from a text, nor a number from a number written as
// text: a switch counts only as the text "true" or "false", a number only as a text that reads
// as a finite number, a choice only as its exact raw value; anything else gives the default and
// stays as it is until the user sets the value. A stored number is taken as it is, out of range
// or not.
//
// Every assignment writes; a value that differs notifies, one that does not notifies nobody.
// `onToggle` runs after every assignment of `isOn`, also one that changes nothing.
//
// The choices' raw values and labels are one table each (the four enumerations below), used in
// both directions. The colour `accent` follows the theme's accent as it changes.
//
// GUI thread only.

#include "Torvane/core/UserDefaults.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace torvane::messages {
class Theme;
}

namespace torvane::insitu {

// The look of a mark.
enum class InSituMarkStyle { highlighter, underline, squiggle, glow, marginBar, dot };
// When the note of an ambient mark shows.
enum class InSituNoteMode { withMark, whenRevealed, onHover };
// The colour of marks.
enum class InSituMarkColor { accent, blue, violet, amber, green, gray };
// When an ambient mark's draw-on animation runs.
enum class InSituDrawOn { arrival, reveal, never };

// One case of a choice: its raw value (its name, the stored text and its id) and its label.
template <class E>
struct InSituChoiceCase {
    E value;
    std::string_view raw;
    std::string_view label;
};

// The cases of each choice, in order.
template <class E>
struct InSituChoice;

template <>
struct InSituChoice<InSituMarkStyle> {
    static constexpr std::array<InSituChoiceCase<InSituMarkStyle>, 6> cases{{
        {InSituMarkStyle::highlighter, "highlighter", "Highlighter"},
        {InSituMarkStyle::underline, "underline", "Underline"},
        {InSituMarkStyle::squiggle, "squiggle", "Squiggle"},
        {InSituMarkStyle::glow, "glow", "Region glow"},
        {InSituMarkStyle::marginBar, "marginBar", "Margin bar"},
        {InSituMarkStyle::dot, "dot", "Dot"},
    }};
};

template <>
struct InSituChoice<InSituNoteMode> {
    static constexpr std::array<InSituChoiceCase<InSituNoteMode>, 3> cases{{
        {InSituNoteMode::withMark, "withMark", "With the mark"},
        {InSituNoteMode::whenRevealed, "whenRevealed", "Only when fully revealed"},
        {InSituNoteMode::onHover, "onHover", "Hidden (hover the mark, or peek)"},
    }};
};

// Every colour but the accent is labelled by its raw value with a capital first letter.
template <>
struct InSituChoice<InSituMarkColor> {
    static constexpr std::array<InSituChoiceCase<InSituMarkColor>, 6> cases{{
        {InSituMarkColor::accent, "accent", "System accent"},
        {InSituMarkColor::blue, "blue", "Blue"},
        {InSituMarkColor::violet, "violet", "Violet"},
        {InSituMarkColor::amber, "amber", "Amber"},
        {InSituMarkColor::green, "green", "Green"},
        {InSituMarkColor::gray, "gray", "Gray"},
    }};
};

template <>
struct InSituChoice<InSituDrawOn> {
    static constexpr std::array<InSituChoiceCase<InSituDrawOn>, 3> cases{{
        {InSituDrawOn::arrival, "arrival", "When it arrives"},
        {InSituDrawOn::reveal, "reveal", "When first revealed"},
        {InSituDrawOn::never, "never", "Never"},
    }};
};

template <class E>
constexpr std::string_view rawValue(E value) {
    for (const auto& c : InSituChoice<E>::cases) {
        if (c.value == value) {
            return c.raw;
        }
    }
    return {};
}

template <class E>
constexpr std::string_view label(E value) {
    for (const auto& c : InSituChoice<E>::cases) {
        if (c.value == value) {
            return c.label;
        }
    }
    return {};
}

// The case whose raw value is exactly `text` (letter case included); none for any other text.
template <class E>
constexpr std::optional<E> choiceNamed(std::string_view text) {
    for (const auto& c : InSituChoice<E>::cases) {
        if (c.raw == text) {
            return c.value;
        }
    }
    return std::nullopt;
}

// The red, green and blue of a colour, each from 0 to 1.
struct InSituRGB {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const InSituRGB&, const InSituRGB&) = default;
};

// The colour that strokes and fills marks, opaque; `accent` is the accent given.
QColor pen(InSituMarkColor color, const QColor& accent);
// The colour of the region glow; `accent` is the accent's components in sRGB, or the system's
// blue when the accent has none.
InSituRGB glow(InSituMarkColor color, const QColor& accent);

class AmbientMarks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    // Choices by their raw values; a text that names no case is not taken.
    Q_PROPERTY(QString style READ styleText WRITE setStyleText NOTIFY styleChanged)
    Q_PROPERTY(
        QString askedStyle READ askedStyleText WRITE setAskedStyleText NOTIFY askedStyleChanged)
    Q_PROPERTY(QString noteMode READ noteModeText WRITE setNoteModeText NOTIFY noteModeChanged)
    Q_PROPERTY(double resting READ resting WRITE setResting NOTIFY restingChanged)
    Q_PROPERTY(QString color READ colorText WRITE setColorText NOTIFY colorChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY strengthChanged)
    Q_PROPERTY(double weight READ weight WRITE setWeight NOTIFY weightChanged)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY gapChanged)
    Q_PROPERTY(double fadeIn READ fadeIn WRITE setFadeIn NOTIFY fadeInChanged)
    Q_PROPERTY(double fadeOut READ fadeOut WRITE setFadeOut NOTIFY fadeOutChanged)
    Q_PROPERTY(QString drawOn READ drawOnText WRITE setDrawOnText NOTIFY drawOnChanged)
    Q_PROPERTY(
        double drawDuration READ drawDuration WRITE setDrawDuration NOTIFY drawDurationChanged)
    Q_PROPERTY(double hoverBoost READ hoverBoost WRITE setHoverBoost NOTIFY hoverBoostChanged)
    Q_PROPERTY(double glowX READ glowX WRITE setGlowX NOTIFY glowXChanged)
    Q_PROPERTY(double glowY READ glowY WRITE setGlowY NOTIFY glowYChanged)
    Q_PROPERTY(double glowBlur READ glowBlur WRITE setGlowBlur NOTIFY glowBlurChanged)
    Q_PROPERTY(double glowCenter READ glowCenter WRITE setGlowCenter NOTIFY glowCenterChanged)
    Q_PROPERTY(double glowEdge READ glowEdge WRITE setGlowEdge NOTIFY glowEdgeChanged)
    Q_PROPERTY(
        bool listensAlways READ listensAlways WRITE setListensAlways NOTIFY listensAlwaysChanged)
    Q_PROPERTY(bool listensDwell READ listensDwell WRITE setListensDwell NOTIFY listensDwellChanged)
    Q_PROPERTY(bool listensProximity READ listensProximity WRITE setListensProximity NOTIFY
                   listensProximityChanged)
    Q_PROPERTY(bool listensActivity READ listensActivity WRITE setListensActivity NOTIFY
                   listensActivityChanged)
    Q_PROPERTY(bool holdsOnMark READ holdsOnMark WRITE setHoldsOnMark NOTIFY holdsOnMarkChanged)
    Q_PROPERTY(double dwellDelay READ dwellDelay WRITE setDwellDelay NOTIFY dwellDelayChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double dwellLinger READ dwellLinger WRITE setDwellLinger NOTIFY dwellLingerChanged)
    Q_PROPERTY(double activityLinger READ activityLinger WRITE setActivityLinger NOTIFY
                   activityLingerChanged)
    Q_PROPERTY(bool swipeAway READ swipeAway WRITE setSwipeAway NOTIFY swipeAwayChanged)
    Q_PROPERTY(double swipeSpeed READ swipeSpeed WRITE setSwipeSpeed NOTIFY swipeSpeedChanged)
    Q_PROPERTY(bool showsListeners READ showsListeners WRITE setShowsListeners NOTIFY
                   showsListenersChanged)
    // The colour's pen and glow as they are now (the accent's follow the theme).
    Q_PROPERTY(QColor pen READ pen NOTIFY penChanged)
    Q_PROPERTY(QColor glow READ glow NOTIFY penChanged)

public:
    // The prefix of every key.
    static constexpr const char* keyPrefix = "ambientMarks.v2.";

    // Reads every setting from `defaults`. `theme` gives the accent (none: the theme's own
    // accent is not followed and `accent` is the system's blue).
    explicit AmbientMarks(identity::UserDefaults& defaults, messages::Theme* theme = nullptr,
                          QObject* parent = nullptr);
    ~AmbientMarks() override;

    // The process's one store, over the app's preferences and theme, made on first use.
    static AmbientMarks& shared();
    static AmbientMarks* create(QQmlEngine*, QJSEngine*);

    // Where the settings are stored.
    identity::UserDefaults& defaults() const { return defaults_; }

    // Runs after every assignment of `isOn`; replaces the one set before.
    std::function<void()> onToggle;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    InSituMarkStyle style() const { return style_; }
    void setStyle(InSituMarkStyle style);
    InSituMarkStyle askedStyle() const { return askedStyle_; }
    void setAskedStyle(InSituMarkStyle style);
    InSituNoteMode noteMode() const { return noteMode_; }
    void setNoteMode(InSituNoteMode mode);
    double resting() const { return resting_; }
    void setResting(double level);
    InSituMarkColor color() const { return color_; }
    void setColor(InSituMarkColor color);
    double strength() const { return strength_; }
    void setStrength(double factor);
    double weight() const { return weight_; }
    void setWeight(double factor);
    double gap() const { return gap_; }
    void setGap(double points);
    double fadeIn() const { return fadeIn_; }
    void setFadeIn(double seconds);
    double fadeOut() const { return fadeOut_; }
    void setFadeOut(double seconds);
    InSituDrawOn drawOn() const { return drawOn_; }
    void setDrawOn(InSituDrawOn when);
    double drawDuration() const { return drawDuration_; }
    void setDrawDuration(double seconds);
    double hoverBoost() const { return hoverBoost_; }
    void setHoverBoost(double level);
    double glowX() const { return glowX_; }
    void setGlowX(double points);
    double glowY() const { return glowY_; }
    void setGlowY(double points);
    double glowBlur() const { return glowBlur_; }
    void setGlowBlur(double points);
    double glowCenter() const { return glowCenter_; }
    void setGlowCenter(double opacity);
    double glowEdge() const { return glowEdge_; }
    void setGlowEdge(double opacity);
    bool listensAlways() const { return listensAlways_; }
    void setListensAlways(bool on);
    bool listensDwell() const { return listensDwell_; }
    void setListensDwell(bool on);
    bool listensProximity() const { return listensProximity_; }
    void setListensProximity(bool on);
    bool listensActivity() const { return listensActivity_; }
    void setListensActivity(bool on);
    bool holdsOnMark() const { return holdsOnMark_; }
    void setHoldsOnMark(bool on);
    double dwellDelay() const { return dwellDelay_; }
    void setDwellDelay(double seconds);
    double radius() const { return radius_; }
    void setRadius(double points);
    double dwellLinger() const { return dwellLinger_; }
    void setDwellLinger(double seconds);
    double activityLinger() const { return activityLinger_; }
    void setActivityLinger(double seconds);
    bool swipeAway() const { return swipeAway_; }
    void setSwipeAway(bool on);
    double swipeSpeed() const { return swipeSpeed_; }
    void setSwipeSpeed(double pointsPerSecond);
    bool showsListeners() const { return showsListeners_; }
    void setShowsListeners(bool on);

    // The accent as the theme gives it now.
    QColor accent() const;
    QColor pen() const { return insitu::pen(color_, accent()); }
    QColor glow() const;
    InSituRGB glowComponents() const { return insitu::glow(color_, accent()); }

    QString styleText() const { return text(style_); }
    void setStyleText(const QString& raw);
    QString askedStyleText() const { return text(askedStyle_); }
    void setAskedStyleText(const QString& raw);
    QString noteModeText() const { return text(noteMode_); }
    void setNoteModeText(const QString& raw);
    QString colorText() const { return text(color_); }
    void setColorText(const QString& raw);
    QString drawOnText() const { return text(drawOn_); }
    void setDrawOnText(const QString& raw);

    // The raw values and the labels of a choice ("style", "noteMode", "color" or "drawOn"), in
    // order, for the pickers; empty for any other name.
    Q_INVOKABLE QStringList choices(const QString& choice) const;
    Q_INVOKABLE QStringList labels(const QString& choice) const;

signals:
    void isOnChanged();
    void styleChanged();
    void askedStyleChanged();
    void noteModeChanged();
    void restingChanged();
    void colorChanged();
    void strengthChanged();
    void weightChanged();
    void gapChanged();
    void fadeInChanged();
    void fadeOutChanged();
    void drawOnChanged();
    void drawDurationChanged();
    void hoverBoostChanged();
    void glowXChanged();
    void glowYChanged();
    void glowBlurChanged();
    void glowCenterChanged();
    void glowEdgeChanged();
    void listensAlwaysChanged();
    void listensDwellChanged();
    void listensProximityChanged();
    void listensActivityChanged();
    void holdsOnMarkChanged();
    void dwellDelayChanged();
    void radiusChanged();
    void dwellLingerChanged();
    void activityLingerChanged();
    void swipeAwayChanged();
    void swipeSpeedChanged();
    void showsListenersChanged();
    void penChanged();

private:
    template <class E>
    static QString text(E value) {
        const auto raw = rawValue(value);
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }
    static std::string key(const char* name) { return std::string(keyPrefix) + name; }

    bool readSwitch(const char* name, bool fallback) const;
    double readNumber(const char* name, double fallback) const;
    template <class E>
    E readChoice(const char* name, E fallback) const;

    // Stores the value, notifies when it differs, and writes it under the setting's key.
    void assign(const char* name, bool& field, bool value, void (AmbientMarks::*changed)());
    void assign(const char* name, double& field, double value, void (AmbientMarks::*changed)());
    template <class E>
    void assign(const char* name, E& field, E value, void (AmbientMarks::*changed)());
    template <class E>
    void assignText(const char* name, E& field, const QString& raw,
                    void (AmbientMarks::*changed)());

    identity::UserDefaults& defaults_;
    messages::Theme* theme_ = nullptr;

    bool isOn_;
    InSituMarkStyle style_;
    InSituMarkStyle askedStyle_;
    InSituNoteMode noteMode_;
    double resting_;
    InSituMarkColor color_;
    double strength_;
    double weight_;
    double gap_;
    double fadeIn_;
    double fadeOut_;
    InSituDrawOn drawOn_;
    double drawDuration_;
    double hoverBoost_;
    double glowX_;
    double glowY_;
    double glowBlur_;
    double glowCenter_;
    double glowEdge_;
    bool listensAlways_;
    bool listensDwell_;
    bool listensProximity_;
    bool listensActivity_;
    bool holdsOnMark_;
    double dwellDelay_;
    double radius_;
    double dwellLinger_;
    double activityLinger_;
    bool swipeAway_;
    double swipeSpeed_;
    bool showsListeners_;
};

} // namespace torvane::insitu
