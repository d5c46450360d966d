// The vocabulary of a card's showing: how a dismissal becomes an outcome, the one report of a
// showing, the properties of a card's context; and the overlay fonts with their one scale.

#include "Torvane/overlays/cards/OverlayPresentation.h"

#include "Torvane/home/window/HomeFonts.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "tests/Torvane/identity/KeptAnalytics.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;
using contracts::OverlayDismissMethod;

TEST(OverlayPresentation, ADismissalBecomesItsOutcome) {
    struct Case {
        OverlayDismissMethod method;
        bool rejects;
        OverlayOutcome outcome;
    };
    const Case cases[] = {
        {OverlayDismissMethod::closeButton, true, OverlayOutcome::reject},
        {OverlayDismissMethod::closeButton, false, OverlayOutcome::close},
        {OverlayDismissMethod::dockHidden, true, OverlayOutcome::hidden},
        {OverlayDismissMethod::escape, true, OverlayOutcome::escape},
        {OverlayDismissMethod::minimize, false, OverlayOutcome::minimize},
        {OverlayDismissMethod::timeout, true, OverlayOutcome::timeout},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcomeOf(c.method, c.rejects), c.outcome)
            << contracts::jsonString(c.method) << " " << c.rejects;
    }
    // The texts of the two outcomes of several words, and texts that name none.
    EXPECT_EQ(name(OverlayOutcome::openThread), "open_thread");
    EXPECT_EQ(outcomeNamed("open_result"), OverlayOutcome::openResult);
    EXPECT_EQ(outcomeNamed("openResult"), std::nullopt);
    EXPECT_EQ(chat::presentedInNamed("highlight"), chat::PresentedIn::highlight);
    EXPECT_EQ(chat::presentedInNamed("dock"), std::nullopt);
}

TEST(OverlayPresentation, AShowingReportsOnceWithTheMarkedActionAndItsDuration) {
    identity::test::KeptAnalytics kept;
    OverlayPresentation p(kept.clock, PresentedIn::pill, "c1", "result");
    p.expanded = true;
    kept.clock.advance(1.5);
    p.end(OverlayOutcome::escape, kept.analytics, kept.clock);
    // An action marked while the card showed wins over how it went away.
    OverlayPresentation acted(kept.clock, PresentedIn::cursor);
    acted.acted = OverlayOutcome::run;
    kept.clock.advance(0.0004);
    acted.end(OverlayOutcome::escape, kept.analytics, kept.clock);

    const auto ended = kept.recorded("overlay_ended");
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].at("presentedIn"), "pill");
    EXPECT_EQ(ended[0].at("kind"), "result");
    EXPECT_EQ(ended[0].at("outcome"), "escape");
    EXPECT_EQ(ended[0].at("expanded"), true);
    ASSERT_TRUE(ended[0].at("durationMs").is_double());
    EXPECT_DOUBLE_EQ(ended[0].at("durationMs").as_double(), 1500.0);
    EXPECT_EQ(ended[0].at("chatId"), "c1");
    EXPECT_EQ(ended[1].at("outcome"), "run");
    EXPECT_EQ(ended[1].at("kind"), "other");
    EXPECT_EQ(ended[1].at("expanded"), false);
    // Sub-millisecond fractions stay; without a chat there is no "chatId" at all.
    EXPECT_NEAR(ended[1].at("durationMs").as_double(), 0.4, 1e-6);
    EXPECT_FALSE(ended[1].contains("chatId"));
}

TEST(OverlayPresentation, AContextGivesItsChatAndPlaceAndADefaultActedThatDoesNothing) {
    OverlayContext empty;
    EXPECT_TRUE(empty.properties().empty());
    empty.acted(OverlayOutcome::run)(); // records nothing, undoes nothing

    OverlayContext full{"c1", PresentedIn::peek};
    const auto p = full.properties();
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(p.at("chatId"), "c1");
    EXPECT_EQ(p.at("presentedIn"), "peek");
    OverlayContext placeOnly{std::nullopt, PresentedIn::home};
    EXPECT_EQ(boost::json::serialize(placeOnly.properties()), R"({"presentedIn":"home"})");
}

TEST(OverlayTypography, FontsAreTheThemesStylesAtTheOverlayScale) {
    using Style = home::HomeFonts::Style;
    OverlayTypography t{nullptr};
    const double body = home::HomeFonts::baseSize(Style::body);
    const double headline = home::HomeFonts::baseSize(Style::headline);
    EXPECT_EQ(t.systemBodySize(), body);
    // Without a weight the style keeps its own; with one, the style's size at that weight.
    EXPECT_EQ(t.font(Style::headline).pixelSize(), int(std::lround(headline)));
    EXPECT_EQ(t.font(Style::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(t.font(Style::body, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_EQ(t.font(Style::headline, QFont::Normal).pixelSize(), int(std::lround(headline)));
    EXPECT_EQ(t.font(Style::headline, QFont::Normal).weight(), QFont::Normal);
    EXPECT_EQ(t.font(QStringLiteral("callout"), QFont::DemiBold, 2, t.revision()).pixelSize(),
              int(std::lround(home::HomeFonts::baseSize(Style::callout) * 2)));

    t.setScale(0.85);
    for (const auto style : {Style::body, Style::headline, Style::caption1}) {
        EXPECT_DOUBLE_EQ(t.size(style), home::HomeFonts::baseSize(style) * 0.85);
        EXPECT_EQ(t.font(style, QFont::DemiBold).pixelSize(),
                  int(std::lround(home::HomeFonts::baseSize(style) * 0.85)));
    }
}

TEST(OverlayTypography, WritingTheSameValueTellsNothingAndTheSharedScaleIsTheHomesOverlayScale) {
    OverlayTypography t{nullptr};
    QSignalSpy scale(&t, &OverlayTypography::scaleChanged);
    QSignalSpy body(&t, &OverlayTypography::systemBodySizeChanged);
    QSignalSpy revision(&t, &OverlayTypography::revisionChanged);
    t.setScale(1.0);
    t.setSystemBodySize(t.systemBodySize());
    EXPECT_EQ(scale.count() + body.count() + revision.count(), 0);
    t.setSystemBodySize(t.systemBodySize() + 2);
    EXPECT_EQ(body.count(), 1);
    EXPECT_EQ(revision.count(), 1);

    // Only the shared one writes the Home's overlay text size.
    t.setScale(1.3);
    EXPECT_EQ(home::HomeFonts::shared().overlayTextScale(), 1.0);
    auto& shared = OverlayTypography::shared();
    shared.setScale(0.85);
    EXPECT_EQ(home::HomeFonts::shared().overlayTextScale(), 0.85);
    EXPECT_DOUBLE_EQ(home::HomeFonts::shared().overlaySize("body", 1),
                     home::HomeFonts::baseSize(home::HomeFonts::Style::body) * 0.85);
    shared.setScale(1.0);
    EXPECT_EQ(home::HomeFonts::shared().overlayTextScale(), 1.0);
}

// Holders that overlap: a scene holds 0.85, the tour 1.18 over it, and they leave in either
// order. Each row pushes and releases by name and gives the scale after each step.
TEST(OverlayTypography, OverlappingHoldersEachPutBackOnlyWhatTheyFound) {
    struct Step {
        const char* what; // "+name=value" or "-name"
        double scale;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"the newest leaves first",
         {{"+scene=0.85", 0.85}, {"+tour=1.18", 1.18}, {"-tour", 0.85}, {"-scene", 1.0}}},
        {"an older one leaves first",
         {{"+scene=0.85", 0.85}, {"+tour=1.18", 1.18}, {"-scene", 1.18}, {"-tour", 1.0}}},
        {"a middle one leaves",
         {{"+a=0.85", 0.85},
          {"+b=1.18", 1.18},
          {"+c=0.9", 0.9},
          {"-b", 0.9},
          {"-c", 0.85},
          {"-a", 1.0}}},
        {"released twice", {{"+a=0.85", 0.85}, {"-a", 1.0}, {"-a", 1.0}}},
        {"one holder leaves", {{"+a=1.18", 1.18}, {"-a", 1.0}}},
    };
    for (const Case& c : cases) {
        OverlayTypography t{nullptr};
        std::map<std::string, OverlayTypography::ScaleToken> tokens;
        for (const Step& s : c.steps) {
            const std::string what = s.what;
            const auto eq = what.find('=');
            if (what[0] == '+') {
                tokens[what.substr(1, eq - 1)] = t.pushScale(std::stod(what.substr(eq + 1)));
            } else {
                t.releaseScale(tokens[what.substr(1)]);
            }
            EXPECT_DOUBLE_EQ(t.scale(), s.scale) << c.name << ", after " << s.what;
        }
        EXPECT_EQ(t.scaleHolders(), 0u) << c.name;
    }

    // The scale found is the one in force then, even if it was set meanwhile: it comes back.
    OverlayTypography t{nullptr};
    t.setScale(1.1);
    const auto token = t.pushScale(0.85);
    t.setScale(0.7);
    QSignalSpy scale(&t, &OverlayTypography::scaleChanged);
    t.releaseScale(token);
    EXPECT_DOUBLE_EQ(t.scale(), 1.1);
    EXPECT_EQ(scale.count(), 1);
}
