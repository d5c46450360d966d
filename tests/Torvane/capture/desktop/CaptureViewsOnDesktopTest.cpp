// The recording and knowledge views on the test desktop, used as a screen reader or a
// computer-use agent uses them: read and pressed through our AT-SPI backend. They run in this
// process on the real models, linked to the stand-in host, with the accessibility the app
// installs for its controls, so each press is checked by what it did to the models.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/capture/views/CaptureModelsHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)

using namespace torvane;
using namespace torvane::capture;
using namespace torvane::capture::testing;
using platform::ax::AXError;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

// The host's recorder, stopped, with one capture enriched completely (its tree a window with a
// field), and a wiki of a folder with a page and a page of its own, longer than the view.
constexpr const char* scenario = R"json({
  "recorder": {"state": "stopped", "captures": [
    {"id": "c1", "startedAt": "a", "completedAt": "2026-12-17T10:00:00Z",
     "enrichment": {"status": "complete", "provider": "p", "model": "m", "generatedAt": "x",
       "denseCaption": "Writing a mail",
       "actions": [{"start": 0, "end": 1, "caption": "Typed"}],
       "semanticTreeUpdate": {"kind": "full_tree", "contextKey": "k",
         "tree": [{"uiElement": "window", "content": "Mail", "isUserFocused": false,
                   "children": [{"uiElement": "field", "content": "", "isUserFocused": true}]}]}}}]},
  "roruz": {
    "tree": [{"name": "People", "path": "people", "children": [
                {"name": "Ada", "path": "people/ada.md"}]},
             {"name": "Home", "path": "home.md"}],
    "pages": {"home.md": {"markdown": "# Home page\n\nHello\n\n1\n\n2\n\n3\n\n4\n\n5\n\n6\n\n7\n\n8\n\n9\n\n10\n\n11\n\n12\n\n13\n\n14\n\n15\n\n16\n\n17\n\n18\n\n19\n\n20\n\n21\n\n22\n\n23\n\n24\n\n25\n\n26\n\n27\n\n28\n\n29\n\n30",
                          "path": "home.md", "title": "Home"},
              "people/ada.md": {"markdown": "Ada's page", "path": "people/ada.md",
                                "title": "Ada"}}}})json";

class CaptureViewsOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        shell::installControlAccessibility();
        engine.addImportPath(QStringLiteral(":/qt/qml"));
    }
    void TearDown() override {
        window.reset();
        await(models.recording->stop());
        models.drain();
    }

    // The views in `qml` in a window titled `title`, on the models (`host.recording`,
    // `host.roruz`, `host.permissions`).
    void show(const char* title, const QByteArray& qml) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\n"
                          "import Torvane.Capture\nimport Torvane.Permissions\n"
                          "ApplicationWindow { id: host; visible: true; width: 900; height: 640\n"
                          "required property RecordingModel recording\n"
                          "required property RoruzModel roruz\n"
                          "required property PermissionsModel permissions\n" +
                              qml + "}",
                          QUrl());
        window.reset(component.createWithInitialProperties(
            {{"title", QString::fromLatin1(title)},
             {"recording", QVariant::fromValue(models.recording.get())},
             {"roruz", QVariant::fromValue(models.roruz.get())},
             {"permissions", QVariant::fromValue(&permissions)}}));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        windowTitle = title;
    }
    Heard need(const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(windowTitle, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(windowTitle)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << windowTitle << " has no " << role << " \"" << name
                          << "\" as expected; it has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    static bool showing(const Heard& e) { return e.has("showing"); }

    ModelsHarness models{scenario};
    platform::permissions::SimulatedPermissionChecks checks;
    torvane::permissions::PermissionsModel permissions{&checks, models.analytics};
    QQmlEngine engine;
    std::unique_ptr<QObject> window;
    std::string windowTitle;
    ScreenReader reader;
};

TEST_F(CaptureViewsOnDesktop, TheSwitchTurnsRecordingOnAndOffAndTheSheetAnswersWhenAskedFirst) {
    show("Recording",
         "RecordingToggle { width: 600; model: host.recording; permissions: host.permissions }");
    models.recording->loadState();
    auto toggle = need("AXCheckBox", "Enable Torvane", [](const Heard& e) { return e.enabled; });
    EXPECT_EQ(toggle.value, 0.0);

    // Screen Recording missing: pressing asks for it and starts nothing.
    const auto starts = models.received("recorder.start");
    checks.setScreenCapture(false);
    press(toggle);
    const auto turnOn = need("AXButton", "Turn On Recording", showing);
    EXPECT_FALSE(turnOn.enabled) << "not while a permission is missing";
    press(turnOn);
    press(need("AXButton", "Not Now", showing));
    EXPECT_TRUE(reader.waitUntilGone(windowTitle, "AXButton", "Not Now"));
    EXPECT_EQ(models.received("recorder.start"), starts);

    checks.setScreenCapture(true);
    press(toggle);
    EXPECT_TRUE(spinUntil([&] { return models.recording->stateText() == "recording"; }));
    need("AXCheckBox", "Enable Torvane", [](const Heard& e) { return e.value == 1.0; });
    press(need("AXCheckBox", "Enable Torvane", [](const Heard& e) { return e.enabled; }));
    EXPECT_TRUE(spinUntil([&] { return models.recording->stateText() == "paused"; }));
}

TEST_F(CaptureViewsOnDesktop, ThePausedNoticesResumeResumes) {
    show("Recording",
         "ScreenPausedBanner { model: host.recording; permissions: host.permissions }");
    models.push(R"({"type": "recorder.updated", "snapshot": {"state": "paused"}})");
    press(need("AXButton", "Resume", showing));
    EXPECT_TRUE(spinUntil([&] { return models.recording->stateText() == "recording"; }));
    EXPECT_TRUE(reader.waitUntilGone(windowTitle, "AXButton", "Resume"));
}

TEST_F(CaptureViewsOnDesktop, TheInspectorsRowsAndTreeNodesOpenAndCloseAndItsTextIsReadOnly) {
    show("Inspector", "RecordingView { anchors.fill: parent; model: host.recording }");
    const auto caption = need("AXTextField", "Dense caption", showing);
    EXPECT_EQ(reader.text(caption), "Writing a mail");
    EXPECT_FALSE(caption.has("editable")) << "no screen reader offers to edit it";
    EXPECT_FALSE(reader.valueSettable(caption));

    // A tree node opens to show its children.
    press(need("AXRow", "window", showing));
    need("AXRow", "field", showing);

    // The row closes: its caption and tree go.
    const auto rows = reader.elements(windowTitle);
    const auto row = std::find_if(rows.begin(), rows.end(), [](const Heard& e) {
        return e.role == "AXRow" && e.name != "window" && e.name != "field";
    });
    ASSERT_NE(row, rows.end()) << "the capture's row";
    press(*row);
    EXPECT_TRUE(reader.waitUntilGone(windowTitle, "AXTextField", "Dense caption"));
}

TEST_F(CaptureViewsOnDesktop, TheInspectorsConnectingBannerIsABusyProgressBar) {
    show("Inspector", "RecordingView { anchors.fill: parent; model: host.recording\n"
                      "  connectionStatus: \"Connecting\\u2026\" }");
    const auto busy = need("AXProgressIndicator", "Connecting", showing);
    EXPECT_TRUE(busy.has("busy"));
    EXPECT_TRUE(busy.actions.empty());
}

TEST_F(CaptureViewsOnDesktop, TheKnowledgeTabsWikiRowsAndSidebarAnswerScreenReaders) {
    show("Knowledge", "KnowledgeView { anchors.fill: parent; roruz: host.roruz }");
    // A folder opens; a page shows.
    press(need("AXRow", "People", showing));
    need("AXRow", "Ada", showing);
    press(need("AXRow", "Home", showing));
    EXPECT_TRUE(spinUntil([&] { return models.roruz->hasPage(); }));
    const auto page = need("AXTextField", "Wiki page", showing);
    EXPECT_NE(reader.text(page).find("Home page"), std::string::npos);
    EXPECT_FALSE(page.has("editable"));

    // The page's scroll bar is at the top; a step down moves it, and it can be set back.
    const auto atTop = [](const Heard& e) {
        return e.role == "AXScrollBar" && e.has("showing") && e.value == 0.0 &&
               std::find(e.actions.begin(), e.actions.end(), "AXIncrement") != e.actions.end();
    };
    const auto bars = reader.elements(windowTitle);
    const auto bar = std::find_if(bars.begin(), bars.end(), atTop);
    ASSERT_NE(bar, bars.end()) << "the page's scroll bar";
    EXPECT_EQ(reader.act(*bar, "AXIncrement"), AXError::success);
    need("AXScrollBar", "",
         [&](const Heard& e) { return e.element == bar->element && e.value > 0.0; });
    EXPECT_EQ(reader.setValue(*bar, 0.0), AXError::success);
    need("AXScrollBar", "",
         [&](const Heard& e) { return e.element == bar->element && e.value == 0.0; });

    // The sidebar's width is a slider's value, stepped and set within its bounds.
    auto width = need("AXSlider", "Wiki sidebar width");
    EXPECT_EQ(width.value, 220.0);
    EXPECT_EQ(reader.act(width, "AXIncrement"), AXError::success);
    need("AXSlider", "Wiki sidebar width", [](const Heard& e) { return e.value == 240.0; });
    EXPECT_EQ(reader.setValue(width, 500), AXError::success);
    need("AXSlider", "Wiki sidebar width", [](const Heard& e) { return e.value == 300.0; });
    EXPECT_EQ(reader.act(width, "AXDecrement"), AXError::success);
    need("AXSlider", "Wiki sidebar width", [](const Heard& e) { return e.value == 280.0; });

    // A tab is selected when pressed and shows its page.
    const auto notes = need("AXRadioButton", "Scratchpad notes");
    EXPECT_FALSE(notes.has("selected"));
    EXPECT_TRUE(need("AXRadioButton", "Roruz wiki").has("selected"));
    press(notes);
    need("AXRadioButton", "Scratchpad notes", [](const Heard& e) { return e.has("selected"); });
    need("AXStaticText", "Scratchpad notes (0)", showing);
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer, which starts no
    // OpenGL stack (whose driver thread keeps memory to the end that the leak check reports).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
