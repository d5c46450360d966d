// The service's state between calls, element lookup, read-back, the screenshot read, window
// placement, the safety list, and the coordinate helpers.

#include "tests/packages/KinestoKit/ToolSupport.h"

#include <QBuffer>
#include <QImage>
#include <regex>

using namespace kinesto;
using namespace kinesto::testing;
using Kind = ComputerUseError::Kind;

namespace {

std::string snapshotID(const std::string& text, const char* label = "snapshot_id: ") {
    std::smatch m;
    std::regex line(std::string("(^|\n)") + label + "([^\n]+)");
    return std::regex_search(text, m, line) ? m[2].str() : std::string();
}

} // namespace

TEST(ComputerUseService, KeepsOneSnapshotPerAppUnderEveryNameWithStableIndexes) {
    ToolWorld w;
    EXPECT_EQ(w.tools().nextElementID(), 0);
    w.state("Org.Example.Editor");
    for (auto key : {"org.example.editor", "editor"}) {
        EXPECT_EQ(w.tools().snapshotsByApp().count(key), 1u) << key;
    }
    auto save = w.indexOf("save");
    int handedOut = w.tools().nextElementID();
    EXPECT_GT(handedOut, 10);

    // An element that appears gets a number never handed out before; the others keep theirs.
    w.change(R"({"op": "insert", "parent": "win", "element":
                 {"id": "extra", "role": "AXButton", "title": "Extra", "frame": [220, 600, 80, 24],
                  "actions": ["AXPress"]}})");
    w.state("Editor");
    EXPECT_EQ(w.indexOf("save"), save);
    EXPECT_GE(std::stoi(w.indexOf("extra")), handedOut);
    EXPECT_GT(w.tools().nextElementID(), handedOut);
    // The app named by name and by identifier is one snapshot.
    EXPECT_EQ(w.stored("editor").tree, w.stored("org.example.editor").tree);
}

TEST(ComputerUseService, LooksIndexesUpAsDecimalIntegers) {
    ToolWorld w;
    w.state();
    auto snapshot = w.stored();
    auto save = w.indexOf("save");
    for (auto text : {save, "+" + save, "0" + save, "-0" + std::string("") + save}) {
        if (text.starts_with("-")) {
            continue; // a negative number is another element
        }
        EXPECT_EQ(w.tools().lookupElement(snapshot, text)->element, w["save"]) << text;
    }
    for (std::string text :
         {save + ".0", " " + save, std::string(""), std::string("+"), std::string("x1"),
          std::string("99999999999999999999"), std::string("-1")}) {
        expectError([&] { w.tools().lookupElement(snapshot, text); }, Kind::invalidArguments,
                    "unknown element_index '" + text + "'", text);
    }
}

TEST(ComputerUseService, RefusesAnElementThatChangedAndSendsNothing) {
    ToolWorld w;
    w.state();
    auto save = w.indexOf("save");
    w.change(R"({"op": "set", "element": "save", "attribute": "AXTitle", "value": "Delete"})");
    for (auto tool : {"click", "perform_secondary_action", "set_value", "scroll"}) {
        expectError(
            [&] {
                w.call(tool, {{"app", "Editor"},
                              {"element_index", save},
                              {"action", "AXPress"},
                              {"value", "x"},
                              {"direction", "down"}});
            },
            Kind::stateUnavailable,
            "element " + save +
                " no longer has the identity the snapshot showed, or could not be checked; call "
                "get_app_state again (nothing was sent)",
            tool);
    }
    EXPECT_TRUE(w.performed().empty());
    EXPECT_TRUE(w.input.posted().empty());
    EXPECT_TRUE(w.cursor.steps.empty());
}

TEST(ComputerUseService, ReadsTheAppBackAfterAnActionUnlessSwitchedOff) {
    ToolWorld w;
    auto first = textOf(w.state());
    auto save = w.indexOf("save");
    auto answer = w.call("click", {{"app", "Editor"}, {"element_index", save}});
    ASSERT_EQ(answer.content.size(), 2u);
    EXPECT_EQ(snapshotID(textOf(answer), "base_snapshot_id: "), snapshotID(first));
    EXPECT_EQ(answer.content[1].dictionary.at("type"), "image");
    // A read-back pause of 0.15 s, on the manual clock.
    double before = w.world.clock.now();
    w.env["KINESTO_ACTION_READ_BACK"] = " Off\n";
    auto quiet = w.call("click", {{"app", "Editor"}, {"element_index", save}});
    EXPECT_EQ(quiet, ToolCallResult::text("ok"));
    EXPECT_EQ(w.world.clock.now(), before);
    w.env["KINESTO_ACTION_READ_BACK"] = "maybe";
    EXPECT_EQ(w.call("click", {{"app", "Editor"}, {"element_index", save}}).content.size(), 2u);
}

TEST(ComputerUseService, ReadsAScreenshotWithoutMovingTheBaseline) {
    ToolWorld w;
    auto first = textOf(w.state());
    auto shot = w.tools().getAppScreenshot("Editor");
    ASSERT_EQ(shot.content.size(), 1u);
    auto png = QByteArray::fromBase64(
        QByteArray::fromStdString(std::string(shot.content[0].dictionary.at("data").as_string())));
    auto image = QImage::fromData(png, "PNG");
    EXPECT_EQ(image.size(), QSize(800, 600));
    auto next = textOf(w.state());
    EXPECT_EQ(snapshotID(next, "base_snapshot_id: "), snapshotID(first)) << next;

    // A window that gives no image has no screenshot.
    w.world.desktop.setImage(41, QImage());
    w.world.desktop.load(json::parse(R"({"hardwareCapture": false, "windows": [
        {"number": 41, "pid": 701, "layer": 0, "bounds": [200, 100, 800, 600], "name": "Draft",
         "async": "none"}]})"));
    expectError([&] { w.tools().getAppScreenshot("Editor"); }, Kind::stateUnavailable,
                "screenshot unavailable for Editor");
}

TEST(ComputerUseService, RefusesPasswordManagersWhateverTheDirectoryLetsThrough) {
    ToolWorld w;
    w.directory.apps.push_back({"KeePassXC", "org.keepassxc.KeePassXC", 801, {}});
    w.directory.apps.push_back({"Bitwarden", std::nullopt, 802, {}});
    expectError([&] { w.state("org.keepassxc.KeePassXC"); }, Kind::permissionDenied,
                "Computer Use is not allowed to use the app 'org.keepassxc.KeePassXC' for "
                "safety reasons.");
    expectError(
        [&] {
            w.call("type_text", {{"app", "bitwarden"}, {"text", "x"}});
        },
        Kind::permissionDenied,
        "Computer Use is not allowed to use the app 'Bitwarden' for safety reasons.");
    EXPECT_TRUE(w.tools().snapshotsByApp().empty());
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(ComputerUseService, ParksAndRestoresTheWindowOnRequest) {
    ToolWorld w;
    w.input.setAgentRegion(ax::Rect{2560, 0, 1920, 1080});
    w.state("Editor", {{"window_placement", "agent_display"}});
    auto parked = w.input.window(41);
    ASSERT_TRUE(parked);
    EXPECT_GE(parked->frame.x, 2560);
    EXPECT_TRUE(w.display->isParked(41));
    w.state("Editor", {{"window_placement", "restore"}});
    EXPECT_FALSE(w.display->isParked(41));
    EXPECT_EQ(w.input.window(41)->frame.x, 200);

    // No agent display on this desktop: the placement's failure is the call's.
    w.input.setAgentRegion(std::nullopt);
    EXPECT_THROW(w.state("Editor", {{"window_placement", "agent_display"}}), ComputerUseError);
}

TEST(ComputerUseService, RestoresAMinimizedWindowQuietlyOnlyWhenAsked) {
    ToolWorld w;
    w.change(R"({"op": "set", "element": "win", "attribute": "AXMinimized", "value": true})");
    w.input.setMinimized(41, true);
    w.state();
    EXPECT_TRUE(w.stored().windowMinimized);
    EXPECT_TRUE(w.input.window(41)->minimized);
    w.state("Editor", {{"restore_minimized", true}});
    EXPECT_FALSE(w.input.window(41)->minimized);

    // A minimized window has no cursor target: the cursor hooks do nothing.
    w.input.setMinimized(41, true);
    w.state();
    auto record = w.stored().elements.at(std::stoi(w.indexOf("save")));
    EXPECT_EQ(w.tools().visualCursorTarget(*record, w.stored()), std::nullopt);
    // The screenshot read restores it always.
    w.tools().getAppScreenshot("Editor");
    EXPECT_FALSE(w.input.window(41)->minimized);
}

TEST(ComputerUseService, ConvertsScreenshotPixelsAndCursorPoints) {
    EXPECT_EQ(screenshotPixelScale(ax::Size{1600, 1200}, ax::Rect{0, 0, 800, 600}),
              (ax::Size{2, 2}));
    EXPECT_EQ(screenshotPixelScale(ax::Size{800, 600}, ax::Rect{0, 0, 800, 600}), (ax::Size{1, 1}));
    EXPECT_EQ(screenshotPixelScale(std::nullopt, ax::Rect{0, 0, 800, 600}), (ax::Size{1, 1}));
    EXPECT_EQ(screenshotPixelScale(ax::Size{1600, 1200}, ax::Rect{0, 0, 0, 600}), (ax::Size{1, 1}));
    EXPECT_EQ(
        screenshotPixelToWindowPoint({300, 100}, ax::Size{1600, 1200}, ax::Rect{9, 9, 800, 600}),
        (ax::Point{150, 50}));

    // The PNG header gives the size without the pixels being decoded.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::vector<std::uint8_t> png(bytes.begin(), bytes.end());
    EXPECT_EQ(pngPixelSize(png), (ax::Size{640, 480}));
    png[13] = 'X';
    EXPECT_EQ(pngPixelSize(png), std::nullopt);
    EXPECT_EQ(pngPixelSize({1, 2, 3}), std::nullopt);

    // Both spaces are the root window's: a screen translates its points, no screen keeps them.
    std::vector<VisualCursorScreenMapping> screens = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};
    EXPECT_EQ(screenStatePointToAppKitGlobalPoint({2000, 500}, screens), (ax::Point{2000, 500}));
    EXPECT_EQ(screenStatePointToAppKitGlobalPoint({5000, 5000}, screens), (ax::Point{5000, 5000}));
    std::vector<VisualCursorScreenMapping> shifted = {{{0, 0, 100, 100}, {10, 20, 100, 100}}};
    EXPECT_EQ(visualCursorAppKitPoint({100, 50}, shifted), (ax::Point{100, 50})); // max edge out
    EXPECT_EQ(visualCursorAppKitPoint({0, 50}, shifted), (ax::Point{10, 70}));
    EXPECT_EQ(makeVisualCursorTarget(ax::Point{5, 6}, 41, std::nullopt, {}),
              (VisualCursorTarget{{5, 6}, CursorTargetWindow{41, 0}}));
    EXPECT_EQ(makeVisualCursorTarget(ax::Point{5, 6}, std::nullopt, 3, {}),
              (VisualCursorTarget{{5, 6}, std::nullopt}));
    EXPECT_EQ(
        makeVisualCursorTarget(ax::Rect{10, 20, 40, 10}, ax::Rect{100, 200, 500, 500}, 41, 2, {}),
        (VisualCursorTarget{{130, 225}, CursorTargetWindow{41, 2}}));
    EXPECT_EQ(makeVisualCursorTarget(std::nullopt, ax::Rect{100, 200, 500, 500}, 41, 2, {}),
              std::nullopt);

    for (auto [role, word] :
         std::vector<std::pair<const char*, const char*>>{{"AXTextField", "text field"},
                                                          {"AXTextArea", "text entry area"},
                                                          {"AXTextView", "text entry area"},
                                                          {"AXButton", ""}}) {
        EXPECT_EQ(ComputerUseService::humanizedRoleDescription(role), word) << role;
    }
}

TEST(ComputerUseService, ReadsItsSwitchesTheSameWayEverywhere) {
    struct Case {
        std::optional<std::string> value;
        bool readBack;
        bool debug;
    };
    for (auto& c : std::vector<Case>{{std::nullopt, true, false},
                                     {" ON\n", true, true},
                                     {"yes", true, true},
                                     {"Off", false, false},
                                     {" no ", false, false},
                                     {"2", true, false}}) {
        Environment env;
        if (c.value) {
            env["KINESTO_ACTION_READ_BACK"] = *c.value;
            env["KINESTO_DEBUG_INPUT_FALLBACKS"] = *c.value;
        }
        EXPECT_EQ(actionReadBackEnabled(env), c.readBack) << c.value.value_or("<unset>");
        EXPECT_EQ(inputFallbackDebugEnabled(env), c.debug) << c.value.value_or("<unset>");
    }
}
