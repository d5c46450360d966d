// What the question card, the multiple-choice input and the browser setup panel decide:
// the answer forms and texts, the access titles, the card's field, errors and tab, the
// status line, chips or rows, and a submission's outcome, on the real models and host.

#include "Torvane/runs/BrowserViews.h"
#include "Torvane/runs/ExecutionInputView.h"
#include "Torvane/runs/ExecutionOptionsInput.h"
#include "tests/Torvane/runs/RunsHarness.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace torvane::runs;
using namespace torvane::runs::testing;
using torvane::contracts::ExecutionInputRequest;
using torvane::contracts::OperationPoint;

namespace {

// Fonts need the GUI application, made before anything makes a plain one.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "torvane-runs-views";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            new QGuiApplication(argc, argv);
        }
    }
};
const auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

ExecutionInputRequest request(std::optional<std::vector<std::string>> options,
                              std::optional<OperationPoint> access = std::nullopt,
                              const std::string& id = "q1") {
    ExecutionInputRequest r;
    r.id = id;
    r.question = "Which table?";
    r.askedAt = "2026-12-01T10:00:00Z";
    r.options = std::move(options);
    r.access = access;
    return r;
}

TEST(ExecutionInputFormTest, TheFormFollowsTheAccessAndTheOptionsThatAreNotBlank) {
    using Form = ExecutionInputForm;
    struct Case {
        const char* name;
        ExecutionInputRequest request;
        Form::Form form;
    };
    const std::vector<Case> cases = {
        {"access wins over options", request({{"a", "b"}}, OperationPoint::gmail),
         Form::Access{OperationPoint::gmail}},
        {"no options", request(std::nullopt), Form::Open{}},
        {"only blank options", request({{" ", "\n"}}), Form::Open{}},
        {"one option kept with its spaces", request({{" word "}}), Form::Value{" word "}},
        {"a blank one in the middle", request({{"A", " \t", "B"}}), Form::Choices{{"A", "B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Form(c.request).form(), c.form);
    }
}

TEST(ExecutionInputFormTest, TypedAndPickedAnswersBecomeTheAnswerText) {
    const ExecutionInputForm value(request({{"x"}}));
    const ExecutionInputForm open(request(std::nullopt));
    const ExecutionInputForm choices(request({{"a", "b"}}));
    const ExecutionInputForm access(request(std::nullopt, OperationPoint::note));
    EXPECT_EQ(value.answer("   "), std::nullopt);
    for (const auto* form : {&open, &choices, &access}) {
        EXPECT_EQ(form->answer("   "), "   ");
        EXPECT_EQ(form->answer(""), "");
    }
    EXPECT_EQ(value.answer(" x "), " x ");

    struct Case {
        std::optional<std::string> option;
        std::string note;
        std::optional<std::string> answer;
    };
    for (const auto& c :
         {Case{"A", "  ok  ", "A\nNote: ok"}, Case{"A", " \n ", "A"}, Case{" A ", "", " A "},
          Case{std::nullopt, "  ok  ", "ok"}, Case{std::nullopt, " \n", std::nullopt}}) {
        EXPECT_EQ(ExecutionInputForm::answer(c.option, c.note), c.answer);
    }
}

TEST(ExecutionInputFormTest, EachOperationPointsAccessButtonHasItsTitle) {
    const std::vector<std::pair<OperationPoint, std::string>> titles = {
        {OperationPoint::browserUse, "Connect Chrome"},
        {OperationPoint::computerUse, "Grant Computer access"},
        {OperationPoint::gmail, "Grant Gmail access"},
        {OperationPoint::googleCalendar, "Grant Google Calendar access"},
        {OperationPoint::googleDocs, "Grant Google Docs access"},
        {OperationPoint::googleDrive, "Grant Google Drive access"},
        {OperationPoint::googleSheets, "Grant Google Sheets access"},
        {OperationPoint::googleSlides, "Grant Google Slides access"},
        {OperationPoint::localFilesystem, "Grant Full Disk Access"},
        {OperationPoint::note, "Grant Note access"},
        {OperationPoint::torvane, "Grant In-app access"},
    };
    for (const auto& [point, title] : titles) {
        EXPECT_EQ(accessTitle(point), title);
    }
}

TEST(ExecutionInputCardTest, TheFieldShowsTheDraftElseTheProposedAnswerAndTheFormsTexts) {
    RunsHarness h;
    ExecutionInputCard card;
    card.setExecutions(h.executions.get());
    card.setChatId("c1");

    card.setRequest(request({{" ", "\n"}}));
    EXPECT_EQ(card.formName(), "open");
    EXPECT_EQ(card.placeholder(), "Your answer (optional)");
    EXPECT_EQ(card.actionLabel(), "Continue");
    EXPECT_TRUE(card.canSend()) << "an empty answer may continue";

    card.setRequest(request({{"A", "", "B"}}));
    EXPECT_EQ(card.options(), (QStringList{"A", "B"}));
    EXPECT_EQ(card.placeholder(), QString::fromUtf8("Something else\u2026"));
    EXPECT_EQ(card.actionLabel(), "Send answer");
    EXPECT_FALSE(card.canSend());

    card.setRequest(request({{" table "}}));
    EXPECT_EQ(card.text(), " table ");
    card.setText("");
    EXPECT_EQ(card.text(), "") << "an empty draft stays and wins over the proposed answer";
    EXPECT_FALSE(card.canSend());
    EXPECT_EQ(card.placeholder(), "Your answer");

    card.setRequest(request(std::nullopt, OperationPoint::localFilesystem, "q2"));
    EXPECT_EQ(card.formName(), "access");
    EXPECT_EQ(card.accessTitleText(), "Grant Full Disk Access");
}

TEST(ExecutionInputCardTest, TheCardsErrorWinsOverTheAnswersAndTheNextSendClearsIt) {
    RunsHarness h(R"({"runs": {"failAccess": "Gmail is not connected.", "refuseAnswer": "No."}})");
    ExecutionInputCard card;
    card.setExecutions(h.executions.get());
    card.setChatId("c1");
    card.setRequest(request(std::nullopt, OperationPoint::gmail));
    card.send("");
    ASSERT_TRUE(spinUntil([&] { return card.errorText() == "No."; }));
    card.requestAccess();
    ASSERT_TRUE(spinUntil([&] { return card.errorText() == "Gmail is not connected."; }));
    EXPECT_FALSE(card.requestingAccess());
    card.send("");
    EXPECT_EQ(card.errorText(), "") << "cleared the moment the answer goes";
    ASSERT_TRUE(spinUntil([&] { return card.errorText() == "No."; }));
}

TEST(ExecutionInputCardTest, OpenTabShowsOnlyForTheChatsVisibleTaskWithATab) {
    RunsHarness h;
    ExecutionInputCard card;
    card.setBrowser(h.browser.get());
    card.setExecutions(h.executions.get());
    card.setChatId("c1");
    card.setRequest(request(std::nullopt));
    auto push = [&](bool tab) {
        h.push(std::string(R"({"type":"browser.updated","snapshot":{"connection":{"enabled":true,)"
                           R"("profiles":[],"state":"ready"},"tasks":[{"createdAt":"1","id":"t1",)"
                           R"("owner":"chat","ownerId":"c1","progress":"","status":"running",)") +
               (tab ? R"("tab":{"id":1,"title":"Tables","url":"https://x"},)" : "") +
               R"("title":"Book"}]}})");
    };
    push(false);
    EXPECT_FALSE(card.hasTab());
    push(true);
    EXPECT_TRUE(card.hasTab());
    EXPECT_EQ(card.tabHelp(), QString::fromUtf8("Show \u201cTables\u201d in Chrome"));
    card.openTab();
    EXPECT_TRUE(h.waitFor("browser.showTask", 1));
    ASSERT_TRUE(spinUntil([&] { return card.errorText() != ""; }));
    EXPECT_EQ(card.errorText(), "No browser task with this id.")
        << "the stand-in knows only its own tasks: the failure shows on the card";
}

TEST(BrowserSetupTest, TheStatusLineCountsTheProfilesOfAReadyLink) {
    torvane::contracts::BrowserConnectionSnapshot c;
    c.enabled = true;
    c.state = torvane::contracts::BrowserConnectionState::ready;
    EXPECT_EQ(BrowserSetupState::status(c), "Connected.");
    c.profiles.resize(1);
    EXPECT_EQ(BrowserSetupState::status(c), "Connected.");
    c.profiles.resize(3);
    EXPECT_EQ(BrowserSetupState::status(c),
              "Connected in 3 Chrome profiles. New tasks start in the one you used last.");
    c.state = torvane::contracts::BrowserConnectionState::disconnected;
    EXPECT_EQ(BrowserSetupState::status(c),
              "Not connected now. Torvane opens Chrome when a task needs it.");
}

TEST(BrowserSetupTest, ThePanelShowsTheRowTheStatusAndTheErrorOfTheModel) {
    // The extension already in Chrome: connecting finds it at once.
    RunsHarness h(R"({"runs": {"awaitsExtension": false, "connected": {"connection": {
        "enabled": true, "profiles": [
        {"id": "a", "name": "A"}, {"id": "b", "name": "B"}, {"id": "c", "name": "C"}],
        "state": "ready"}, "tasks": []}}})");
    BrowserSetupState panel;
    panel.setModel(h.browser.get());
    EXPECT_FALSE(panel.granted());
    EXPECT_FALSE(panel.showsStatus());
    EXPECT_EQ(panel.error(), "");

    h.push(R"({"type":"browser.updated","snapshot":{"connection":{"enabled":true,)"
           R"("error":"Install the extension first.","profiles":[],"state":"needs_extension"},)"
           R"("tasks":[]}})");
    EXPECT_FALSE(panel.showsStatus());
    EXPECT_EQ(panel.error(), "Install the extension first.");

    panel.install();
    EXPECT_TRUE(panel.busy());
    ASSERT_TRUE(spinUntil([&] { return !panel.busy(); }));
    EXPECT_TRUE(panel.granted());
    EXPECT_EQ(panel.statusText(),
              "Connected in 3 Chrome profiles. New tasks start in the one you used last.");
    EXPECT_EQ(panel.error(), "");
    const auto actions = h.captured("ui_action");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().at("permission"), "Chrome extension");

    h.push(R"({"type":"browser.updated","snapshot":{"connection":{"enabled":false,)"
           R"("profiles":[],"state":"ready"},"tasks":[]}})");
    EXPECT_FALSE(panel.granted()) << "ready but not enabled counts as not installed";
    EXPECT_FALSE(panel.showsStatus());
}

// The options' widths in the input's font, to pick texts on either side of a threshold.
double widthOf(const QString& text, double zoom = 1) {
    QFont font;
    font.setPointSizeF(13 * zoom);
    font.setWeight(QFont::DemiBold);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The longest run of "m" no wider than `limit`.
QString upTo(double limit, double zoom = 1) {
    QString text = "m";
    while (widthOf(text + "m", zoom) <= limit) {
        text += "m";
    }
    return text;
}

TEST(ExecutionOptionsInputTest, OneOptionWiderThanHalfTheRowTurnsEveryOptionIntoARow) {
    for (const double z : {1.0, 2.0}) {
        SCOPED_TRACE(z);
        ExecutionOptionsInputState input;
        QFont font;
        font.setPointSizeF(13);
        font.setWeight(QFont::DemiBold);
        input.setFont(font);
        input.setZoom(z);
        const QString fits = upTo(72 * z, z);
        const QString wide = fits + "mm";
        ASSERT_GT(widthOf(wide, z), 72 * z);

        input.setRowWidth(200 * z);
        input.setOptions({"Yes", fits});
        EXPECT_FALSE(input.usesRows()) << "72z fits half of 200z with the chip's padding";
        input.setOptions({"Yes", fits, wide});
        EXPECT_TRUE(input.usesRows());

        // Before the first measurement the row counts as 328z wide.
        input.setRowWidth(-1);
        EXPECT_FALSE(input.usesRows());
        input.setOptions({upTo(136 * z, z) + "mm"});
        EXPECT_TRUE(input.usesRows());
        input.setOptions({});
        EXPECT_FALSE(input.usesRows()) << "no options: chips";
    }
}

TEST(ExecutionOptionsInputTest, ASubmissionSendsTheOptionWithItsNoteAndAFailureKeepsTheNotes) {
    RunsHarness h(R"({"methods": {"executions.answerInput": [{"hold": true}]}})");
    ExecutionOptionsInputState input;
    input.setExecutions(h.executions.get());
    input.setProperty("chatId", "c1");
    input.setProperty("presentedIn", "cursor");
    QVariantMap q{{"askedAt", "2026-12-01T10:00:00Z"},
                  {"id", "q1"},
                  {"question", "Which?"},
                  {"options", QStringList{"A", "B"}}};
    input.setRequestValue(q);
    int undone = 0;
    input.acted = [&] { return [&] { ++undone; }; };
    input.setOptions({"A", "B"});

    input.setNote("A", false, "  ok  ");
    input.submit("A", false);
    EXPECT_TRUE(input.busy());
    EXPECT_TRUE(input.isSending("A", false));
    input.submit("B", false);
    ASSERT_TRUE(h.waitFor("executions.answerInput", 1));
    h.release(R"({"result": {"accepted": false, "reason": "Too late."}})");
    ASSERT_TRUE(spinUntil([&] { return !input.busy(); }));
    EXPECT_EQ(input.errorText(), "Too late.");
    EXPECT_EQ(undone, 1) << "the card's recorded answer is withdrawn";
    EXPECT_EQ(input.note("A", false), "  ok  ") << "the note stays";
    EXPECT_EQ(h.received("executions.answerInput"), 1u) << "one submission at a time";

    input.submit("A", false);
    EXPECT_EQ(input.errorText(), "") << "a new submission clears the error first";
    ASSERT_TRUE(h.waitFor("executions.answerInput", 2));
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return !input.busy(); }));
    EXPECT_EQ(input.errorText(), "");
    const auto sent = h.requests("executions.answerInput");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].at("params").at("answer"), "A\nNote: ok");

    // Words of the user's own: a blank one is never sent.
    input.setNote("", true, "   ");
    input.submit("", true);
    EXPECT_FALSE(input.busy());
    EXPECT_EQ(h.received("executions.answerInput"), 2u);
    const auto actions = h.captured("ui_action");
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions.back().at("presentedIn"), "cursor");
}

} // namespace
