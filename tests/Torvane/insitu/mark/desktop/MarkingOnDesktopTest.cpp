// The user's path through the real link to the stand-in host, with Mousepad in front on the test
// desktop and just-in-time suggestions shown as marks: the watcher's first check marks
// Mousepad's words, the mark follows them when the text scrolls, goes when a marked word is
// replaced, and comes back without a new ask when the window is left and shown again; an
// excluded Mousepad is never read or asked about; and in list mode the watcher's suggestion,
// read through the front-window read, is the right-now list.

#include "Torvane/capture/RunningApps.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/mark/InSituAskLog.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/desktop/PeerApp.h"

#include <QTemporaryDir>
#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace torvane;
using namespace torvane::session::testing;
using torvane::testing::PeerApp;

namespace {

constexpr const char* answers = R"({"recorder": {"state": "recording"},
  "suggestions": {"justInTime": {"answers": [{"suggestions": [
    {"annotation": {"match": "quarterly report"}, "id": "s1", "message": "Send it?",
     "operationPoint": "torvane", "shortLabel": "Send report", "title": "Send the report"}]}]}}})";

struct MarkingOnDesktop : SessionTest {
    std::optional<PeerApp> editor;
    std::optional<PeerApp> other;
    QTemporaryDir dir;
    insitu::AmbientMarks marks{harness.defaults};
    contracts::JustInTimeShows where = contracts::JustInTimeShows::window;

    void startWith(const std::string& scenario) {
        harness.defaults.set("hasCompletedOnboarding", true);
        // Marks show with ambient marks on.
        marks.setIsOn(where == contracts::JustInTimeShows::window);
        harness.writeScenario(scenario);
        harness.storeSignIn("u1", true);
        auto d = harness.dependencies();
        d.ambientMarks = &marks;
        d.justInTimeShows = [this] { return where; };
        session = std::make_unique<session::AppSession>(std::move(d));
        await(session->start());
        ASSERT_TRUE(spinUntil([&] { return session->inSituEnabled(); }, std::chrono::seconds(30)));
    }
    void openEditor(int lines = 60) {
        const auto file = dir.filePath("notes.txt").toStdString();
        std::string text = "Please send the quarterly report today\n";
        for (int i = 0; i < lines; ++i) {
            text += "Line number " + std::to_string(i) + " of the notes\n";
        }
        std::ofstream(file) << text;
        editor.emplace(PeerApp::start("mousepad", {"--disable-server", file}));
        ASSERT_TRUE(spinUntil(
            [&] { return platform::desktopBackends().apps->frontmostPID() == editor->pid(); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
    }
    // The asks the host was sent, or those about Mousepad's notes.
    std::size_t asks(const std::string& about = "") const {
        std::size_t n = 0;
        for (const auto& line : harness.journal()) {
            n += line.rfind(R"({"justInTime")", 0) == 0 && line.find(about) != std::string::npos;
        }
        return n;
    }
    std::size_t asksAboutTheNotes() const { return asks("of the notes"); }
    bool marked(const std::string& id) const {
        for (const auto& m : session->justInTime()->marked()) {
            if (m.suggestion.id == id) {
                return true;
            }
        }
        return false;
    }
    std::optional<QRectF> drawn(const std::string& id) const {
        const auto placed = session->inSitu()->placedLines();
        const auto it = placed.find(id);
        if (it == placed.end() || it->second.empty()) {
            return std::nullopt;
        }
        return it->second.front();
    }
    // The marking's last diagnostics events, for a failure's message.
    std::string events() const {
        std::string out;
        for (const auto& e : session->justInTime()->diagnostics().events) {
            out += e + "; ";
        }
        return out + "screen: " + session->justInTime()->diagnostics().screen;
    }
    // Where Mousepad says the words of the mark's anchor are now, in points as the marks are
    // drawn (the bus gives the display server's pixels); none while the anchor's range no longer
    // holds them (the text changed under it and the follower has not yet found them again).
    std::optional<QRectF> wordsNow() {
        const auto& anchors = session->inSituFollower()->anchors();
        const auto it = anchors.find("s1");
        if (it == anchors.end()) {
            return std::nullopt;
        }
        const auto anchor = it->second;
        std::optional<platform::ax::Rect> out;
        insitu::InSituDesktop::current().text->runAndWait([&](const platform::ax::Accessibility*) {
            const auto here = anchor.whereNow();
            if (const auto* at = std::get_if<insitu::InSituAnchor::At>(&here);
                at && anchor.holdsWords() == true) {
                out = at->rect;
            }
        });
        if (!out) {
            return std::nullopt;
        }
        return platform::windows::pointsFromPixels(QRectF(out->x, out->y, out->width, out->height));
    }
    // Sets the text of the marked text area through the bus, as typing would.
    void setText(const std::string& text) {
        const auto& anchors = session->inSituFollower()->anchors();
        ASSERT_EQ(anchors.count("s1"), 1u);
        const auto area = anchors.at("s1").element();
        auto set = platform::ax::AXError::failure;
        insitu::InSituDesktop::current().text->runAndWait([&](const platform::ax::Accessibility*) {
            set = area.backend()->setAttributeValue(area, "AXValue", text);
        });
        EXPECT_EQ(set, platform::ax::AXError::success);
    }
    ~MarkingOnDesktop() override {
        // The session reads `marks` (and `where`) until it ends, and this fixture's members go
        // before the base's end would stop it: it ends here, while they are whole.
        if (session) {
            runtime::testing::stopHostCleanly(probe().runtime());
            session.reset();
        }
        platform::apps::setUserExclusions({});
        insitu::InSituDebug::setDeveloperMode(false);
        if (other) {
            other->stop();
        }
        if (editor) {
            editor->stop();
        }
    }
};

} // namespace

TEST_F(MarkingOnDesktop, MousepadIsMarkedFollowedAndItsMarksComeBack) {
    startWith(answers);
    openEditor();
    ASSERT_TRUE(spinUntil([&] { return marked("s1") && drawn("s1"); }, std::chrono::seconds(60)))
        << "no mark after the watcher's first check; asks: " << asks()
        << ", screen: " << session->justInTime()->diagnostics().screen;
    EXPECT_EQ(asksAboutTheNotes(), 1u);
    // The mark lies on Mousepad's words.
    const auto words = wordsNow();
    ASSERT_TRUE(words);
    EXPECT_LT(std::abs(drawn("s1")->x() - words->x()), 2)
        << drawn("s1")->x() << " for words at " << words->x();
    EXPECT_LT(std::abs(drawn("s1")->y() - words->y()), 2)
        << drawn("s1")->y() << " for words at " << words->y();
    const auto journal = harness.journal();
    const auto sent = std::find_if(journal.begin(), journal.end(), [](const std::string& l) {
        return l.rfind(R"({"justInTime")", 0) == 0;
    });
    ASSERT_NE(sent, journal.end());
    EXPECT_NE(sent->find("Please send the quarterly report today"), std::string::npos);
    EXPECT_EQ(sent->find(R"("jpeg")"), std::string::npos) << "the picture went to the journal";

    // Left for another window and shown again: the marks come back without a new ask.
    other.emplace(PeerApp::start("zenity", {"--info", "--text", "Another window"}));
    ASSERT_TRUE(
        spinUntil([&] { return platform::desktopBackends().apps->frontmostPID() == other->pid(); },
                  std::chrono::seconds(30)));
    EXPECT_TRUE(spinUntil([&] { return !marked("s1"); }, std::chrono::seconds(30)))
        << "the marks stayed while another app was in front";
    other->stop();
    other.reset();
    ASSERT_TRUE(spinUntil([&] { return marked("s1") && drawn("s1"); }, std::chrono::seconds(60)))
        << "the marks did not come back";
    EXPECT_EQ(asksAboutTheNotes(), 1u);

    // Scrolled: three lines pushed in above move the words down; the mark follows them.
    std::string text = "One\nTwo\nThree\nPlease send the quarterly report today\n";
    for (int i = 0; i < 60; ++i) {
        text += "Line number " + std::to_string(i) + " of the notes\n";
    }
    const double before = drawn("s1")->y();
    setText(text);
    // The text is replaced as a whole, so the anchor's range first lies on other characters of
    // the line the words moved to: the step is done once the follower has found the words
    // again and the mark lies on them, not while it still follows the old range.
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto now = wordsNow();
            const auto d = drawn("s1");
            return now && d && now->y() > before + 10 && std::abs(d->y() - now->y()) < 2;
        },
        std::chrono::seconds(30)))
        << "the mark did not follow its words";

    // A marked word replaced: the mark's words are gone from the screen, and the mark is put
    // away until they are back.
    const auto asksBefore = asks();
    const auto generationBefore = session->inSituMarker()->generation();
    setText("Please send the yearly report today\nLine number 1 of the notes\n");
    EXPECT_TRUE(spinUntil(
        [&] { return !drawn("s1") && session->inSituMarker()->putAway().count("s1") > 0; },
        std::chrono::seconds(30)))
        << "the mark stayed after its words were replaced: " << events() << "; drawn "
        << drawn("s1").has_value() << ", put away "
        << session->inSituMarker()->putAway().count("s1") << ", followed "
        << session->inSituFollower()->anchors().count("s1") << ", marked " << marked("s1")
        << ", its anchor still on its words " << wordsNow().has_value() << "; asks " << asksBefore
        << " before the words went, " << asks() << " now; passes begun since "
        << session->inSituMarker()->generation() - generationBefore;
}

TEST_F(MarkingOnDesktop, AnExcludedAppIsNeverReadOrAskedAbout) {
    startWith(answers);
    openEditor(3);
    const auto app =
        capture::runningApplication(editor->pid(), capture::CapturePlatform::desktop());
    ASSERT_TRUE(app && app->bundleIdentifier);
    // Every pass that reaches the marker leaves its record, the watcher's as well as the direct
    // one below.
    insitu::InSituDebug::setDirectory(dir.filePath("diagnostics").toStdString());
    insitu::InSituDebug::setDeveloperMode(true);
    platform::apps::setUserExclusions({{*app->bundleIdentifier}, {}});
    // The watcher is done with the excluded window in front: it sees no readable window there,
    // and no check of it is under way or waits on its timer (a check begun before the exclusion
    // has ended, a due one has fired and found nothing to read).
    auto& watcher = session->home()->justInTimeWatcher();
    ASSERT_TRUE(spinUntil(
        [&] {
            return platform::desktopBackends().apps->frontmostPID() == editor->pid() &&
                   !watcher.frontWindow() && !watcher.reading() && !watcher.waitsForACheck();
        },
        std::chrono::seconds(30)))
        << "the watcher still checks the excluded window: reading " << watcher.reading()
        << ", a check due " << watcher.waitsForACheck() << ", asks " << asks();
    // A direct pass, to its end: nothing read, nothing sent, nothing drawn.
    await(session->inSituMarker()->mark(*app, "7 notes", "Ask opened", true));
    insitu::InSituDebug::setDeveloperMode(false);
    EXPECT_EQ(asks(), 0u);
    EXPECT_TRUE(session->justInTime()->marked().empty());
    EXPECT_TRUE(session->inSitu()->placedLines().empty());
    // The one pass was the direct one, and the exclusion held it back before anything was read.
    std::vector<std::string> outcomes;
    if (std::filesystem::is_directory(insitu::InSituAskLog::directory())) {
        for (const auto& file :
             std::filesystem::directory_iterator(insitu::InSituAskLog::directory())) {
            std::ifstream in(file.path());
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            const auto record = boost::json::parse(text).as_object();
            const auto* outcome = record.if_contains("outcome");
            outcomes.emplace_back(outcome && outcome->is_string()
                                      ? std::string(outcome->as_string())
                                      : std::string("(no outcome)"));
        }
    }
    EXPECT_EQ(outcomes, std::vector<std::string>{"not asked: a privacy exclusion holds the window "
                                                 "back; marks left as they were"});
}

TEST_F(MarkingOnDesktop, InListModeTheWatchersSuggestionIsTheRightNowList) {
    where = contracts::JustInTimeShows::list;
    startWith(answers);
    openEditor(3);
    auto& watcher = session->home()->justInTimeWatcher();
    ASSERT_TRUE(spinUntil([&] { return !watcher.suggestions().empty(); }, std::chrono::seconds(60)))
        << "no right-now suggestion; asks: " << asks();
    EXPECT_EQ(watcher.suggestions().front().id, "s1");
    EXPECT_EQ(watcher.suggestions().front().annotation.quote, "quarterly report");
    EXPECT_TRUE(session->justInTime()->marked().empty());
}
