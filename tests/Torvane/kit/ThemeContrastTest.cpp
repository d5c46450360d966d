// The theme's text colours against the grounds they are drawn on, in both looks: WCAG AA asks
// 4.5:1 for body text and 3:1 for a control's edge. Translucent colours are judged as blended over
// their ground.

#include "Torvane/kit/Theme.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using torvane::messages::Theme;

namespace {

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
QColor over(const QColor& top, const QColor& ground) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + ground.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + ground.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + ground.blueF() * (1 - a)));
}
double contrast(const QColor& text, const QColor& ground) {
    const double a = luminance(over(text, ground));
    const double b = luminance(ground);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

using Role = QColor (Theme::*)() const;
struct Pair {
    const char* text;
    Role textRole;
    const char* ground;
    Role groundRole;
};

// Each pair in both looks reads at `minimum` or more.
void expectAtLeast(const std::vector<Pair>& pairs, double minimum) {
    Theme theme(nullptr);
    for (const auto scheme : {Theme::Scheme::dark, Theme::Scheme::light}) {
        theme.setScheme(scheme);
        const std::string look = scheme == Theme::Scheme::dark ? "dark" : "light";
        for (const auto& p : pairs) {
            const QColor text = (theme.*p.textRole)();
            const QColor ground = (theme.*p.groundRole)();
            EXPECT_GE(contrast(text, ground), minimum)
                << look << ": " << p.text << " " << text.name().toStdString() << " on " << p.ground
                << " " << ground.name().toStdString();
        }
    }
}

TEST(ThemeContrast, EveryTextColourReadsAtAAOnEveryGroundItIsDrawnOn) {
    const std::vector<Pair> pairs = {
        {"foreground", &Theme::foreground, "background", &Theme::background},
        {"foreground", &Theme::foreground, "field", &Theme::field},
        {"foreground", &Theme::foreground, "controlBackground", &Theme::controlBackground},
        {"foreground", &Theme::foreground, "control", &Theme::control},
        {"secondary", &Theme::secondary, "background", &Theme::background},
        {"secondary", &Theme::secondary, "field", &Theme::field},
        {"secondary", &Theme::secondary, "controlBackground", &Theme::controlBackground},
        {"link", &Theme::link, "background", &Theme::background},
        {"link", &Theme::link, "field", &Theme::field},
        {"link", &Theme::link, "controlBackground", &Theme::controlBackground},
        {"red", &Theme::red, "background", &Theme::background},
        {"red", &Theme::red, "field", &Theme::field},
        {"red", &Theme::red, "controlBackground", &Theme::controlBackground},
        {"onAccent", &Theme::onAccent, "accent", &Theme::accent},
        {"contrast", &Theme::contrast, "background", &Theme::background},
    };
    expectAtLeast(pairs, 4.5);
}

// A control's edge and its "on" fill (a ticked box, a switch that is on) against every ground a
// control lies on: WCAG AA asks 3:1 of what tells a control from its surroundings.
TEST(ThemeContrast, EveryControlsEdgeAndOnFillStandOutAtThreeToOne) {
    const std::vector<Pair> pairs = {
        {"controlBorder", &Theme::controlBorder, "background", &Theme::background},
        {"controlBorder", &Theme::controlBorder, "field", &Theme::field},
        {"controlBorder", &Theme::controlBorder, "controlBackground", &Theme::controlBackground},
        {"controlBorder", &Theme::controlBorder, "control", &Theme::control},
        {"accent", &Theme::accent, "background", &Theme::background},
        {"accent", &Theme::accent, "controlBackground", &Theme::controlBackground},
        {"accent", &Theme::accent, "field", &Theme::field},
    };
    expectAtLeast(pairs, 3.0);
}

} // namespace

// An error's text colour follows the scheme and developer mode, and tells each change, so that
// a line drawn before the change takes the new colour.
TEST(ThemeErrorText, FollowsTheSchemeAndDeveloperModeAndTellsEachChange) {
    Theme theme(nullptr);
    int told = 0;
    QObject::connect(&theme, &Theme::errorTextChanged, [&] { ++told; });
    const struct {
        Theme::Scheme scheme;
        bool developer;
    } steps[] = {{Theme::Scheme::light, false},
                 {Theme::Scheme::light, true},
                 {Theme::Scheme::dark, true},
                 {Theme::Scheme::dark, false}};
    // The first step may already hold; each later one changes one of the two.
    theme.setScheme(steps[0].scheme);
    theme.setDeveloperMode(steps[0].developer);
    for (const auto& s : steps) {
        const int before = told;
        const bool changes = theme.scheme() != s.scheme || theme.developerMode() != s.developer;
        theme.setScheme(s.scheme);
        theme.setDeveloperMode(s.developer);
        SCOPED_TRACE(std::string(s.scheme == Theme::Scheme::dark ? "dark" : "light") +
                     (s.developer ? ", developer mode" : ""));
        EXPECT_EQ(theme.errorText(), s.developer ? theme.red() : theme.secondary());
        EXPECT_EQ(theme.errorText(), theme.errorForeground(true));
        EXPECT_EQ(told > before, changes);
    }
}
