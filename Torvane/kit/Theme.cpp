#include "Torvane/kit/Theme.h"

#include "Torvane/core/UserDefaults.h"
#include "Torvane/kit/PortalSetting.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QQmlEngine>

namespace torvane::messages {

namespace {

struct Colours {
    QColor background, foreground, secondary, tertiary, field, control, controlBackground,
        controlBorder, accent, link, onAccent, separator, red, green, orange, purple, teal,
        translucentFill, contrast, light, midlight, mid, dark, shadow;
};

// The app's dark look, and the same roles on a light ground.
const Colours& colours(Theme::Scheme scheme) {
    static const Colours dark{
        .background = QColor("#1c1c1f"),
        .foreground = QColor("#f2f2f4"),
        .secondary = QColor("#a1a1aa"),
        .tertiary = QColor("#6c6c74"),
        .field = QColor("#26262a"),
        .control = QColor("#34343a"),
        .controlBackground = QColor("#232326"),
        // A control's edge (a box, a field, a switch's track) at 3:1 on every ground it lies on.
        .controlBorder = QColor("#808088"),
        .accent = QColor("#406ee6"),
        // Lighter than the accent, which as text on the dark ground reads below 4.5:1.
        .link = QColor("#7a9cf2"),
        .onAccent = QColor("#ffffff"),
        .separator = QColor(255, 255, 255, 26),
        .red = QColor("#ff5f57"),
        .green = QColor("#34c759"),
        .orange = QColor("#ff9f0a"),
        .purple = QColor("#bf5af2"),
        .teal = QColor("#40c8e0"),
        .translucentFill = QColor(44, 44, 48, 214),
        .contrast = QColor("#ffffff"),
        .light = QColor("#4a4a50"),
        .midlight = QColor("#3a3a40"),
        .mid = QColor("#2a2a2e"),
        .dark = QColor("#151517"),
        .shadow = QColor("#000000"),
    };
    static const Colours light{
        .background = QColor("#f4f4f6"),
        .foreground = QColor("#1d1d1f"),
        .secondary = QColor("#6b6b73"),
        .tertiary = QColor("#a6a6ad"),
        .field = QColor("#ffffff"),
        .control = QColor("#e3e3e8"),
        .controlBackground = QColor("#ffffff"),
        .controlBorder = QColor("#7a7a82"),
        .accent = QColor("#2f5fd8"),
        .link = QColor("#2f5fd8"),
        .onAccent = QColor("#ffffff"),
        .separator = QColor(0, 0, 0, 26),
        // Deep enough for error text to read at 4.5:1 on the ground, the fields and the buttons.
        .red = QColor("#c5221f"),
        .green = QColor("#1e9e45"),
        .orange = QColor("#e07a00"),
        .purple = QColor("#a550d4"),
        .teal = QColor("#2a9db2"),
        .translucentFill = QColor(250, 250, 252, 214),
        .contrast = QColor("#000000"),
        .light = QColor("#ffffff"),
        .midlight = QColor("#ececf0"),
        .mid = QColor("#c6c6cc"),
        .dark = QColor("#8e8e95"),
        .shadow = QColor("#5a5a60"),
    };
    return scheme == Theme::Scheme::dark ? dark : light;
}

bool hasFamily(const QString& family) {
    return QFontDatabase::families().contains(family);
}

} // namespace

Theme::Scheme Theme::schemeFor(const QVariant& portalValue) {
    bool ok = false;
    const uint value = portalValue.toUInt(&ok);
    // 2 asks for light; 1 for dark, and "no preference" leaves the app's own dark look.
    return ok && value == 2 ? Scheme::light : Scheme::dark;
}

Theme::Theme(QObject* parent)
    : QObject(parent)
    , developerMode_(identity::UserDefaults::standard().boolValue("devMode"))
    , colorScheme_(new PortalSetting(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("color-scheme"), this)) {
    connect(colorScheme_, &PortalSetting::valueChanged, this,
            [this](const QVariant& value) { setScheme(schemeFor(value)); });
    connect(this, &Theme::changed, this, &Theme::errorTextChanged);
    connect(this, &Theme::developerModeChanged, this, &Theme::errorTextChanged);
}

Theme& Theme::shared() {
    static auto* theme = new Theme(nullptr);
    return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    auto* theme = &shared();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setScheme(Scheme scheme) {
    if (scheme == scheme_) {
        return;
    }
    scheme_ = scheme;
    emit changed();
}

void Theme::setDeveloperMode(bool on) {
    if (on == developerMode_) {
        return;
    }
    developerMode_ = on;
    emit developerModeChanged();
}

QColor Theme::errorForeground(bool isError, const QColor& nonError) const {
    if (!isError) {
        return nonError.isValid() ? nonError : secondary();
    }
    return developerMode_ ? red() : secondary();
}

QColor Theme::darkBackground() const {
    return colours(Scheme::dark).background;
}
QColor Theme::darkForeground() const {
    return colours(Scheme::dark).foreground;
}
QColor Theme::darkSeparator() const {
    return colours(Scheme::dark).separator;
}
QColor Theme::lightAccent() const {
    return colours(Scheme::light).accent;
}

QColor Theme::background() const {
    return colours(scheme_).background;
}
QColor Theme::foreground() const {
    return colours(scheme_).foreground;
}
QColor Theme::secondary() const {
    return colours(scheme_).secondary;
}
QColor Theme::tertiary() const {
    return colours(scheme_).tertiary;
}
QColor Theme::field() const {
    return colours(scheme_).field;
}
QColor Theme::control() const {
    return colours(scheme_).control;
}
QColor Theme::controlBackground() const {
    return colours(scheme_).controlBackground;
}
QColor Theme::controlBorder() const {
    return colours(scheme_).controlBorder;
}
QColor Theme::accent() const {
    return colours(scheme_).accent;
}
QColor Theme::link() const {
    return colours(scheme_).link;
}
QColor Theme::onAccent() const {
    return colours(scheme_).onAccent;
}
QColor Theme::separator() const {
    return colours(scheme_).separator;
}
QColor Theme::red() const {
    return colours(scheme_).red;
}
QColor Theme::green() const {
    return colours(scheme_).green;
}
QColor Theme::orange() const {
    return colours(scheme_).orange;
}
QColor Theme::purple() const {
    return colours(scheme_).purple;
}
QColor Theme::teal() const {
    return colours(scheme_).teal;
}
QColor Theme::translucentFill() const {
    return colours(scheme_).translucentFill;
}
QColor Theme::contrast() const {
    return colours(scheme_).contrast;
}
QColor Theme::light() const {
    return colours(scheme_).light;
}
QColor Theme::midlight() const {
    return colours(scheme_).midlight;
}
QColor Theme::mid() const {
    return colours(scheme_).mid;
}
QColor Theme::dark() const {
    return colours(scheme_).dark;
}
QColor Theme::shadow() const {
    return colours(scheme_).shadow;
}

QString Theme::fontFamily() const {
    // Inter (fonts-inter) where the setup script installed it; else the desktop's face.
    static const QString family =
        hasFamily(QStringLiteral("Inter"))
            ? QStringLiteral("Inter")
            : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

QString Theme::monospaceFamily() const {
    static const QString family =
        hasFamily(QStringLiteral("JetBrains Mono"))
            ? QStringLiteral("JetBrains Mono")
            : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

QFont Theme::font(int pixelSize, QFont::Weight weight) const {
    QFont f(fontFamily());
    f.setPixelSize(pixelSize > 0 ? pixelSize : body_);
    f.setWeight(weight);
    return f;
}

QFont Theme::monospaceFont(int pixelSize, QFont::Weight weight) const {
    QFont f(monospaceFamily());
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(pixelSize > 0 ? pixelSize : body_);
    f.setWeight(weight);
    return f;
}

} // namespace torvane::messages

#include "moc_Theme.cpp"
