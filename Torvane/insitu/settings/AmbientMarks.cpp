#include "Torvane/insitu/settings/AmbientMarks.h"

#include "Torvane/kit/Theme.h"

#include <QQmlEngine>

namespace torvane::insitu {

namespace {

QColor rgb255(int red, int green, int blue) {
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0));
}

// The desktop's blue, for an accent that has no colour to give.
constexpr InSituRGB systemBlue{0, 122 / 255.0, 1};

} // namespace

QColor pen(InSituMarkColor color, const QColor& accent) {
    switch (color) {
    case InSituMarkColor::accent: {
        QColor opaque = accent.isValid() ? accent.toRgb() : QColor();
        if (!opaque.isValid()) {
            return QColor::fromRgbF(float(systemBlue.red), float(systemBlue.green),
                                    float(systemBlue.blue));
        }
        opaque.setAlphaF(1);
        return opaque;
    }
    case InSituMarkColor::blue:
        return QColor::fromRgbF(0.12f, 0.36f, 0.86f);
    case InSituMarkColor::violet:
        return rgb255(124, 58, 237);
    case InSituMarkColor::amber:
        return rgb255(196, 120, 0);
    case InSituMarkColor::green:
        return rgb255(20, 140, 80);
    case InSituMarkColor::gray:
        return rgb255(90, 90, 96);
    }
    return {};
}

InSituRGB glow(InSituMarkColor color, const QColor& accent) {
    switch (color) {
    case InSituMarkColor::accent: {
        // Worked out at each reading, so that it follows the accent.
        const QColor srgb = accent.isValid() ? accent.toRgb() : QColor();
        if (!srgb.isValid()) {
            return systemBlue;
        }
        return {srgb.redF(), srgb.greenF(), srgb.blueF()};
    }
    case InSituMarkColor::blue:
        return {0.35, 0.6, 1};
    case InSituMarkColor::violet:
        return {150 / 255.0, 110 / 255.0, 1};
    case InSituMarkColor::amber:
        return {1, 176 / 255.0, 40 / 255.0};
    case InSituMarkColor::green:
        return {60 / 255.0, 190 / 255.0, 120 / 255.0};
    case InSituMarkColor::gray:
        return {130 / 255.0, 130 / 255.0, 145 / 255.0};
    }
    return {};
}

AmbientMarks::AmbientMarks(identity::UserDefaults& defaults, messages::Theme* theme,
                           QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , theme_(theme) {
    // In declaration order, each from its key or its default.
    isOn_ = readSwitch("isOn", false);
    style_ = readChoice("style", InSituMarkStyle::underline);
    askedStyle_ = readChoice("askedStyle", InSituMarkStyle::highlighter);
    noteMode_ = readChoice("noteMode", InSituNoteMode::whenRevealed);
    resting_ = readNumber("resting", 0);
    color_ = readChoice("color", InSituMarkColor::accent);
    strength_ = readNumber("strength", 0.5);
    weight_ = readNumber("weight", 1.0);
    gap_ = readNumber("gap", 1.0);
    fadeIn_ = readNumber("fadeIn", 0.25);
    fadeOut_ = readNumber("fadeOut", 0.25);
    drawOn_ = readChoice("drawOn", InSituDrawOn::arrival);
    drawDuration_ = readNumber("drawDuration", 0.55);
    hoverBoost_ = readNumber("hoverBoost", 0.25);
    glowX_ = readNumber("glowX", 4);
    glowY_ = readNumber("glowY", 2);
    glowBlur_ = readNumber("glowBlur", 5);
    glowCenter_ = readNumber("glowCenter", 0.22);
    glowEdge_ = readNumber("glowEdge", 0.05);
    listensAlways_ = readSwitch("listensAlways", false);
    listensDwell_ = readSwitch("listensDwell", true);
    listensProximity_ = readSwitch("listensProximity", false);
    listensActivity_ = readSwitch("listensActivity", true);
    holdsOnMark_ = readSwitch("holdsOnMark", true);
    dwellDelay_ = readNumber("dwellDelay", 2);
    radius_ = readNumber("radius", 60);
    dwellLinger_ = readNumber("dwellLinger", 1.5);
    activityLinger_ = readNumber("activityLinger", 2);
    swipeAway_ = readSwitch("swipeAway", true);
    swipeSpeed_ = readNumber("swipeSpeed", 2000);
    showsListeners_ = readSwitch("showsListeners", false);
    if (theme_) {
        connect(theme_, &messages::Theme::changed, this, [this] {
            if (color_ == InSituMarkColor::accent) {
                emit penChanged();
            }
        });
    }
}

AmbientMarks::~AmbientMarks() = default;

AmbientMarks& AmbientMarks::shared() {
    // Lives as long as the process, as the theme it follows does.
    static auto* marks =
        new AmbientMarks(identity::UserDefaults::standard(), &messages::Theme::shared());
    return *marks;
}

AmbientMarks* AmbientMarks::create(QQmlEngine*, QJSEngine*) {
    auto* marks = &shared();
    QQmlEngine::setObjectOwnership(marks, QQmlEngine::CppOwnership);
    return marks;
}

QColor AmbientMarks::accent() const {
    return theme_ ? theme_->accent() : QColor();
}

QColor AmbientMarks::glow() const {
    const auto c = glowComponents();
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

bool AmbientMarks::readSwitch(const char* name, bool fallback) const {
    return defaults_.storedBool(key(name)).value_or(fallback);
}

double AmbientMarks::readNumber(const char* name, double fallback) const {
    return defaults_.number(key(name)).value_or(fallback);
}

template <class E>
E AmbientMarks::readChoice(const char* name, E fallback) const {
    const auto stored = defaults_.string(key(name));
    return choiceNamed<E>(stored.value_or(std::string())).value_or(fallback);
}

void AmbientMarks::assign(const char* name, bool& field, bool value,
                          void (AmbientMarks::*changed)()) {
    const bool differs = field != value;
    field = value;
    if (differs) {
        emit(this->*changed)();
    }
    defaults_.set(key(name), value);
}

void AmbientMarks::assign(const char* name, double& field, double value,
                          void (AmbientMarks::*changed)()) {
    const bool differs = field != value;
    field = value;
    if (differs) {
        emit(this->*changed)();
    }
    defaults_.setNumber(key(name), value);
}

template <class E>
void AmbientMarks::assign(const char* name, E& field, E value, void (AmbientMarks::*changed)()) {
    const bool differs = field != value;
    field = value;
    if (differs) {
        emit(this->*changed)();
    }
    defaults_.set(key(name), std::string(rawValue(value)));
}

template <class E>
void AmbientMarks::assignText(const char* name, E& field, const QString& raw,
                              void (AmbientMarks::*changed)()) {
    if (const auto value = choiceNamed<E>(raw.toStdString())) {
        assign(name, field, *value, changed);
    }
}

void AmbientMarks::setIsOn(bool on) {
    assign("isOn", isOn_, on, &AmbientMarks::isOnChanged);
    if (onToggle) {
        // A copy: the callback may install another one.
        auto toggled = onToggle;
        toggled();
    }
}

void AmbientMarks::setStyle(InSituMarkStyle style) {
    assign("style", style_, style, &AmbientMarks::styleChanged);
}
void AmbientMarks::setAskedStyle(InSituMarkStyle style) {
    assign("askedStyle", askedStyle_, style, &AmbientMarks::askedStyleChanged);
}
void AmbientMarks::setNoteMode(InSituNoteMode mode) {
    assign("noteMode", noteMode_, mode, &AmbientMarks::noteModeChanged);
}
void AmbientMarks::setResting(double level) {
    assign("resting", resting_, level, &AmbientMarks::restingChanged);
}
void AmbientMarks::setColor(InSituMarkColor color) {
    const bool differs = color != color_;
    assign("color", color_, color, &AmbientMarks::colorChanged);
    if (differs) {
        emit penChanged();
    }
}
void AmbientMarks::setStrength(double factor) {
    assign("strength", strength_, factor, &AmbientMarks::strengthChanged);
}
void AmbientMarks::setWeight(double factor) {
    assign("weight", weight_, factor, &AmbientMarks::weightChanged);
}
void AmbientMarks::setGap(double points) {
    assign("gap", gap_, points, &AmbientMarks::gapChanged);
}
void AmbientMarks::setFadeIn(double seconds) {
    assign("fadeIn", fadeIn_, seconds, &AmbientMarks::fadeInChanged);
}
void AmbientMarks::setFadeOut(double seconds) {
    assign("fadeOut", fadeOut_, seconds, &AmbientMarks::fadeOutChanged);
}
void AmbientMarks::setDrawOn(InSituDrawOn when) {
    assign("drawOn", drawOn_, when, &AmbientMarks::drawOnChanged);
}
void AmbientMarks::setDrawDuration(double seconds) {
    assign("drawDuration", drawDuration_, seconds, &AmbientMarks::drawDurationChanged);
}
void AmbientMarks::setHoverBoost(double level) {
    assign("hoverBoost", hoverBoost_, level, &AmbientMarks::hoverBoostChanged);
}
void AmbientMarks::setGlowX(double points) {
    assign("glowX", glowX_, points, &AmbientMarks::glowXChanged);
}
void AmbientMarks::setGlowY(double points) {
    assign("glowY", glowY_, points, &AmbientMarks::glowYChanged);
}
void AmbientMarks::setGlowBlur(double points) {
    assign("glowBlur", glowBlur_, points, &AmbientMarks::glowBlurChanged);
}
void AmbientMarks::setGlowCenter(double opacity) {
    assign("glowCenter", glowCenter_, opacity, &AmbientMarks::glowCenterChanged);
}
void AmbientMarks::setGlowEdge(double opacity) {
    assign("glowEdge", glowEdge_, opacity, &AmbientMarks::glowEdgeChanged);
}
void AmbientMarks::setListensAlways(bool on) {
    assign("listensAlways", listensAlways_, on, &AmbientMarks::listensAlwaysChanged);
}
void AmbientMarks::setListensDwell(bool on) {
    assign("listensDwell", listensDwell_, on, &AmbientMarks::listensDwellChanged);
}
void AmbientMarks::setListensProximity(bool on) {
    assign("listensProximity", listensProximity_, on, &AmbientMarks::listensProximityChanged);
}
void AmbientMarks::setListensActivity(bool on) {
    assign("listensActivity", listensActivity_, on, &AmbientMarks::listensActivityChanged);
}
void AmbientMarks::setHoldsOnMark(bool on) {
    assign("holdsOnMark", holdsOnMark_, on, &AmbientMarks::holdsOnMarkChanged);
}
void AmbientMarks::setDwellDelay(double seconds) {
    assign("dwellDelay", dwellDelay_, seconds, &AmbientMarks::dwellDelayChanged);
}
void AmbientMarks::setRadius(double points) {
    assign("radius", radius_, points, &AmbientMarks::radiusChanged);
}
void AmbientMarks::setDwellLinger(double seconds) {
    assign("dwellLinger", dwellLinger_, seconds, &AmbientMarks::dwellLingerChanged);
}
void AmbientMarks::setActivityLinger(double seconds) {
    assign("activityLinger", activityLinger_, seconds, &AmbientMarks::activityLingerChanged);
}
void AmbientMarks::setSwipeAway(bool on) {
    assign("swipeAway", swipeAway_, on, &AmbientMarks::swipeAwayChanged);
}
void AmbientMarks::setSwipeSpeed(double pointsPerSecond) {
    assign("swipeSpeed", swipeSpeed_, pointsPerSecond, &AmbientMarks::swipeSpeedChanged);
}
void AmbientMarks::setShowsListeners(bool on) {
    assign("showsListeners", showsListeners_, on, &AmbientMarks::showsListenersChanged);
}

void AmbientMarks::setStyleText(const QString& raw) {
    assignText("style", style_, raw, &AmbientMarks::styleChanged);
}
void AmbientMarks::setAskedStyleText(const QString& raw) {
    assignText("askedStyle", askedStyle_, raw, &AmbientMarks::askedStyleChanged);
}
void AmbientMarks::setNoteModeText(const QString& raw) {
    assignText("noteMode", noteMode_, raw, &AmbientMarks::noteModeChanged);
}
void AmbientMarks::setColorText(const QString& raw) {
    if (const auto color = choiceNamed<InSituMarkColor>(raw.toStdString())) {
        setColor(*color);
    }
}
void AmbientMarks::setDrawOnText(const QString& raw) {
    assignText("drawOn", drawOn_, raw, &AmbientMarks::drawOnChanged);
}

namespace {

template <class E>
QStringList column(bool labels) {
    QStringList out;
    for (const auto& c : InSituChoice<E>::cases) {
        const auto text = labels ? c.label : c.raw;
        out << QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return out;
}

QStringList choiceColumn(const QString& choice, bool labels) {
    if (choice == QLatin1String("style")) {
        return column<InSituMarkStyle>(labels);
    }
    if (choice == QLatin1String("noteMode")) {
        return column<InSituNoteMode>(labels);
    }
    if (choice == QLatin1String("color")) {
        return column<InSituMarkColor>(labels);
    }
    if (choice == QLatin1String("drawOn")) {
        return column<InSituDrawOn>(labels);
    }
    return {};
}

} // namespace

QStringList AmbientMarks::choices(const QString& choice) const {
    return choiceColumn(choice, false);
}

QStringList AmbientMarks::labels(const QString& choice) const {
    return choiceColumn(choice, true);
}

} // namespace torvane::insitu

#include "moc_AmbientMarks.cpp" // NOLINT(bugprone-suspicious-include)
