// The suggestion feed's views in the signed-in app on the test desktop, used as a screen reader
// or a computer-use agent uses them, through our AT-SPI backend: the developer page of generation
// details with its rows and toolbar, with a full feed and with none, and the access notice under
// a suggestion's message in the Home's thread, whose presses check, grant and run. The app runs
// in this process on the session's harness (the stand-in host), so each press is checked by what
// it did; the windows are saved as pictures in build/screenshots for a person to compare.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "Torvane/suggestions/SuggestionPages.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using runtime::testing::spinUntil;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

// A feed with everything the generation page shows, a suggestion whose Google Calendar access
// is missing, and "Generate now" held by the host until the test lets it go.
constexpr const char* fullFeed = R"({
    "suggestions": {
        "snapshot": {
            "eventThreshold": 20, "pendingEventCount": 4,
            "slow": {"running": false, "lastRunAt": "2026-03-01T08:00:00Z", "autoRuns": [
                {"id": "r1", "title": "Summarise the unread mail", "status": "failed",
                 "error": "No access to Gmail", "createdAt": "2026-03-01T08:00:00Z"},
                {"id": "r2", "title": "Sort the downloads", "createdAt": "2026-03-01T08:05:00Z"}]},
            "reasoning": [{"id": "n1", "text": "The person books rooms on Mondays.",
                           "createdAt": "2026-03-01T08:10:00Z"}],
            "latestPrefill": {"createdAt": "2026-03-01T08:10:00Z",
                              "text": "Task: Book the room\n\nThe Thursday review has no room."}},
        "suggestions": [{"id": "room", "title": "Book the room for Thursday",
                         "message": "The Thursday review has no room yet. Book the big room?",
                         "operationPoint": "google_calendar"}],
        "access": {"google_calendar": {"granted": false, "kind": "google", "required": true}}},
    "methods": {"suggestions.generate": [{"hold": true}]}})";

class SuggestionsOnDesktop : public ::testing::Test {
protected:
    explicit SuggestionsOnDesktop(const char* scenario = fullFeed)
        : a([](AppDelegate::Dependencies& d) {
            // Past setup and its walkthrough, which would hold the feed's suggestions back.
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("onboarding.firstSuggestionV2Completed", true);
            d.defaults->set("devMode", true);
        }) {
        a.harness.writeScenario(scenario);
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        EXPECT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        EXPECT_EQ(a.session().phase(), AppPhase::ready);
    }
    ~SuggestionsOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    void open(const char* window) {
        a.app->show(window);
        EXPECT_TRUE(
            spinUntil([&] { return a.app->window(window) && a.app->window(window)->isExposed(); }));
    }
    Heard need(const std::string& window, const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(window, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(window)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << "no " << role << " \"" << name << "\"; the window has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    // Saves the window as build/screenshots/<name>.png.
    void picture(const char* window, const std::string& name) {
        auto* w = a.app->window(window);
        ASSERT_TRUE(w);
        QCoreApplication::processEvents();
        const auto image = w->grabWindow();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + "/" + QString::fromStdString(name) + ".png"));
    }
    std::size_t received(const std::string& method) {
        return session::testing::received(a.session(), method).size();
    }
    // The developer page's link is pressed as the button it declares itself. False when the
    // page never opened: each later lookup would only wait out its own deadline, together longer
    // than the test may run.
    bool openGenerationPage() {
        open("settings");
        press(need("Torvane Settings", "AXRow", "Developer"));
        press(need("Torvane Settings", "AXButton", "Suggestion Diagnostics"));
        return !need("Torvane Settings", "AXHeading", "Suggestion Diagnostics").name.empty();
    }

    AppHarness a;
    ScreenReader reader;
};

TEST_F(SuggestionsOnDesktop, TheGenerationPageReadsOutTheFeedAndItsToolbarRunsTheTriggers) {
    ASSERT_TRUE(openGenerationPage());
    const std::string s = "Torvane Settings";
    need(s, "AXStaticText", "Events until next query: 16");
    need(s, "AXStaticText", "Time until next query: Not scheduled");
    need(s, "AXStaticText", "Status: Idle");
    need(s, "AXStaticText", "Time until next pass: Not scheduled");
    for (const char* heading : {"Generation", "Slow pass", "Auto runs (2)", "Agent reasoning (1)",
                                "Latest agent prefill"}) {
        need(s, "AXHeading", heading);
    }
    need(s, "AXStaticText", "Summarise the unread mail");
    need(s, "AXStaticText", "The person books rooms on Mondays.");
    const auto prefill = need(s, "AXTextField", "Latest agent prefill");
    EXPECT_FALSE(prefill.has("editable")) << "the prefill never takes typing";
    picture("settings", "generation");

    // "Generate now" runs a pass and is disabled while it runs; "Auto-run now" stays enabled.
    const auto generate =
        need(s, "AXButton", "Generate now", [](const Heard& e) { return e.enabled; });
    press(generate);
    ASSERT_TRUE(spinUntil([&] { return received("suggestions.generate") == 1; }));
    need(s, "AXButton", "Generate now", [](const Heard& e) { return !e.enabled; });
    const auto autoRun =
        need(s, "AXButton", "Auto-run now", [](const Heard& e) { return e.enabled; });
    press(autoRun);
    ASSERT_TRUE(spinUntil([&] { return received("suggestions.generateSlow") == 1; }));
    need(s, "AXHeading", "Auto runs (3)");
    const auto release = runtime::testing::await(
        session::AppSessionProbe(a.session())
            .runtime()
            .call("test.release",
                  runtime::JSONValue::object({{"error", runtime::JSONValue("Busy.")}})));
    EXPECT_FALSE(release.error);
    need(s, "AXButton", "Generate now", [](const Heard& e) { return e.enabled; });

    // Each press was one user action of the settings.
    std::vector<std::string> controls;
    for (const auto& e : a.harness.sent("ui_action", {"controlId"})) {
        controls.emplace_back(e.at("controlId").as_string());
    }
    EXPECT_NE(std::find(controls.begin(), controls.end(), "SettingsHubView.generate_suggestions"),
              controls.end());
    EXPECT_NE(std::find(controls.begin(), controls.end(), "SettingsHubView.auto_run_suggestions"),
              controls.end());
}

TEST_F(SuggestionsOnDesktop, TheAccessNoticeUnderASuggestionChecksGrantsAndRuns) {
    open("main");
    const std::string t = "Torvane";
    // The card is on the bus before it shows, and a press then reaches nothing: it is pressed
    // once it shows, as a user would.
    const auto card = need(t, "AXButton", "Book the room for Thursday",
                           [](const Heard& e) { return e.has("showing"); });
    press(card);
    // The press opens the card's thread, where the notice is; under load it has been seen to
    // reach no handler at all (no user action recorded), which this names.
    auto* home = a.session().home();
    ASSERT_TRUE(spinUntil([&] { return home->showsThread(); }))
        << "the card's press opened no thread; selected " << home->selectedID().value_or("none")
        << ", access checks " << received("operationPointAccess.snapshot")
        << ", user actions: " << [&] {
               std::string out;
               for (const auto& e : a.harness.sent("ui_action", {"controlId"})) {
                   out += std::string(e.at("controlId").as_string()) + " ";
               }
               out += "; the pressed button's states:";
               for (const auto& state : card.states) {
                   out += " " + state;
               }
               return out;
           }();
    // The card looked its run's access up as it showed, so the notice offers the grant at once,
    // with no check to press first.
    const auto grant = need(t, "AXButton", "Grant Google Calendar access");
    EXPECT_EQ(received("operationPointAccess.snapshot"), 1);
    EXPECT_FALSE(reader.find(t, "AXButton", "Check access"));
    picture("main", "access-notice");
    press(grant);
    ASSERT_TRUE(spinUntil([&] { return received("executions.execute") == 1; }));
    // Once the run started the notice goes.
    EXPECT_TRUE(
        spinUntil([&] { return !reader.find(t, "AXButton", "Grant Google Calendar access"); }));
    std::vector<std::string> controls;
    for (const auto& e : a.harness.sent("ui_action", {"controlId"})) {
        controls.emplace_back(e.at("controlId").as_string());
    }
    EXPECT_EQ(std::count(controls.begin(), controls.end(), "SuggestionsView.action"), 1);
}

class EmptyFeedOnDesktop : public SuggestionsOnDesktop {
protected:
    EmptyFeedOnDesktop()
        : SuggestionsOnDesktop(R"({"methods": {"suggestions.snapshot": [{"respond": {"ok": false,
              "error": "The feed is not ready."}}]}})") {}
};

TEST_F(EmptyFeedOnDesktop, WithoutAFeedThePageShowsItsEmptyState) {
    ASSERT_TRUE(openGenerationPage());
    need("Torvane Settings", "AXStaticText", "No generation details yet");
    EXPECT_FALSE(reader.find("Torvane Settings", "AXStaticText", "Events until next query: 0"));
    // It stands in the middle of the page, not at its leading edge.
    auto* window = qobject_cast<QQuickWindow*>(a.app->window("settings"));
    ASSERT_TRUE(window);
    // The settings window makes its pages as it shows them: they are found in its scene.
    const std::function<QQuickItem*(QQuickItem*, const char*)> find =
        [&find](QQuickItem* item, const char* name) -> QQuickItem* {
        if (item->objectName() == QLatin1String(name)) {
            return item;
        }
        for (auto* child : item->childItems()) {
            if (auto* found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    };
    auto* page = find(window->contentItem(), "generationPage");
    auto* empty = find(window->contentItem(), "noGenerationDetails");
    ASSERT_TRUE(page && empty);
    const auto middle = [](QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, 0)).x();
    };
    EXPECT_NEAR(middle(empty), middle(page), 1.0);
    picture("settings", "generation-empty");
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    // As the app does at start-up.
    torvane::settings::registerSections();
    torvane::suggestions::registerPages();
    return torvane::testing::runDesktopTests(argc, argv);
}
