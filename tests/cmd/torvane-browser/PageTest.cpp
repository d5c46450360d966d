// Page operations against a real headless Chromium, reached through the relay and a test peer
// that stands where the browser extension stands.

#include "cmd/torvane-browser/AXOutline.h"
#include "cmd/torvane-browser/ActionPlan.h"
#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/McpServer.h"
#include "cmd/torvane-browser/PageActions.h"
#include "cmd/torvane-browser/Upload.h"
#include "tests/cmd/torvane-browser/ChromiumPeer.h"
#include "tests/internal/host/Child.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::ChromiumPeer;
using torvane::testing::RunningRelay;
using torvane::testing::TempDir;

namespace {

// A safety time-out for every request to the real browser: generous, since a slow machine may
// take seconds to start the browser or lay out a page; tests that pass never wait for it.
constexpr auto kPageTimeout = std::chrono::seconds(30);

void HomeWrite(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string fixture(const std::string& name) {
    return std::string(std::getenv("TORVANE_SOURCE_DIR")) + "/tests/cmd/torvane-browser/fixtures/" +
           name;
}

class RealBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        relay_ = new RunningRelay(host::Config{dir_->path, ""});
        peer_ = new ChromiumPeer(*relay_);
    }
    static void TearDownTestSuite() {
        delete peer_;
        delete relay_;
        delete dir_;
    }

    void SetUp() override {
        runner_ = newActionRunner(relay_->path, dir_->path, kPageTimeout, "test", "", "");
        // Tests wait on real pages; the product's own short pauses are kept.
        const auto reply = runner_.invoke("createTab", {});
        ASSERT_FALSE(responseError(reply)) << wire::compactJson(reply);
        tab_ = reply.at("result").at("id").to_number<std::int64_t>();
    }

    // Navigates the tab and waits, on the page's own events (within the session's safety
    // time-out), for the load event of the new document.
    void navigate(const std::string& url) {
        runner_.attach(tab_);
        auto s = CdpSession::open(runner_, tab_);
        s->send("Page.enable", {});
        s->send("Page.navigate", json::object{{"url", url}});
        for (;;) {
            const auto frame = s->read();
            const auto* params = frame.if_contains("params");
            if (wire::textMember(frame, "method") != "onCDPEvent" || !params ||
                wire::textMember(*params, "method") != "Page.loadEventFired") {
                continue;
            }
            const auto* source = params->as_object().if_contains("source");
            if (!source || wholeNumber(source->as_object().if_contains("tabId")) != tab_) {
                continue;
            }
            // A load event of the document that was there before is passed over.
            if (s->waitForDocument().url.starts_with(url)) {
                return;
            }
        }
    }

    std::string evaluate(const std::string& expression) {
        auto s = CdpSession::open(runner_, tab_);
        const auto value = remoteObject(s->send(
            "Runtime.evaluate", json::object{{"expression", expression}, {"returnByValue", true}}));
        return value.contains("value") ? wire::compactJson(value.at("value")) : "";
    }

    std::string refOf(const std::string& snapshot, const std::string& linePrefix) {
        std::regex re("- " + linePrefix + "[^\\n]*\\[ref=(e\\d+)\\]");
        std::smatch m;
        if (!std::regex_search(snapshot, m, re)) {
            ADD_FAILURE() << "no line " << linePrefix << " in\n" << snapshot;
            return "e999999";
        }
        return m[1];
    }

    static TempDir* dir_;
    static RunningRelay* relay_;
    static ChromiumPeer* peer_;
    ActionRunner runner_;
    std::int64_t tab_ = 0;
};

TempDir* RealBrowser::dir_ = nullptr;
RunningRelay* RealBrowser::relay_ = nullptr;
ChromiumPeer* RealBrowser::peer_ = nullptr;

} // namespace

TEST_F(RealBrowser, SnapshotFillClickAndKeys) {
    navigate("file://" + fixture("form.html"));
    const std::string snapshot = pageSnapshot(runner_, tab_);
    EXPECT_TRUE(snapshot.starts_with("Page: Form page\nURL: file://")) << snapshot;
    EXPECT_NE(snapshot.find("- heading \"Orders\" [level=1] [ref=e"), std::string::npos)
        << snapshot;
    EXPECT_NE(snapshot.find("- link \"Docs\" [ref=e"), std::string::npos) << snapshot;
    EXPECT_EQ(snapshot.find("- text: Docs"), std::string::npos) << snapshot;

    const std::string name = refOf(snapshot, "textbox \"Your name\"");
    EXPECT_EQ(fillRef(runner_, tab_, name, "Ada", false),
              json::value(json::object{{"result", {{"action", "fill"}, {"ref", name}}}}));
    EXPECT_EQ(evaluate("document.getElementById('name').value"), "\"Ada\"");

    const std::string go = refOf(snapshot, "button \"Go\"");
    clickRef(runner_, tab_, go, "", false);
    EXPECT_EQ(evaluate("document.title"), "\"clicked Ada\"");

    pressKeyOn(runner_, tab_, name, "Shift+a");
    EXPECT_EQ(evaluate("document.getElementById('keys').textContent"), "\"key A shift\"");
    EXPECT_EQ(evaluate("document.getElementById('name').value"), "\"AdaA\"");

    fillRef(runner_, tab_, name, "", false);
    EXPECT_EQ(evaluate("document.getElementById('name').value"), "\"\"");

    const std::string date = refOf(pageSnapshot(runner_, tab_), "Date");
    fillRef(runner_, tab_, date, "2026-12-17", false);
    EXPECT_EQ(evaluate("document.getElementById('when').value"), "\"2026-12-17\"");

    const std::string checkbox = refOf(snapshot, "checkbox");
    try {
        fillRef(runner_, tab_, checkbox, "x", false);
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_STREQ(e.what(), "the element is not a text field; use click");
    }

    const std::string combo = refOf(snapshot, "combobox");
    const auto selected = selectOptions(runner_, tab_, combo, {"Large", "m"});
    EXPECT_EQ(wire::compactJson(selected.at("result").at("selected")), R"(["Medium"])");
    EXPECT_EQ(evaluate("document.getElementById('size').value"), "\"m\"");

    hoverRef(runner_, tab_, go);
    EXPECT_FALSE(peer_->seen("moveMouse").empty());
}

TEST_F(RealBrowser, RefErrorsScrollAndScreenshots) {
    navigate("file://" + fixture("form.html"));
    for (const char* bad : {"e0", "x42", "e"}) {
        try {
            clickRef(runner_, tab_, bad, "left", false);
            FAIL();
        } catch (const wire::Error& e) {
            EXPECT_EQ(e.what(),
                      "invalid ref " + wire::quote(bad) + "; use a ref from snapshot, like e42");
        }
    }
    try {
        clickRef(runner_, tab_, "e999999", "left", false);
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_STREQ(e.what(), "e999999 is no longer on the page; take a new snapshot");
    }
    EXPECT_THROW(clickRef(runner_, tab_, "e1", "side", false), wire::Error);

    auto down = scrollPage(runner_, tab_, "", "down", 1);
    EXPECT_EQ(down.at("result").at("moved"), json::value(true));
    auto end = scrollPage(runner_, tab_, "", "down", 100);
    EXPECT_EQ(end.at("result").at("atEnd"), json::value(true));
    auto again = scrollPage(runner_, tab_, "", "down", 1);
    EXPECT_EQ(again.at("result").at("moved"), json::value(false));

    const auto shot = pageScreenshot(runner_, tab_, false);
    EXPECT_FALSE(shot.data.empty());
    EXPECT_EQ(shot.note, "Viewport screenshot.");
    EXPECT_EQ(shot.title, "Form page");
    TempDir out;
    const auto saved = screenshotResponse(shot, out.path + "/shot.jpg");
    EXPECT_EQ(saved.at("result").at("path"), json::value(out.path + "/shot.jpg"));
    const auto bytes = readFileIfPossible(out.path + "/shot.jpg").value_or("");
    EXPECT_TRUE(bytes.starts_with("\xFF\xD8")) << "not a JPEG";
    const auto full = pageScreenshot(runner_, tab_, true);
    EXPECT_EQ(full.note, "Full-page screenshot.");
}

TEST_F(RealBrowser, DialogStopsTheOperationUntilHandled) {
    navigate("file://" + fixture("form.html"));
    const std::string snapshot = pageSnapshot(runner_, tab_);
    const std::string ask = refOf(snapshot, "button \"Ask\"");
    const std::string expected = "the page opened a confirm dialog: \"Proceed?\". The page is "
                                 "paused until you call handle_dialog to accept or dismiss it";
    try {
        clickRef(runner_, tab_, ask, "left", false);
        FAIL() << "the click should have been stopped by the dialog";
    } catch (const wire::Error& e) {
        EXPECT_EQ(e.what(), expected);
    }
    // While the dialog is open every page operation says so.
    try {
        pageSnapshot(runner_, tab_);
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_EQ(e.what(), expected);
    }
    const auto handled = handleDialog(runner_, tab_, true, "");
    EXPECT_EQ(handled,
              json::value(json::object{{"result", {{"accepted", true}, {"message", "Proceed?"}}}}));
    EXPECT_EQ(evaluate("document.title"), "\"answer true\"");
    try {
        handleDialog(runner_, tab_, true, "");
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_STREQ(e.what(), "no JavaScript dialog is open on this tab");
    }
}

TEST_F(RealBrowser, PlansDriveTabsAndStopAtBackendErrors) {
    auto runner = newActionRunner(relay_->path, dir_->path, kPageTimeout, "plan", "", "");
    const std::string url = "file://" + fixture("form.html");
    auto out = runActionPlan(runner, "name-session \"Docs scan\"\nopen-tab " + url +
                                         "\nwait-load\nsnapshot\n");
    ASSERT_EQ(out.steps.size(), 4u);
    EXPECT_GT(out.currentTabID, 0);
    EXPECT_EQ(out.steps[1].tabID, out.currentTabID);
    EXPECT_EQ(peer_->seen("nameSession").back().at("params").at("name"), json::value("Docs scan"));
    const std::string snapshot(out.steps[3].response.at("result").at("snapshot").as_string());
    const std::string name = refOf(snapshot, "textbox \"Your name\"");
    const std::string go = refOf(snapshot, "button \"Go\"");
    runActionPlan(runner, "fill " + name + " Grace\nclick " + go);
    runner_.currentTabID = out.currentTabID;
    tab_ = out.currentTabID;
    EXPECT_EQ(evaluate("document.title"), "\"clicked Grace\"");

    // A backend error reply fails the step and stops the plan.
    try {
        runActionPlan(runner, "ping\ncdp Runtime.nope\nping");
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("line 2: ")) << e.what();
        EXPECT_NE(std::string(e.what()).find("wasn't found"), std::string::npos) << e.what();
    }
    // A claim that fails leaves the current tab as it was; a good one moves it.
    const std::int64_t before = runner.currentTabID;
    EXPECT_THROW(runActionPlan(runner, "claim-tab 99999"), wire::Error);
    EXPECT_EQ(runner.currentTabID, before);
    const auto other =
        runner.invoke("createTab", {}).at("result").at("id").to_number<std::int64_t>();
    runActionPlan(runner, "claim-tab " + std::to_string(other));
    EXPECT_EQ(runner.currentTabID, other);

    // The command line prints the steps on success and exits non-zero on a backend error.
    torvane::testing::Child ok(torvane::testing::programPath(),
                               {"run", "--socket", relay_->path, "-c", "ping\nopen-tab"});
    const auto printed = wire::parseJson(ok.readAll(ok.stdoutStream));
    EXPECT_EQ(ok.wait(), 0);
    EXPECT_EQ(printed.at("steps").as_array().size(), 2u);
    EXPECT_TRUE(printed.at("currentTabId").is_number());
    torvane::testing::Child bad(torvane::testing::programPath(),
                                {"run", "--socket", relay_->path, "-c",
                                 "cdp --tab-id " + std::to_string(other) + " Runtime.nope"});
    EXPECT_EQ(bad.readAll(bad.stdoutStream), "");
    EXPECT_TRUE(bad.stderrLine().starts_with("line 1: "));
    EXPECT_EQ(bad.wait(), 1);
}

TEST_F(RealBrowser, McpToolsShareTheCurrentTab) {
    McpServer server(relay_->path, dir_->path, kPageTimeout, "", "", "");
    int id = 0;
    auto call = [&](const std::string& name, const std::string& arguments) {
        const auto lines = server.handleLine(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                                             R"(,"method":"tools/call","params":{"name":")" + name +
                                             R"(","arguments":)" + arguments + "}}");
        return wire::parseJson(lines.at(0)).at("result");
    };
    const std::string url = "file://" + fixture("form.html");
    auto opened = call("open_tab", R"({"url":")" + url + R"("})");
    ASSERT_EQ(opened.at("isError"), json::value(false)) << wire::compactJson(opened);
    EXPECT_EQ(call("wait_load", "{}").at("isError"), json::value(false));
    const auto snap = call("snapshot", "{}");
    EXPECT_FALSE(snap.as_object().contains("structuredContent"));
    const std::string text(snap.at("content").at(0).at("text").as_string());
    const std::string name = refOf(text, "textbox \"Your name\"");
    auto filled = call("fill", R"({"ref":")" + name + R"(","text":"Lin","submit":false})");
    EXPECT_EQ(filled.at("structuredContent"),
              json::value(json::object{{"result", {{"action", "fill"}, {"ref", name}}}}));
    const auto shot = call("screenshot", "{}");
    EXPECT_EQ(shot.at("content").at(0).at("mimeType"), json::value("image/jpeg"));
    EXPECT_TRUE(std::string(shot.at("content").at(1).at("text").as_string())
                    .starts_with("Viewport screenshot.\nPage: Form page\nURL: file://"));

    // Backend errors are tool errors; a failed claim keeps the current tab.
    const auto failed = call("cdp", R"({"method":"Runtime.nope"})");
    EXPECT_EQ(failed.at("isError"), json::value(true));
    const auto current = server.runner().currentTabID;
    EXPECT_EQ(call("claim_tab", R"({"tab_id":99999})").at("isError"), json::value(true));
    EXPECT_EQ(server.runner().currentTabID, current);
    const auto plan = call("run_action_plan", R"({"script":"page-info"})");
    EXPECT_EQ(plan.at("isError"), json::value(false));
    EXPECT_EQ(plan.at("structuredContent").at("currentTabId"), json::value(current));
    // The plan's output keeps the member order of its records, in the text item as in the
    // structured content.
    const auto raw = server.handleLine(
        R"({"jsonrpc":"2.0","id":0,"method":"tools/call","params":{"name":"run_action_plan",)"
        R"("arguments":{"script":"page-info"}}})");
    const std::string tab = std::to_string(current);
    const std::string head =
        R"({"steps":[{"line":1,"action":"page-info","tabId":)" + tab + R"(,"response":{)";
    EXPECT_NE(raw.at(0).find(R"(,"isError":false,"structuredContent":)" + head), std::string::npos)
        << raw.at(0);
    EXPECT_TRUE(raw.at(0).ends_with(R"(],"currentTabId":)" + tab + "}}}")) << raw.at(0);
    const std::string planText(
        wire::parseJson(raw.at(0)).at("result").at("content").at(0).at("text").as_string());
    EXPECT_TRUE(planText.starts_with(head)) << planText;
}

TEST_F(RealBrowser, UploadsThroughInputsChoosersAndDrops) {
    navigate("file://" + fixture("upload.html"));
    TempDir files;
    const std::string a = files.path + "/a.txt";
    const std::string b = files.path + "/report.unknownext";
    const std::string big = files.path + "/exact.png";
    HomeWrite(a, "hello");
    HomeWrite(b, "");
    HomeWrite(big, std::string(kUploadChunkSize, 'z'));

    auto result = [](const json::object& r) { return wire::compactJson(r.at("result")); };
    EXPECT_EQ(result(uploadFiles(runner_, tab_, "#single", {a}, false)),
              R"({"files":["a.txt"],"method":"setFileInputFiles","target":"input"})");
    EXPECT_EQ(evaluate("document.getElementById('single').files[0].name"), "\"a.txt\"");
    EXPECT_EQ(result(uploadFiles(runner_, tab_, "#lab", {a}, false)),
              R"({"files":["a.txt"],"method":"setFileInputFiles","target":"input"})");
    EXPECT_EQ(result(uploadFiles(runner_, tab_, "#opener", {a}, false)),
              R"({"files":["a.txt"],"method":"setFileInputFiles","target":"fileChooser"})");
    EXPECT_EQ(evaluate("document.getElementById('hidden').files[0].name"), "\"a.txt\"");

    EXPECT_EQ(
        result(uploadFiles(runner_, tab_, "#zone", {a, b, big}, true)),
        R"({"files":["a.txt","report.unknownext","exact.png"],"method":"dataTransfer","target":"drop"})");
    EXPECT_EQ(evaluate("window.dropped"),
              "\"a.txt:5:text/plain,report.unknownext:0:,exact.png:393216:image/png\"");

    struct Bad {
        std::string selector;
        std::vector<std::string> paths;
        bool drop;
        std::string error;
    };
    const Bad bad[] = {
        {"#single", {a, b}, false, "the file input accepts only one file"},
        {"#single", {files.path}, false, files.path + " is not a regular file"},
        {"#nothing", {a}, false, "no element matches selector \"#nothing\""},
        {"#nozone",
         {a},
         true,
         "the element did not accept the drop: its dragover handler did not call preventDefault()"},
    };
    for (const auto& c : bad) {
        try {
            uploadFiles(runner_, tab_, c.selector, c.paths, c.drop);
            ADD_FAILURE() << c.selector;
        } catch (const wire::Error& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    EXPECT_EQ(evaluate("Object.keys(document.getElementById('nozone')).filter(k => "
                       "k.startsWith('__torvaneUpload')).length"),
              "0");

    // Without access to local paths the bytes are staged into the page.
    peer_->refuseFilePaths = true;
    EXPECT_EQ(result(uploadFiles(runner_, tab_, "#multi", {a, big}, false)),
              R"({"files":["a.txt","exact.png"],"method":"dataTransfer","target":"input"})");
    peer_->refuseFilePaths = false;
    EXPECT_EQ(
        evaluate("Array.from(document.getElementById('multi').files).map(f => f.size).join()"),
        "\"5,393216\"");
}

TEST_F(RealBrowser, ElementThatOpensNoChooserTimesOut) {
    navigate("file://" + fixture("upload.html"));
    TempDir files;
    HomeWrite(files.path + "/a.txt", "x");
    // Long enough for every page call of a slow machine, short enough to keep the test quick.
    runner_.options.timeout = std::chrono::milliseconds(1500);
    try {
        uploadFiles(runner_, tab_, "#inert", {files.path + "/a.txt"}, false);
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "clicking the element did not open a file chooser within 1.5s; select the <input "
                  "type=\"file\"> instead, or drop the files on a drag-and-drop zone");
    }
}
