// The X11 and AT-SPI backends against real apps on the test desktop: our Qt test app, and a
// GTK app from Debian.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/X11Desktop.h"
#include "tests/desktop/PeerApp.h"

#include <QImage>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <xcb/xcb.h>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

const DesktopBackends& backends() {
    return desktopBackends();
}
const AtspiAccessibility& bus() {
    return *backends().atspi;
}
const windows::X11Desktop& x11() {
    return *backends().x11;
}

const std::vector<std::string> everyAttribute = {
    "AXRole",        "AXSubrole", "AXRoleDescription", "AXTitle",
    "AXDescription", "AXValue",   "AXEnabled",         "AXSelected",
    "AXPosition",    "AXSize",    "AXChildren",        "AXPlaceholderValue"};

// One element of a tree read, by attribute name.
struct Node {
    Element element;
    std::map<std::string, AttributeAnswer> attributes;
    std::vector<std::string> actions;
    bool valueSettable = false;

    std::string text(const std::string& name) const {
        auto it = attributes.find(name);
        auto* s = it == attributes.end() ? nullptr : asString(it->second.value);
        return s ? *s : std::string();
    }
    const AttributeAnswer& answer(const std::string& name) const { return attributes.at(name); }
    bool is(const std::string& role, const std::string& title) const {
        return text("AXRole") == role && (text("AXTitle") == title || text("AXValue") == title);
    }
};

std::vector<Node> readTree(const Element& root) {
    TreeReadRequest request{everyAttribute, true, {"AXValue"}, 5000, 0};
    auto entries = bus().readTree(root, request);
    std::vector<Node> out;
    if (!entries) {
        return out;
    }
    for (auto& e : *entries) {
        if (e.error != AXError::success) {
            continue;
        }
        Node n;
        n.element = e.element;
        for (std::size_t i = 0; i < everyAttribute.size(); ++i) {
            n.attributes[everyAttribute[i]] = e.attributes[i];
        }
        if (e.actions && e.actions->value) {
            n.actions = *e.actions->value;
        }
        n.valueSettable = e.settable.at(0).value.value_or(false);
        out.push_back(std::move(n));
    }
    return out;
}

const Node* find(const std::vector<Node>& nodes, const std::string& role,
                 const std::string& title) {
    for (auto& n : nodes) {
        if (n.is(role, title)) {
            return &n;
        }
    }
    return nullptr;
}

// The last element of that title.
const Node* titled(const std::vector<Node>& nodes, const std::string& title) {
    const Node* found = nullptr;
    for (auto& n : nodes) {
        if (n.text("AXTitle") == title) {
            found = &n;
        }
    }
    return found;
}

// The app's first window once the app has joined the accessibility bus and shows it.
std::optional<Element> windowOf(pid_t pid, const std::string& title = {}) {
    std::optional<Element> window;
    waitUntil([&] {
        auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
        auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
        if (!list) {
            return false;
        }
        for (auto& w : *list) {
            auto t = bus().copyAttributeValue(w, "AXTitle");
            auto* s = t.value ? std::get_if<std::string>(&*t.value) : nullptr;
            if (title.empty() || (s && *s == title)) {
                window = w;
                return true;
            }
        }
        return false;
    });
    return window;
}

std::optional<windows::WindowInfo> x11Window(pid_t pid, const std::string& title) {
    std::optional<windows::WindowInfo> found;
    waitUntil([&] {
        for (auto& w : x11()
                           .windowList(windows::allWindows, 0)
                           .value_or(std::vector<windows::WindowInfo>{})) {
            if (w.ownerPID == pid && w.name == title && w.onScreen) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::string text(const AXResult<Value>& r) {
    auto* s = r.value ? std::get_if<std::string>(&*r.value) : nullptr;
    return s ? *s : "<" + std::string(toString(r.error)) + ">";
}

// The test app most cases read; cases that change it undo what they change.
class TestApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app_ = std::make_unique<PeerApp>(PeerApp::startTestApp({"--pos", "40,40"}));
        window_ = windowOf(app_->pid(), "Torvane Test App");
    }
    static void TearDownTestSuite() { app_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(window_) << "the test app's window never showed on the accessibility bus";
    }
    static std::unique_ptr<PeerApp> app_;
    static std::optional<Element> window_;
};
std::unique_ptr<PeerApp> TestApp::app_;
std::optional<Element> TestApp::window_;

} // namespace

TEST(DesktopBackends, PicksTheRealDesktopAndTheSimulatedOneOnRequest) {
    ASSERT_EQ(backends().kind, DesktopBackends::Kind::x11) << backends().reason;
    ASSERT_NE(backends().atspi, nullptr) << backends().reason;
    EXPECT_EQ(backends().accessibility, backends().atspi);
    EXPECT_TRUE(bus().isProcessTrusted());
    EXPECT_EQ(x11().accessibilityAuthorization(), std::optional(true));
    EXPECT_TRUE(x11().hasWindowManager());

    struct Case {
        std::map<std::string, std::string> env;
        DesktopBackends::Kind kind;
        std::string reason;
    };
    const char* display = std::getenv("DISPLAY");
    std::vector<Case> cases = {
        {{{"TORVANE_DESKTOP", "simulated"}, {"DISPLAY", display}},
         DesktopBackends::Kind::simulated,
         "the simulated desktop, as TORVANE_DESKTOP asks"},
        {{}, DesktopBackends::Kind::simulated, "the simulated desktop: there is no X11 display"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}},
         DesktopBackends::Kind::simulated,
         "the simulated desktop: this Wayland session has no X11 display (XWayland), and only X11 "
         "apps can be read"},
        {{{"DISPLAY", ":9999"}},
         DesktopBackends::Kind::simulated,
         "the simulated desktop: cannot open the X11 display :9999"},
        {{{"DISPLAY", display}, {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
         DesktopBackends::Kind::x11,
         std::string("the X11 display ") + display + ", without accessibility: cannot connect"},
    };
    for (auto& c : cases) {
        auto chosen =
            chooseDesktopBackends([&](const std::string& name) -> std::optional<std::string> {
                auto it = c.env.find(name);
                return it == c.env.end() ? std::nullopt : std::optional(it->second);
            });
        EXPECT_EQ(chosen.kind, c.kind) << chosen.reason;
        EXPECT_EQ(chosen.reason.substr(0, c.reason.size()), c.reason);
        EXPECT_NE(chosen.windows, nullptr);
        if (c.kind == DesktopBackends::Kind::simulated) {
            EXPECT_NE(chosen.simulatedAccessibility, nullptr);
        } else {
            EXPECT_EQ(chosen.accessibility, nullptr);
            EXPECT_EQ(chosen.x11->accessibilityAuthorization(), std::optional(false));
        }
    }
}

TEST_F(TestApp, ReadsTheControlsWithTheirTitlesValuesAndActions) {
    auto nodes = readTree(*window_);
    ASSERT_GT(nodes.size(), 1000u); // the list shows all its rows
    EXPECT_EQ(nodes[0].text("AXRole"), "AXWindow");
    EXPECT_EQ(nodes[0].text("AXSubrole"), "AXStandardWindow");
    EXPECT_EQ(nodes[0].text("AXTitle"), "Torvane Test App");

    auto* increment = find(nodes, "AXButton", "Increment");
    ASSERT_NE(increment, nullptr);
    EXPECT_EQ(increment->actions, std::vector<std::string>{"AXPress"});
    EXPECT_EQ(std::get<bool>(*increment->answer("AXEnabled").value), true);

    auto* name = find(nodes, "AXTextField", "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->valueSettable);
    auto* subscribe = find(nodes, "AXCheckBox", "Subscribe");
    ASSERT_NE(subscribe, nullptr);
    EXPECT_EQ(std::get<Number>(*subscribe->answer("AXValue").value).value, 1);
    auto* copies = find(nodes, "AXIncrementor", "Copies");
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(std::get<Number>(*copies->answer("AXValue").value).value, 3);
    EXPECT_EQ(copies->text("AXRoleDescription"), "spin box");
    EXPECT_EQ(copies->actions, (std::vector<std::string>{"AXIncrement", "AXDecrement"}));
    auto* list = find(nodes, "AXList", "Rows");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::get<ElementList>(*list->answer("AXChildren").value).size(), 1000u);
    EXPECT_NE(find(nodes, "AXRow", "Row 1000"), nullptr);
    EXPECT_NE(find(nodes, "AXMenuItem", "File"), nullptr);
    EXPECT_NE(find(nodes, "AXMenuItem", "Quit"), nullptr);
    // A label's text is its value, and it has no title of its own.
    bool counter = false;
    bool document = false;
    for (auto& n : nodes) {
        counter = counter || (n.text("AXRole") == "AXStaticText" &&
                              n.text("AXValue").rfind("Count: ", 0) == 0 &&
                              n.answer("AXTitle").error == AXError::noValue);
        document = document || n.text("AXValue").find("Release notes") != std::string::npos;
    }
    EXPECT_TRUE(counter);
    EXPECT_TRUE(document);

    // Frames are screen coordinates inside the window's.
    auto frame = [](const Node& n) {
        auto p = std::get<Point>(*n.answer("AXPosition").value);
        auto s = std::get<Size>(*n.answer("AXSize").value);
        return Rect{p.x, p.y, s.width, s.height};
    };
    auto w = frame(nodes[0]);
    auto b = frame(*increment);
    EXPECT_GE(b.x, w.x);
    EXPECT_GE(b.y, w.y);
    EXPECT_LE(b.maxX(), w.maxX());
    EXPECT_LE(b.maxY(), w.maxY());

    // One on-screen element is one element, however it was reached; its process is the app.
    auto again = readTree(*window_);
    auto* incrementAgain = find(again, "AXButton", "Increment");
    ASSERT_NE(incrementAgain, nullptr);
    EXPECT_EQ(incrementAgain->element, increment->element);
    EXPECT_EQ(bus().pid(increment->element).value, std::optional(app_->pid()));
    auto children = bus().copyAttributeValue(*window_, "AXChildren");
    ASSERT_TRUE(children.isOk());
    auto parent =
        bus().copyAttributeValue(std::get<ElementList>(*children.value).at(0), "AXParent");
    EXPECT_EQ(std::get<Element>(*parent.value), *window_);
}

// A read bounded in depth answers the level it reaches without asking those elements for
// their children, a round trip each; asked for as an attribute, the children still come.
TEST_F(TestApp, AReadBoundedInDepthAsksTheLastLevelNothingMore) {
    auto children = bus().copyAttributeValue(*window_, "AXChildren");
    ASSERT_TRUE(children.isOk());
    auto expected = std::get<ElementList>(*children.value).size();
    ASSERT_GT(expected, 0u);

    auto before = bus().callCount();
    auto entries = bus().readTree(*window_, {{"AXSelected"}, false, {}, 0, 1});
    auto calls = bus().callCount() - before;
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), expected + 1);
    EXPECT_EQ(entries->front().element, *window_);
    // Role and state for each, and the root's children.
    EXPECT_EQ(calls, 2 * entries->size() + 1);

    entries = bus().readTree(*window_, {{"AXChildren"}, false, {}, 0, 1});
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), expected + 1);
    for (auto& e : *entries) {
        ASSERT_EQ(e.error, AXError::success);
        auto& children = e.attributes.at(0);
        EXPECT_EQ(children.error, AXError::success);
        EXPECT_TRUE(children.value && std::holds_alternative<ElementList>(*children.value));
    }
}

// A read of several elements at once answers each as a read of it alone does: what the
// element holds, its window, its actions, nothing of the password field's text; an element
// no backend holds is refused.
TEST_F(TestApp, ReadsSeveralElementsAtOnceAsEachAloneIsRead) {
    auto nodes = readTree(*window_);
    const Node* password = titled(nodes, "Password");
    auto* increment = find(nodes, "AXButton", "Increment");
    auto* name = find(nodes, "AXTextField", "Name");
    ASSERT_TRUE(password && increment && name);
    const std::vector<std::string> names = {"AXRole",    "AXTitle",    "AXValue",  "AXParent",
                                            "AXEnabled", "AXSelected", "AXWindow", "AXChildren"};
    const std::vector<Element> elements = {*window_, increment->element, name->element,
                                           password->element};
    std::vector<ElementReadRequest> requests;
    for (auto& e : elements) {
        requests.push_back({e, names, true});
    }
    requests.push_back({Element(), {"AXRole"}, false});
    auto entries = bus().readElements(requests);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), requests.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(i);
        auto& entry = (*entries)[i];
        EXPECT_EQ(entry.element, elements[i]);
        ASSERT_EQ(entry.error, AXError::success);
        auto alone = bus().copyMultipleAttributeValues(elements[i], names);
        ASSERT_TRUE(alone.isOk());
        ASSERT_EQ(entry.attributes.size(), names.size());
        for (std::size_t n = 0; n < names.size(); ++n) {
            EXPECT_EQ(entry.attributes[n].error, (*alone.value)[n].error) << names[n];
            EXPECT_EQ(entry.attributes[n].value, (*alone.value)[n].value) << names[n];
        }
        ASSERT_TRUE(entry.actions);
        EXPECT_EQ(entry.actions->value, bus().copyActionNames(elements[i]).value);
    }
    EXPECT_EQ(std::get<Element>(*(*entries)[1].attributes.at(6).value), *window_);
    EXPECT_FALSE((*entries)[3].attributes.at(2).value) << "the password field's text";
    EXPECT_EQ(entries->back().error, AXError::illegalArgument);
}

TEST_F(TestApp, NeverReadsThePasswordField) {
    auto nodes = readTree(*window_);
    const Node* password = titled(nodes, "Password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->text("AXRole"), "AXTextField");
    EXPECT_EQ(password->text("AXSubrole"), "AXSecureTextField");
    EXPECT_EQ(password->answer("AXValue").error, AXError::noValue);
    const auto& e = password->element;
    for (auto name : {"AXValue", "AXSelectedText", "AXNumberOfCharacters", "AXSelectedTextRange"}) {
        auto r = bus().copyAttributeValue(e, name);
        EXPECT_EQ(r.error, AXError::noValue) << name;
        EXPECT_FALSE(r.value) << name;
    }
    auto range = bus().copyParameterizedAttributeValue(e, "AXStringForRange", Range{0, 3});
    EXPECT_EQ(range.error, AXError::noValue);
    for (auto& n : nodes) {
        for (auto& [name, a] : n.attributes) {
            auto* s = asString(a.value);
            EXPECT_TRUE(!s || s->find("hunter2") == std::string::npos) << name;
        }
    }
}

TEST_F(TestApp, ActsWritesAndCountsTextInUtf16Units) {
    auto nodes = readTree(*window_);
    auto* increment = find(nodes, "AXButton", "Increment");
    auto* name = find(nodes, "AXTextField", "Name");
    ASSERT_TRUE(increment && name);

    auto counter = [&] {
        for (auto& n : readTree(*window_)) {
            if (n.text("AXValue").rfind("Count: ", 0) == 0) {
                return n.text("AXValue");
            }
        }
        return std::string();
    };
    app_->send("count 0");
    ASSERT_TRUE(app_->waitForLine("ok count 0"));
    EXPECT_EQ(bus().performAction(increment->element, "AXPress"), AXError::success);
    // The app ran the handler: its own output and its tree say so.
    EXPECT_TRUE(app_->waitForLine("pressed Increment"));
    EXPECT_TRUE(waitUntil([&] { return counter() == "Count: 1"; })) << counter();
    EXPECT_EQ(bus().performAction(increment->element, "AXShowMenu"), AXError::actionUnsupported);

    EXPECT_EQ(bus().setAttributeValue(name->element, "AXValue", std::string("Grace")),
              AXError::success);
    EXPECT_TRUE(waitUntil(
        [&] { return text(bus().copyAttributeValue(name->element, "AXValue")) == "Grace"; }));
    EXPECT_EQ(bus().setAttributeValue(increment->element, "AXValue", std::string("x")),
              AXError::attributeUnsupported);

    // A character outside the Basic Multilingual Plane is one code point on the bus and two
    // units here.
    app_->send("name \xF0\x9F\x98\x80 Ada Lovelace");
    ASSERT_TRUE(app_->waitForLine("ok name"));
    auto e = name->element;
    EXPECT_EQ(text(bus().copyParameterizedAttributeValue(e, "AXStringForRange", Range{3, 3})),
              "Ada");
    EXPECT_EQ(bus().copyParameterizedAttributeValue(e, "AXStringForRange", Range{1, 2}).error,
              AXError::illegalArgument); // inside the pair
    auto count = bus().copyAttributeValue(e, "AXNumberOfCharacters");
    EXPECT_EQ(std::get<Number>(*count.value).value, 15);
    EXPECT_EQ(bus().setAttributeValue(e, "AXSelectedTextRange", Range{3, 3}), AXError::success);
    EXPECT_TRUE(
        waitUntil([&] { return text(bus().copyAttributeValue(e, "AXSelectedText")) == "Ada"; }));
    auto selected = bus().copyAttributeValue(e, "AXSelectedTextRange");
    ASSERT_TRUE(selected.isOk());
    EXPECT_EQ(std::get<Range>(*selected.value), (Range{3, 3}));
    auto bounds = bus().copyParameterizedAttributeValue(e, "AXBoundsForRange", Range{3, 3});
    ASSERT_TRUE(bounds.isOk()) << toString(bounds.error);
    auto field = std::get<Point>(*bus().copyAttributeValue(e, "AXPosition").value);
    EXPECT_GE(std::get<Rect>(*bounds.value).x, field.x);
    app_->send("name Ada");
    ASSERT_TRUE(app_->waitForLine("ok name Ada"));
}

TEST_F(TestApp, FindsTheFocusAndTheElementAtAPoint) {
    auto nodes = readTree(*window_);
    auto* name = find(nodes, "AXTextField", "Name");
    auto* increment = find(nodes, "AXButton", "Increment");
    ASSERT_TRUE(name && increment);
    app_->send("raise");
    ASSERT_TRUE(app_->waitForLine("ok raise"));
    auto system = bus().systemWideElement();
    EXPECT_TRUE(waitUntil([&] {
        auto app = bus().copyAttributeValue(system, "AXFocusedApplication");
        return app.isOk() && bus().pid(std::get<Element>(*app.value)).value == app_->pid();
    }));
    ASSERT_TRUE(bus().isAttributeSettable(name->element, "AXFocused").value.value_or(false));
    EXPECT_EQ(bus().setAttributeValue(name->element, "AXFocused", true), AXError::success);
    auto app = bus().applicationElement(app_->pid());
    EXPECT_TRUE(waitUntil([&] {
        auto f = bus().copyAttributeValue(app, "AXFocusedUIElement");
        return f.isOk() && std::get<Element>(*f.value) == name->element;
    }));
    auto f = bus().copyAttributeValue(system, "AXFocusedUIElement");
    ASSERT_TRUE(f.isOk());
    EXPECT_EQ(std::get<Element>(*f.value), name->element);
    auto focusedWindow = bus().copyAttributeValue(app, "AXFocusedWindow");
    ASSERT_TRUE(focusedWindow.isOk());
    EXPECT_EQ(std::get<Element>(*focusedWindow.value), *window_);

    auto p = std::get<Point>(*increment->answer("AXPosition").value);
    auto s = std::get<Size>(*increment->answer("AXSize").value);
    for (auto& root : {app, system}) {
        auto hit = bus().elementAtPosition(root, p.x + s.width / 2, p.y + s.height / 2);
        ASSERT_TRUE(hit.isOk()) << toString(hit.error);
        EXPECT_EQ(*hit.value, increment->element);
    }
    EXPECT_EQ(bus().elementAtPosition(app, -500, -500).error, AXError::noValue);
}

TEST_F(TestApp, ListsItsWindowAndTellsItsNumber) {
    auto info = x11Window(app_->pid(), "Torvane Test App");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->layer, std::optional(0));
    auto position = std::get<Point>(*bus().copyAttributeValue(*window_, "AXPosition").value);
    auto size = std::get<Size>(*bus().copyAttributeValue(*window_, "AXSize").value);
    EXPECT_EQ(*info->bounds, (Rect{position.x, position.y, size.width, size.height}));
    EXPECT_EQ(bus().windowNumber(*window_), info->number);
    EXPECT_EQ(x11().windowFor(app_->pid(), "Torvane Test App", info->bounds), info->number);
    EXPECT_EQ(x11().windowPIDAt(info->bounds->x + 5, info->bounds->y + 5),
              std::optional(app_->pid()));
    EXPECT_EQ(x11().backingScaleFactor(*info->bounds), 1.0);
    EXPECT_EQ(x11().currentPID(), getpid());
}

// The window an app works in (its main window) while another app has the keys: its one window
// shown; of two shown, neither is named. The active window is named either way.
TEST_F(TestApp, NamesTheWindowItWorksInWhileAnotherAppHasTheKeys) {
    const auto app = bus().applicationElement(app_->pid());
    const auto named = [&](const char* attribute) -> std::optional<Element> {
        auto w = bus().copyAttributeValue(app, attribute);
        auto* e = w.isOk() ? std::get_if<Element>(&*w.value) : nullptr;
        return e ? std::optional(*e) : std::nullopt;
    };
    ASSERT_EQ(bus().performAction(*window_, "AXRaise"), AXError::success);
    ASSERT_TRUE(waitUntil([&] { return named("AXFocusedWindow") == window_; }));
    EXPECT_EQ(named("AXMainWindow"), window_);
    {
        auto other = PeerApp::startTestApp({"--title", "Other", "--pos", "600,300"});
        const auto otherWindow = windowOf(other.pid());
        ASSERT_TRUE(otherWindow);
        ASSERT_EQ(bus().performAction(*otherWindow, "AXRaise"), AXError::success);
        ASSERT_TRUE(waitUntil([&] { return !named("AXFocusedWindow"); }))
            << "the other app did not take the keys";
        EXPECT_EQ(named("AXMainWindow"), window_);

        app_->send("open-details");
        ASSERT_TRUE(app_->waitForLine("ok open-details"));
        const auto details = windowOf(app_->pid(), "Details");
        ASSERT_TRUE(details);
        ASSERT_TRUE(waitUntil([&] { return named("AXFocusedWindow") == details; }));
        EXPECT_EQ(named("AXMainWindow"), details);
        ASSERT_EQ(bus().performAction(*otherWindow, "AXRaise"), AXError::success);
        ASSERT_TRUE(waitUntil([&] { return !named("AXFocusedWindow"); }))
            << "the other app did not take the keys back";
        EXPECT_EQ(named("AXMainWindow"), std::nullopt);
        app_->send("close-details");
        ASSERT_TRUE(app_->waitForLine("ok close-details"));
        EXPECT_TRUE(waitUntil([&] { return named("AXMainWindow") == window_; }))
            << "the one window left shown is not named";
    }
    EXPECT_EQ(bus().performAction(*window_, "AXRaise"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return named("AXFocusedWindow") == window_; }));
}

TEST_F(TestApp, SwitchesBetweenItsWindowsAndUnhidesThem) {
    app_->send("open-details");
    ASSERT_TRUE(app_->waitForLine("ok open-details"));
    auto details = x11Window(app_->pid(), "Details");
    auto main = x11Window(app_->pid(), "Torvane Test App");
    ASSERT_TRUE(details && main);
    // A plain top-level widget is a window too, whatever role its toolkit gives it.
    auto detailsElement = windowOf(app_->pid(), "Details");
    ASSERT_TRUE(detailsElement);
    EXPECT_EQ(text(bus().copyAttributeValue(*detailsElement, "AXRole")), "AXWindow");
    EXPECT_EQ(bus().windowNumber(*detailsElement), details->number);
    auto front = [&] {
        auto list = x11().windowList(windows::onScreenOnly | windows::excludeDesktopElements, 0);
        return list && !list->empty() ? list->front().number : std::nullopt;
    };
    EXPECT_TRUE(waitUntil([&] { return front() == details->number; }));
    // Windows in front of the main window: the details window.
    auto above = x11().windowList(windows::onScreenAboveWindow, *main->number);
    ASSERT_TRUE(above);
    ASSERT_EQ(above->size(), 1u);
    EXPECT_EQ(above->front().number, details->number);

    // Raising the main window through its element brings it to the front.
    auto actions = bus().copyActionNames(*window_);
    ASSERT_TRUE(actions.isOk());
    EXPECT_NE(std::find(actions.value->begin(), actions.value->end(), "AXRaise"),
              actions.value->end());
    EXPECT_EQ(bus().performAction(*window_, "AXRaise"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return front() == main->number; }));
    EXPECT_EQ(x11().frontmostPID(), std::optional(app_->pid()));

    // Minimised (iconified by the window manager on the client's request), then unhidden.
    EXPECT_FALSE(x11().unhide(app_->pid())); // nothing hidden yet
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 15, "WM_CHANGE_STATE"), nullptr);
    xcb_client_message_event_t iconify{};
    iconify.response_type = XCB_CLIENT_MESSAGE;
    iconify.format = 32;
    iconify.window = *details->number;
    iconify.type = reply->atom;
    iconify.data.data32[0] = 3; // IconicState
    free(reply);
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&iconify));
    xcb_flush(c);
    auto shown = [&] {
        auto list = x11().windowList(windows::allWindows, 0);
        for (auto& w : list.value_or(std::vector<windows::WindowInfo>{})) {
            if (w.number == details->number) {
                return w.onScreen;
            }
        }
        return false;
    };
    // The window manager takes the window off the screen before it records the window as
    // iconified, and only then is there something to unhide: wait for both.
    EXPECT_TRUE(waitUntil([&] {
        return !shown() && backends().input->isMinimized(*details->number) == std::optional(true);
    }));
    auto onScreen = x11().windowList(windows::onScreenOnly, 0);
    for (auto& w : *onScreen) {
        EXPECT_NE(w.number, details->number);
    }
    EXPECT_TRUE(x11().unhide(app_->pid()));
    EXPECT_TRUE(waitUntil(shown));
    xcb_disconnect(c);
    app_->send("close-details");
    ASSERT_TRUE(app_->waitForLine("ok close-details"));
}

TEST(X11Backend, CapturesAWindowWholeEvenWhereItIsCovered) {
    auto blue = PeerApp::startTestApp(
        {"--fill", "#3366cc", "--title", "Blue", "--size", "400x300", "--pos", "600,200"});
    auto blueWindow = x11Window(blue.pid(), "Blue");
    ASSERT_TRUE(blueWindow);
    auto image = x11().hardwareCaptureWindow(*blueWindow->number);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(400, 300));
    // The app may still be painting its first frame.
    EXPECT_TRUE(waitUntil([&] {
        image = x11().hardwareCaptureWindow(*blueWindow->number);
        return image && image->pixel(200, 150) == qRgb(0x33, 0x66, 0xcc);
    }));
    EXPECT_EQ(image->pixel(0, 0), qRgb(0x33, 0x66, 0xcc));
    EXPECT_EQ(image->pixel(399, 299), qRgb(0x33, 0x66, 0xcc));

    // A red window over the blue one's middle.
    auto red = PeerApp::startTestApp(
        {"--fill", "#cc3333", "--title", "Red", "--size", "200x150", "--pos", "700,260"});
    auto redWindow = x11Window(red.pid(), "Red");
    ASSERT_TRUE(redWindow);
    auto covered = [&] {
        auto above = x11().windowList(windows::onScreenAboveWindow, *blueWindow->number);
        return above && !above->empty() && above->front().number == redWindow->number;
    };
    ASSERT_TRUE(waitUntil(covered));
    const auto& b = *blueWindow->bounds;
    const auto& r = *redWindow->bounds;
    ASSERT_TRUE(r.x > b.x && r.maxX() < b.maxX() && r.y > b.y && r.maxY() < b.maxY())
        << "the red window does not lie inside the blue one";
    QPoint middle(int(r.x - b.x + r.width / 2), int(r.y - b.y + r.height / 2));
    auto again = x11().hardwareCaptureWindow(*blueWindow->number);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixel(middle), qRgb(0x33, 0x66, 0xcc));
    EXPECT_TRUE(x11().keepVisible(*blueWindow->number, b));

    // The asynchronous path reads the same pixmap.
    std::optional<QImage> async;
    std::atomic<bool> done{false};
    x11().captureWindowAsync(*blueWindow->number, b, [&](windows::AsyncCaptureResult result) {
        if (auto* i = std::get_if<std::optional<QImage>>(&result)) {
            async = *i;
        }
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(async);
    EXPECT_EQ(async->pixel(middle), qRgb(0x33, 0x66, 0xcc));

    // No such window: nothing.
    EXPECT_FALSE(x11().hardwareCaptureWindow(0x7fffff));
    EXPECT_FALSE(x11().keepVisible(0x7fffff, b));
}

TEST(AtspiBackend, AnAppThatStopsAnsweringTimesOut) {
    auto app = PeerApp::startTestApp({"--rows", "20"});
    auto window = windowOf(app.pid());
    ASSERT_TRUE(window);
    auto appElement = bus().applicationElement(app.pid());
    ASSERT_EQ(bus().setMessagingTimeout(appElement, 0.3), AXError::success);
    auto children = bus().copyAttributeValue(*window, "AXChildren");
    ASSERT_TRUE(children.isOk());
    auto child = std::get<ElementList>(*children.value).at(0);

    app.suspend();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(bus().copyAttributeValue(*window, "AXTitle").error, AXError::cannotComplete);
    EXPECT_EQ(bus().copyMultipleAttributeValues(child, {"AXRole", "AXTitle"}).error,
              AXError::cannotComplete);
    // An action that gets no answer may still have been done: it says it could not complete.
    EXPECT_EQ(bus().performAction(child, "AXPress"), AXError::cannotComplete);
    auto tree = bus().readTree(*window, {{"AXRole", "AXTitle"}, true, {}, 100, 0});
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 1u);
    EXPECT_EQ(tree->front().error, AXError::cannotComplete);
    // Four reads, each bounded by the time-out, the calls of each in flight together.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // The pid comes from the bus, not from the app.
    EXPECT_EQ(bus().pid(*window).value, std::optional(app.pid()));

    app.resume();
    EXPECT_TRUE(waitUntil([&] { return bus().copyAttributeValue(*window, "AXTitle").isOk(); }));
    app.stop();
    EXPECT_TRUE(waitUntil([&] {
        auto gone = bus().copyAttributeValue(*window, "AXTitle");
        return gone.error == AXError::invalidElement;
    }));
    auto none = bus().applicationElement(app.pid());
    EXPECT_EQ(bus().copyAttributeValue(none, "AXWindows").error, AXError::invalidElement);
    EXPECT_EQ(bus().pid(none).value, std::optional(app.pid()));
}

TEST(AtspiBackend, ReadsAnAppOfAnotherToolkit) {
    auto gtk = PeerApp::start("gtk3-widget-factory");
    auto window = windowOf(gtk.pid());
    ASSERT_TRUE(window) << "the GTK app never showed a window on the accessibility bus";
    auto nodes = readTree(*window);
    ASSERT_GT(nodes.size(), 50u);
    EXPECT_EQ(nodes[0].text("AXRole"), "AXWindow");
    std::map<std::string, int> roles;
    for (auto& n : nodes) {
        ++roles[n.text("AXRole")];
    }
    EXPECT_GT(roles["AXButton"], 0);
    EXPECT_GT(roles["AXCheckBox"], 0);
    EXPECT_GT(roles["AXStaticText"], 0);
    EXPECT_EQ(roles["AXUnknown"], 0);
    // Its window on the X11 side is found from the element (the title it shows on the bus may
    // be empty: the window draws its own title bar).
    std::optional<windows::WindowInfo> info;
    ASSERT_TRUE(waitUntil([&] {
        for (auto& w : x11()
                           .windowList(windows::onScreenOnly, 0)
                           .value_or(std::vector<windows::WindowInfo>{})) {
            if (w.ownerPID == gtk.pid()) {
                info = w;
            }
        }
        return info.has_value();
    }));
    EXPECT_EQ(bus().windowNumber(*window), info->number);
    // GTK names its actions itself: a button's click is the press.
    bool pressable = false;
    for (auto& n : nodes) {
        if (n.text("AXRole") == "AXButton") {
            pressable = pressable || std::count(n.actions.begin(), n.actions.end(), "AXPress") == 1;
        }
    }
    EXPECT_TRUE(pressable);

    // A selection reads the same singly and with other elements; a page tab list's (GTK's
    // notebook's) is the tab it marks selected, the one of the page it shows. (A combo box's
    // is the chosen item of its menu, which is no child of its own.)
    std::vector<ElementReadRequest> requests;
    for (auto& n : nodes) {
        requests.push_back({n.element, {"AXSelectedChildren", "AXChildren"}, false});
    }
    auto entries = bus().readElements(requests);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), nodes.size());
    int selections = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto& entry = (*entries)[i];
        if (entry.error != AXError::success) {
            continue;
        }
        auto alone = bus().copyAttributeValue(nodes[i].element, "AXSelectedChildren");
        EXPECT_EQ(entry.attributes[0].value, alone.value) << nodes[i].text("AXRole");
        auto* selected = entry.attributes[0].value
                             ? std::get_if<ElementList>(&*entry.attributes[0].value)
                             : nullptr;
        auto* children = entry.attributes[1].value
                             ? std::get_if<ElementList>(&*entry.attributes[1].value)
                             : nullptr;
        if (!selected || selected->empty() || !children ||
            nodes[i].text("AXRole") != "AXTabGroup") {
            continue;
        }
        ++selections;
        ElementList marked;
        for (auto& child : *children) {
            auto state = bus().copyAttributeValue(child, "AXSelected");
            if (state.value && std::get<bool>(*state.value)) {
                marked.push_back(child);
            }
        }
        EXPECT_EQ(*selected, marked) << nodes[i].text("AXRole");
    }
    EXPECT_GT(selections, 0);
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
