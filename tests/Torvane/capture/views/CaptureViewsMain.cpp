// Runs the recording and knowledge views' tests (Qt Quick Test) on the real models, linked to
// the stand-in host. QML reaches them through the singleton `Probe` of module CaptureTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/capture/views/CaptureViewsProbe.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)

const char* capture_views_test::scenario() {
    return R"json({
  "recorder": {"state": "stopped", "captures": [
    {"id": "c1", "startedAt": "a", "completedAt": "2026-12-17T10:00:00Z",
     "enrichment": {"status": "complete", "provider": "p", "model": "m", "generatedAt": "x",
       "denseCaption": "Writing a mail",
       "actions": [{"start": 0, "end": 1, "caption": "Typed"}],
       "semanticTreeUpdate": {"kind": "full_tree", "contextKey": "k",
         "tree": [{"uiElement": "window", "content": "Mail", "isUserFocused": false,
                   "children": [{"uiElement": "field", "content": "", "isUserFocused": true}]}]}}},
    {"id": "c2", "startedAt": "a", "completedAt": "b",
     "enrichment": {"status": "skipped", "provider": "p", "model": "m", "generatedAt": "x"}},
    {"id": "c3", "startedAt": "a", "completedAt": "b"}]},
  "roruz": {
    "tree": [{"name": "People", "path": "people", "children": [
                {"name": "Ada", "path": "people/ada.md"}]},
             {"name": "Empty", "path": "empty", "children": []},
             {"name": "Home", "path": "home.md"}],
    "pages": {"home.md": {"markdown": "# Home page\n\nHello <b>there</b>", "path": "home.md",
                          "title": "Home"},
              "people/ada.md": {"markdown": "Ada's page", "path": "people/ada.md",
                                "title": "Ada"}}}})json";
}

// Outside the header: moc reads no raw strings.
void capture_views_test::Probe::pushState(const QString& state) {
    harness_.push(R"({"type": "recorder.updated", "snapshot": {"state": ")" + state.toStdString() +
                  "\"}}");
}

void capture_views_test::Probe::setCaptures(const QString& captures) {
    const auto list = captures.isEmpty()
                          ? boost::json::parse(scenario()).at("recorder").at("captures")
                          : boost::json::parse(captures.toStdString());
    await(harness_.client->call("test.recorder.setCaptures",
                                torvane::runtime::JSONValue::parse(boost::json::serialize(
                                    boost::json::object{{"captures", list}}))));
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QGuiApplication app(argc, argv);
    capture_views_test::Setup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "capture_views", TORVANE_VIEW_TESTS, &setup);
    // The harness's own checks (how the host ended) run outside any test case.
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_CaptureViewsProbe.cpp"
