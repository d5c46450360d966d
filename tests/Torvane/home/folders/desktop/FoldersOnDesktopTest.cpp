// The folder sidebar in the signed-in app on the test desktop, used as a screen reader or a
// computer-use agent uses it (read and pressed through our AT-SPI backend) and by the pointer
// (XTEST): the places and folders, every folder edit with its question, chats dragged in, out
// and onto "New Folder", folders reordered, the divider, and an edit the host refuses taken back.
// The app runs in this process on the session's harness and the stand-in host; pictures of the
// window go to build/screenshots.

#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/InputDesktop.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string_view>
#include <thread>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* mainTitle = "Torvane";

std::string chat(const std::string& id, const std::string& title, const std::string& at) {
    return R"({"createdAt": ")" + at + R"(", "engagements": [], "entries": [], "id": ")" + id +
           R"(", "isUnread": false, "textedAt": [], "title": ")" + title + R"(", "updatedAt": ")" +
           at + R"(", "messages": [{"capturedLocalTime": "", "createdAt": ")" + at +
           R"(", "id": "m-)" + id + R"(", "role": "user", "text": "About )" + title + R"("}]})";
}

// Seven chats; "Work" holds two, "Personal" one, the rest are in no folder (or no folder at all
// without `withFolders`).
std::string scenario(const std::string& more = {}, bool withFolders = true) {
    const std::string folders = withFolders ? R"([{"id": "F-WORK", "name": "Work", "color": 5},
                        {"id": "F-HOME", "name": "Personal", "color": 3}])"
                                            : "[]";
    const std::string filed =
        withFolders ? R"({"c1": "F-WORK", "c2": "F-WORK", "c3": "F-HOME"})" : "{}";
    return R"({"chat": {"agent": false, "chats": [)" +
           chat("c1", "Quarterly report", "2026-03-01T09:00:00Z") + "," +
           chat("c2", "Team offsite", "2026-03-01T08:00:00Z") + "," +
           chat("c3", "Trip to Lisbon", "2026-03-01T07:00:00Z") + "," +
           chat("c4", "Dentist appointment", "2026-03-01T06:00:00Z") + "," +
           chat("c5", "Budget review", "2026-03-01T05:00:00Z") + "," +
           chat("c6", "Birthday gift ideas", "2026-03-01T04:00:00Z") + "," +
           chat("c7", "Weekly planning", "2026-03-01T03:00:00Z") + R"(]},
        "homeFolders": {"snapshot": {"assignment": "manual", "folderMode": "manual",
          "manual": {"autoFiled": [], "classified": {}, "classifiedFor": "",
            "declinedFolders": {}, "sure": [],
            "folders": )" +
           folders + R"(, "folderOf": )" + filed + R"(}}, "stepMs": 50)" +
           (more.empty() ? "" : ", " + more) + "}}";
}

class FoldersOnDesktop : public ::testing::Test {
protected:
    // `announcements`: the stored states of the app's announcements, read when the app starts.
    explicit FoldersOnDesktop(std::string announcements = {})
        : a([announcements](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            if (!announcements.empty()) {
                d.defaults->set("whatsNew", announcements);
            }
        }) {}
    ~FoldersOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }
    // Starts the signed-in app with the Home showing; `more`: members of the host's folders.
    void launch(const std::string& more = {}, bool withFolders = true) {
        launchOn(scenario(more, withFolders));
    }
    // Starts the signed-in app on the host's scenario given as JSON text.
    void launchOn(const std::string& text) {
        a.harness.writeScenario(text);
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), AppPhase::ready);
        a.app->show("main");
        ASSERT_TRUE(spinUntil([&] { return a.app->window("main")->isExposed(); }));
        a.app->window("main")->resize(1200, 760);
        // The link is up once the machine's network is (the host then says it is connected).
        a.harness.networkPath->report(runtime::NetworkPath{true, {"eth0"}});
        ASSERT_TRUE(spinUntil([&] { return folders().canEdit(); }))
            << "the host's folders never arrived";
    }
    home::HomeOrganization& folders() { return *a.session().folders(); }

    Heard need(const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(mainTitle, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(mainTitle)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
                for (const auto& state : other.states) {
                    has += " " + state;
                }
            }
            ADD_FAILURE() << "no " << role << " \"" << name << "\"; the window has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    static bool showing(const Heard& e) { return e.has("showing"); }
    static bool expandable(const Heard& e) { return e.has("expandable"); }
    platform::ax::Rect frameOf(const Heard& e) {
        return reader.offThread<platform::ax::Rect>(
            [&] { return torvane::testing::elementFrame(reader.bus(), e.element); });
    }
    // A button of the sidebar (left of the log) or of the log, by its name.
    std::optional<Heard> buttonIn(bool sidebar, const std::string& name) {
        const auto home = reader.find(mainTitle, "AXButton", "Home");
        if (!home) {
            return std::nullopt;
        }
        const auto edge = frameOf(*home).x + 200;
        for (const auto& e : reader.elements(mainTitle)) {
            if (e.role == "AXButton" && e.name == name && showing(e) &&
                (frameOf(e).x < edge) == sidebar) {
                return e;
            }
        }
        return std::nullopt;
    }
    std::optional<Heard> sidebarRow(const std::string& name) { return buttonIn(true, name); }
    std::optional<Heard> logCard(const std::string& name) { return buttonIn(false, name); }
    // Types into the field with the keyboard focus.
    void type(std::u16string_view text) {
        auto* input = platform::desktopBackends().input;
        ASSERT_TRUE(input);
        EXPECT_FALSE(input->postText(platform::input::Route::toGlobal(), text));
    }
    void selectAllAndType(std::u16string_view text) {
        auto* input = platform::desktopBackends().input;
        ASSERT_TRUE(input);
        // The control key held down by its own events, as a person's keyboard sends it.
        constexpr std::uint32_t keyA = 0x61;
        constexpr std::uint32_t controlL = 0xffe3;
        const auto route = platform::input::Route::toGlobal();
        EXPECT_FALSE(input->postKey(route, {controlL, true, 0}));
        EXPECT_FALSE(input->postKey(route, {keyA, true, 0}));
        EXPECT_FALSE(input->postKey(route, {keyA, false, 0}));
        EXPECT_FALSE(input->postKey(route, {controlL, false, 0}));
        type(text);
    }
    // What the host holds.
    contracts::HomeFoldersSnapshot hostFolders() {
        auto read = runtime::testing::await(
            runtime::RuntimeCalls::homeFoldersSnapshot(a.probe().runtime()));
        EXPECT_TRUE(read.value && *read.value) << read.errorText();
        return read.value && *read.value ? **read.value : contracts::HomeFoldersSnapshot{};
    }
    std::vector<std::string> hostFolderNames() {
        std::vector<std::string> out;
        for (const auto& f : hostFolders().bookInForce().folders) {
            out.push_back(f.name);
        }
        return out;
    }
    std::string hostFiling(const std::string& chat) {
        const auto book = hostFolders().bookInForce();
        const auto found = book.folderOf.find(chat);
        return found == book.folderOf.end() ? std::string() : found->second;
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // Drags `from` with the left button onto `to` (its middle, or its top quarter for `top`),
    // or onto "New Folder", which shows once the drag is on. The pointer moves by XTEST from a
    // thread of its own, since the drag runs its own event loop on this one; this thread only
    // watches, through a timer of that loop, when the drag is under way and when the target
    // holds it. A picture is taken once it does when `name` is given.
    void dragTo(const Heard& from, const std::optional<Heard>& to, const std::string& name = {},
                bool top = false) {
        auto* input = platform::desktopBackends().input;
        ASSERT_TRUE(input && input->canPost(platform::input::Route::Kind::global));
        auto* window = a.app->window("main");
        const auto start = frameOf(from);
        std::optional<platform::ax::Rect> end;
        std::string zoneName = "drop-newFolder";
        if (to) {
            end = frameOf(*to);
            zoneName = to->name == "Other" ? "drop-unfiled"
                                           : "drop-" + folders().folders()[index(to->name)].id;
        }
        // A folder's zone is there before the drag; "New Folder"'s is made with it, so it is
        // looked up as the drag goes.
        QPointer<QQuickItem> zone =
            itemNamed(window->contentItem(), QString::fromStdString(zoneName));
        if (to) {
            ASSERT_TRUE(zone) << zoneName;
        } else {
            EXPECT_FALSE(zone) << "\"New Folder\" was made before the drag";
        }
        std::atomic<bool> dragging = false;
        std::atomic<bool> over = false;
        bool pictured = name.empty();
        seen = {};
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            dragging = folders().dragging().has_value();
            if (dragging) {
                seeDrag(window);
            }
            if (!zone) {
                zone = itemNamed(window->contentItem(), QString::fromStdString(zoneName));
            }
            over = zone && zone->property("containsDrag").toBool();
            if (over && !pictured) {
                pictured = true;
                picture(name);
            }
        });
        watch.start(10);
        const auto window0 = reader.offThread<std::optional<platform::ax::Element>>(
            [&] { return torvane::testing::waitForWindow(reader.bus(), getpid(), mainTitle); });
        ASSERT_TRUE(window0);
        const auto waitFor = [](const std::atomic<bool>& flag, bool value, int ms) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (flag != value && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            return flag == value;
        };
        using platform::input::MouseEvent;
        using platform::input::MouseEventType;
        const auto post = [&](MouseEventType type, double x, double y) {
            MouseEvent e;
            e.type = type;
            e.point = {x, y};
            EXPECT_FALSE(input->postMouse(platform::input::Route::toGlobal(), e));
        };
        const bool dropped = reader.offThread<bool>([&] {
            const double x0 = start.x + start.width / 2;
            const double y0 = start.y + start.height / 2;
            post(MouseEventType::mouseMoved, x0, y0);
            post(MouseEventType::leftMouseDown, x0, y0);
            for (int i = 1; i <= 6; ++i) {
                post(MouseEventType::leftMouseDragged, x0 + 4 * i, y0 + i);
            }
            if (!waitFor(dragging, true, 10'000)) {
                post(MouseEventType::leftMouseUp, x0, y0);
                return false;
            }
            auto target = end;
            if (!target) {
                // "New Folder" came with the drag.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                namespace ax = platform::ax;
                while (!target && std::chrono::steady_clock::now() < deadline) {
                    // The drop row, not the header's button of the same name: a whole row wide.
                    const auto row = torvane::testing::findElementWhere(
                        reader.bus(), *window0, [&](const torvane::testing::ReadElement& e) {
                            return e.role && *e.role == "AXButton" && e.title &&
                                   *e.title == "New Folder" &&
                                   torvane::testing::elementFrame(reader.bus(), e.element).width >
                                       100;
                        });
                    if (row) {
                        target = torvane::testing::elementFrame(reader.bus(), *row);
                    }
                }
                if (!target) {
                    post(MouseEventType::leftMouseUp, x0, y0);
                    return false;
                }
            }
            const double x1 = target->x + target->width / 2;
            const double y1 = target->y + (top ? target->height / 4 : target->height / 2);
            for (int i = 1; i <= 8; ++i) {
                post(MouseEventType::leftMouseDragged, x0 + (x1 - x0) * i / 8,
                     y0 + (y1 - y0) * i / 8);
            }
            for (int jitter = 0; jitter < 50 && !waitFor(over, true, 100); ++jitter) {
                post(MouseEventType::leftMouseDragged, x1 + (jitter % 2), y1);
            }
            const bool held = over;
            post(MouseEventType::leftMouseUp, x1, y1);
            waitFor(dragging, false, 10'000);
            return held;
        });
        watch.stop();
        EXPECT_TRUE(dropped) << "the target never held the drag";
    }
    // What the last drag showed while it ran: the titles of the chat pills made by then, and
    // the largest picture the platform's drag window carried beside the pointer.
    struct DragSeen {
        std::vector<std::string> pills;
        QSize picture;
    };
    DragSeen seen;
    void seeDrag(QQuickWindow* window) {
        std::vector<QQuickItem*> pills;
        itemsNamed(window->contentItem(), QStringLiteral("chatDragPill"), pills);
        for (auto* pill : pills) {
            const auto title = pill->property("title").toString().toStdString();
            if (std::find(seen.pills.begin(), seen.pills.end(), title) == seen.pills.end()) {
                seen.pills.push_back(title);
            }
        }
        for (auto* w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible() && w != window &&
                std::string_view(w->metaObject()->className()) == "QShapedPixmapWindow" &&
                w->width() * w->height() > seen.picture.width() * seen.picture.height()) {
                seen.picture = w->size();
            }
        }
    }
    // An item by its object name among the visual descendants of `in`: the rows of a list view
    // have no object parent to find them by.
    static QQuickItem* itemNamed(QQuickItem* in, const QString& name) {
        if (!in) {
            return nullptr;
        }
        if (in->objectName() == name) {
            return in;
        }
        for (auto* child : in->childItems()) {
            if (auto* found = itemNamed(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    static void itemsNamed(QQuickItem* in, const QString& name, std::vector<QQuickItem*>& out) {
        if (!in) {
            return;
        }
        if (in->objectName() == name) {
            out.push_back(in);
        }
        for (auto* child : in->childItems()) {
            itemsNamed(child, name, out);
        }
    }
    std::size_t index(const std::string& folder) {
        const auto& list = folders().folders();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].name == folder) {
                return i;
            }
        }
        ADD_FAILURE() << "no folder " << folder;
        return 0;
    }
    // Saves the main window as build/screenshots/folders-<name>.png.
    void picture(const std::string& name) {
        auto* w = a.app->window("main");
        ASSERT_TRUE(w);
        QCoreApplication::processEvents();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(
            w->grabWindow().save(dir + "/folders-" + QString::fromStdString(name) + ".png"));
    }
    std::vector<std::string> folderNames() {
        std::vector<std::string> out;
        for (const auto& f : folders().folders()) {
            out.push_back(f.name);
        }
        return out;
    }

    AppHarness a;
    ScreenReader reader;
};

// Every place and folder is a button named by its title, a folder's chevron an expandable
// toggle named by its folder with its state, and pressing them changes what the Home shows.
TEST_F(FoldersOnDesktop, PlacesAndFoldersArePressedOverTheBus) {
    launch();
    for (const auto* name :
         {"Home", "All chats", "Saved", "Scheduled", "Work", "Personal", "Other"}) {
        need("AXButton", name, showing);
    }
    need("AXButton", "New Folder", showing);
    picture("sidebar");

    const auto chevron = need("AXButton", "Work", expandable);
    EXPECT_FALSE(chevron.has("expanded"));
    press(chevron);
    need("AXButton", "Work",
         [](const Heard& e) { return e.has("expandable") && e.has("expanded"); });
    EXPECT_EQ(a.session().folders()->scope(),
              home::organization::Scope{home::organization::AllChats{}})
        << "the chevron opens the folder without choosing it";
    // Its two chats are listed under it in the sidebar.
    EXPECT_TRUE(spinUntil([&] { return sidebarRow("Quarterly report").has_value(); }));
    ASSERT_TRUE(sidebarRow("Team offsite"));

    press(need("AXButton", "Personal", [](const Heard& e) { return !e.has("expandable"); }));
    EXPECT_TRUE(spinUntil([&] {
        return folders().scope() ==
               home::organization::Scope{home::organization::InFolder{"F-HOME"}};
    }));
    EXPECT_TRUE(spinUntil([&] { return sidebarRow("Trip to Lisbon").has_value(); }));
    need("AXButton", "Personal", [](const Heard& e) { return e.has("selected"); });
    // A chat row opens its chat.
    press(*sidebarRow("Quarterly report"));
    EXPECT_TRUE(spinUntil([&] {
        auto* home = a.session().home();
        return home->showsThread() && home->selected() && home->selected()->id == "c1";
    }));
    EXPECT_EQ(folders().scope(), home::organization::Scope{home::organization::InFolder{"F-WORK"}});
    picture("sidebar-open-folders");

    press(need("AXButton", "All chats"));
    EXPECT_TRUE(spinUntil([&] {
        return folders().scope() == home::organization::Scope{home::organization::AllChats{}};
    }));
    need("AXButton", "All chats", [](const Heard& e) { return e.has("selected"); });
}

// While the log shows one folder, the list toolbar shows the folder's icon and its description,
// which opens the description's prompt; the log marks the open chat's row and the saved chats in
// the folder's colour (the accent colour in all chats), but not in the saved list; and the row
// the walkthrough points at pulses only while it can be seen.
TEST_F(FoldersOnDesktop, TheListTitleShowsTheFolderAndTheLogMarksChatsInItsColour) {
    auto text = scenario();
    const auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace(R"({"id": "F-WORK", "name": "Work", "color": 5})",
            R"({"id": "F-WORK", "name": "Work", "color": 5,
                "description": "Reports, reviews and the plans for them"})");
    replace(R"("id": "c1", "isUnread")",
            R"("id": "c1", "savedAt": "2026-03-01T09:30:00Z", "isUnread")");
    ASSERT_NO_FATAL_FAILURE(launchOn(text));
    auto* window = a.app->window("main");
    auto* root = qobject_cast<QQuickWindow*>(window)->contentItem();
    // The marks of the log's cards that show, by the card's item.
    const auto marks = [&](const char* name) {
        std::map<std::string, QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* in) {
            if (in->objectName() == QLatin1String(name) && in->property("active").toBool() &&
                in->parentItem()) {
                out[in->parentItem()->property("itemId").toString().toStdString()] =
                    in->property("item").value<QQuickItem*>();
            }
            for (auto* child : in->childItems()) {
                walk(child);
            }
        };
        walk(root);
        return out;
    };
    const auto colour = [](QQuickItem* item, const char* property) {
        return item ? item->property(property).value<QColor>() : QColor();
    };
    auto& theme = messages::Theme::shared();

    // All chats: no folder in the title, the saved chat tinted in the accent colour.
    press(need("AXButton", "All chats", showing));
    need("AXHeading", "All chats", showing);
    ASSERT_TRUE(spinUntil([&] { return marks("homeLogSavedTint").size() == 1; }));
    auto saved = marks("homeLogSavedTint");
    ASSERT_TRUE(saved.count("c1")) << "the saved chat is the one tinted";
    EXPECT_EQ(colour(saved["c1"], "color").rgb(), theme.accent().rgb());
    EXPECT_NEAR(colour(saved["c1"], "color").alphaF(), 0.13, 0.01);

    // One folder: its icon, name and description in the toolbar, its colour on the log's marks.
    press(need("AXButton", "Work", [](const Heard& e) { return !e.has("expandable"); }));
    ASSERT_TRUE(spinUntil([&] {
        return folders().scope() ==
               home::organization::Scope{home::organization::InFolder{"F-WORK"}};
    }));
    need("AXHeading", "Work", showing);
    const auto description = need("AXButton", "Reports, reviews and the plans for them", showing);
    auto* icon = itemNamed(root, "listFolderIcon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(spinUntil([&] { return icon->isVisible(); })) << "no folder icon by the title";
    const auto work = *folders().folderTint({theme.isDark(), theme.accent()});
    ASSERT_NE(work.rgb(), theme.accent().rgb());
    EXPECT_TRUE(spinUntil([&] {
        saved = marks("homeLogSavedTint");
        return saved.count("c1") && colour(saved["c1"], "color").rgb() == work.rgb();
    })) << "the saved chat is not tinted in the folder's colour";
    press(*logCard("Quarterly report"));
    ASSERT_TRUE(spinUntil([&] {
        const auto open = marks("homeLogOpenOutline");
        return open.size() == 1 && open.count("c1") && open.at("c1");
    })) << "the open chat has no outline";
    const auto openOutline = marks("homeLogOpenOutline").at("c1");
    const auto* border = openOutline->property("border").value<QObject*>();
    ASSERT_TRUE(border);
    EXPECT_EQ(border->property("color").value<QColor>().rgb(), work.rgb());
    const auto scheme = theme.scheme();
    for (const bool light : {true, false}) {
        theme.setScheme(light ? messages::Theme::Scheme::light : messages::Theme::Scheme::dark);
        settle();
        picture(std::string("folder-title-") + (light ? "light" : "dark"));
    }
    theme.setScheme(scheme);

    // The description opens its prompt.
    press(description);
    EXPECT_TRUE(spinUntil([&] {
        return folders().prompt() == std::optional<home::organization::Prompt>(
                                         home::organization::DescribeFolderPrompt{"F-WORK"});
    })) << "the description's prompt never opened";
    picture("folder-description-prompt");
    folders().setPrompt(std::nullopt);

    // The saved list tints no saved chat.
    a.session().home()->setShowing(home::HomeModel::List::saved);
    EXPECT_TRUE(spinUntil([&] {
        return logCard("Quarterly report").has_value() && marks("homeLogSavedTint").empty();
    })) << "the saved list tints its chats";
    a.session().home()->setShowing(home::HomeModel::List::all);

    // The walkthrough's row pulses while it shows, and nothing runs once it is hidden or no
    // row is pointed at.
    a.session().home()->setWalkthroughThreadID(std::string("c1"));
    QObject* pulse = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const auto pointed = marks("homeLogPointedOutline");
        pulse =
            pointed.count("c1") ? pointed.at("c1")->findChild<QObject*>("homeLogPulse") : nullptr;
        return pulse && pulse->property("running").toBool();
    })) << "the pointed row does not pulse";
    const auto* pointedItem = marks("homeLogPointedOutline").at("c1");
    const double first = pointedItem->property("pulse").toDouble();
    EXPECT_TRUE(spinUntil([&] { return pointedItem->property("pulse").toDouble() != first; }))
        << "the outline stands still";
    picture("pointed-row");
    window->hide();
    EXPECT_TRUE(spinUntil([&] { return !pulse->property("running").toBool(); }))
        << "the pulse runs in a hidden window";
    window->show();
    EXPECT_TRUE(spinUntil([&] { return pulse->property("running").toBool(); }));
    a.session().home()->setWalkthroughThreadID(std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return marks("homeLogPointedOutline").empty(); }));
}

// A folder's question is modal: while it asks, the rest of the window is dimmed (on the dark
// theme as on the light one), and the dimming goes with the question.
TEST_F(FoldersOnDesktop, AFoldersQuestionDimsTheWindowItCovers) {
    launch();
    auto* w = a.app->window("main");
    // How bright the window's top right corner is, far from the centred question.
    const auto brightness = [&] {
        QCoreApplication::processEvents();
        const QImage image = w->grabWindow();
        const QRect corner(image.width() - 160, 8, 150, 30);
        double sum = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y) {
            for (int x = corner.left(); x <= corner.right(); ++x) {
                sum += qGray(image.pixel(x, y));
            }
        }
        return sum / (corner.width() * corner.height());
    };
    const double open = brightness();
    ASSERT_GT(open, 8) << "the corner is too dark to see a shade";
    press(need("AXButton", "New Folder", showing));
    need("AXTextField", "Folder name", showing);
    double asked = open;
    EXPECT_TRUE(spinUntil([&] { return (asked = brightness()) <= open * 0.65; }))
        << "brightness " << asked << " under the question, " << open << " without";
    picture("prompt-backdrop");
    press(need("AXButton", "Cancel", showing));
    EXPECT_TRUE(spinUntil([&] { return !folders().prompt(); }));
    EXPECT_TRUE(spinUntil([&] { return std::abs(brightness() - open) < 1; }))
        << "the shade stayed after the question";
}

// Making, renaming, describing, colouring, moving and removing a folder, each through its
// question over the bus; the removal's question stops once it is told not to ask again.
TEST_F(FoldersOnDesktop, EveryFolderEditGoesThroughItsQuestion) {
    launch();
    press(need("AXButton", "New Folder", showing));
    need("AXTextField", "Folder name", showing);
    need("AXButton", "Cancel", showing);
    press(need("AXButton", "Cancel", showing));
    EXPECT_TRUE(spinUntil([&] { return !folders().prompt(); }));

    press(need("AXButton", "New Folder", showing));
    need("AXTextField", "Folder name", [](const Heard& e) { return e.has("focused"); });
    type(u"Trips");
    picture("prompt-new-folder");
    press(need("AXButton", "Create", showing));
    ASSERT_TRUE(spinUntil([&] { return folderNames().size() == 3; }));
    EXPECT_EQ(folderNames().back(), "Trips");
    EXPECT_FALSE(std::holds_alternative<home::organization::AllChats>(folders().scope()))
        << "the new folder is the place shown";
    EXPECT_TRUE(spinUntil([&] { return hostFolderNames() == folderNames(); }));

    const auto menuOf = [&](const std::string& folder, const std::string& item) {
        press(need("AXButton", "Folder actions: " + folder, showing));
        press(need("AXMenuItem", item, showing));
    };
    menuOf("Trips", "Rename\u2026");
    need("AXTextField", "Folder name", [](const Heard& e) { return e.has("focused"); });
    selectAllAndType(u"Journeys");
    picture("prompt-rename");
    press(need("AXButton", "Rename", showing));
    EXPECT_TRUE(spinUntil([&] { return folderNames().back() == "Journeys"; }));

    menuOf("Journeys", "Add Description\u2026");
    need("AXTextField", "What goes in this folder",
         [](const Heard& e) { return e.has("focused"); });
    type(u"Places to go");
    picture("description-sheet");
    press(need("AXButton", "Save", showing));
    EXPECT_TRUE(spinUntil([&] {
        const auto* f = folders().folder(folders().folders().back().id);
        return f && f->description == std::optional<std::string>("Places to go");
    }));

    // The colour menu checks the folder's colour; another is pressed.
    press(need("AXButton", "Folder actions: Journeys", showing));
    press(need("AXMenuItem", "Color", showing));
    const auto shownColor = folders().folders().back().color;
    need("AXMenuItem", std::string(home::organization::colorNames[std::size_t(shownColor)]),
         [](const Heard& e) { return e.has("checked"); });
    picture("color-menu");
    press(need("AXMenuItem", "Teal", showing));
    EXPECT_TRUE(spinUntil([&] { return folders().folders().back().color == 4; }));

    menuOf("Journeys", "Move Up");
    EXPECT_TRUE(spinUntil([&] {
        return folderNames() == std::vector<std::string>{"Work", "Journeys", "Personal"};
    }));
    // The first folder moves no further up.
    press(need("AXButton", "Folder actions: Work", showing));
    EXPECT_FALSE(need("AXMenuItem", "Move Up", showing).enabled);
    press(need("AXMenuItem", "Move Down", showing));
    EXPECT_TRUE(spinUntil([&] {
        return folderNames() == std::vector<std::string>{"Journeys", "Work", "Personal"};
    }));

    // Removing asks; Cancel keeps the folder.
    menuOf("Work", "Remove Folder");
    need("AXStaticText", "Its 2 chats will move to the Other folder.", showing);
    picture("prompt-remove");
    press(need("AXButton", "Cancel", showing));
    EXPECT_TRUE(spinUntil([&] { return !folders().prompt(); }));
    EXPECT_EQ(folderNames().size(), 3u);
    menuOf("Work", "Remove Folder");
    const auto dontAsk = need("AXCheckBox", "Don\u2019t ask again", showing);
    EXPECT_FALSE(dontAsk.has("checked"));
    press(dontAsk);
    need("AXCheckBox", "Don\u2019t ask again", [](const Heard& e) { return e.has("checked"); });
    press(need("AXButton", "Remove", showing));
    EXPECT_TRUE(spinUntil([&] {
        return folderNames() == std::vector<std::string>{"Journeys", "Personal"};
    }));
    EXPECT_FALSE(folders().folderOf().contains("c1")) << "its chats are in Other";
    // From now on a removal happens at once.
    menuOf("Personal", "Remove Folder");
    EXPECT_TRUE(spinUntil([&] { return folderNames() == std::vector<std::string>{"Journeys"}; }));
    EXPECT_FALSE(folders().prompt());
    EXPECT_TRUE(spinUntil([&] { return hostFolderNames() == folderNames(); }));
}

// A sort of the chats in Other runs, finishes and is undone; the next fails and is retried, and
// the retry is dismissed: the block under the header read and pressed over the bus, which shows
// the sort's progress when pressed elsewhere than on its buttons.
TEST_F(FoldersOnDesktop, ASortRunsIsUndoneFailsAndIsRetried) {
    using home::organization::SortKind;
    launch(R"("failSort": {"failure": "noFolders", "runs": [2]}, "stepMs": 400)");
    const auto sortingModal = [&] {
        return folders().modal() ==
               std::optional<home::organization::FolderModal>(home::organization::SortingModal{});
    };
    // What the sort's confirmation does once it is there: start the run, with its progress.
    folders().startSort(SortKind::unfiled);
    folders().hideSortModal();
    need("AXStaticText", "Sorting chats in Other\u2026", showing);
    picture("status-running");
    press(need("AXButton", "Show details", showing));
    EXPECT_TRUE(spinUntil(sortingModal));
    folders().hideSortModal();
    need("AXStaticText", "Chats in Other sorted", showing);
    need("AXStaticText", "Filed 4 chats from Other into 1 folder.", showing);
    EXPECT_EQ(hostFiling("c4"), "F-WORK");
    picture("status-done");
    press(need("AXButton", "Undo", showing));
    EXPECT_TRUE(spinUntil([&] { return !folders().sortRun() && hostFiling("c4").empty(); }))
        << "the run was never undone";
    EXPECT_FALSE(folders().modal().has_value()) << "Undo does not bring up the progress";

    folders().startSort(SortKind::unfiled);
    folders().hideSortModal();
    need("AXStaticText", "Couldn't sort Other", showing);
    need("AXStaticText", "Torvane didn't propose any folders. Try again.", showing);
    picture("status-failed");
    press(need("AXButton", "Try Again", showing));
    EXPECT_FALSE(folders().modal().has_value());
    need("AXStaticText", "Chats in Other sorted", showing);
    EXPECT_TRUE(spinUntil([&] { return hostFiling("c4") == "F-WORK"; }));
    press(need("AXButton", "Dismiss", showing));
    EXPECT_TRUE(spinUntil([&] { return !folders().sortRun(); }));
    EXPECT_FALSE(folders().modal().has_value());
    auto* block = itemNamed(a.app->window("main")->contentItem(), "sortStatus");
    ASSERT_TRUE(block);
    EXPECT_TRUE(spinUntil([&] { return !block->isVisible(); }));
}

// The folder options over the bus: the filing items report their check state, the checked one
// chosen again sets the filing again, and a sort item brings up its confirmation.
TEST_F(FoldersOnDesktop, TheFolderOptions) {
    launch();
    press(need("AXButton", "Folder options", showing));
    EXPECT_TRUE(need("AXMenuItem", "Manual file", showing).has("checked"));
    EXPECT_FALSE(need("AXMenuItem", "Auto file", showing).has("checked"));
    EXPECT_TRUE(need("AXMenuItem", "Show folder suggestions", showing).has("checked"));
    // Each group of items under its header, heard as a heading.
    for (const char* header : {"Folder settings", "Folder suggestions", "Sort actions"}) {
        need("AXHeading", header, showing);
    }
    picture("options-menu");
    const auto acts = [&] {
        return session::testing::sentParams(a.session(), "homeFolders.act").size();
    };
    const auto before = acts();
    press(need("AXMenuItem", "Manual file", showing));
    EXPECT_TRUE(spinUntil([&] { return acts() == before + 1; }))
        << "the checked filing chosen again was not set again";
    press(need("AXButton", "Folder options", showing));
    EXPECT_TRUE(need("AXMenuItem", "Manual file", showing).has("checked"));
    press(need("AXMenuItem", "Sort chats in Other", showing));
    EXPECT_TRUE(spinUntil([&] {
        return folders().modal() ==
               std::optional<home::organization::FolderModal>(
                   home::organization::ConfirmingModal{home::organization::SortKind::unfiled});
    }));
    folders().cancelConfirm();
}

// The open chat's folder button files it from the toolbar: at rest the outline folder, under the
// pointer "Other"; its menu marks Other, and choosing a folder files the chat without lighting a
// row. The folder in scope tints the log and the thread, and Other with a proposal shows the
// hint bar.
TEST_F(FoldersOnDesktop, AChatIsFiledFromTheToolbar) {
    // The chat in Other was revisited just now, and the host has a folder in mind for it.
    auto text = scenario();
    const auto now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    for (auto at = text.find("2026-03-01T06:00:00Z"); at != std::string::npos;
         at = text.find("2026-03-01T06:00:00Z")) {
        text.replace(at, 20, now);
    }
    text.replace(
        text.find(R"("classified": {}, "classifiedFor": "")"),
        std::string(R"("classified": {}, "classifiedFor": "")").size(),
        R"("classified": {"c4": "F-HOME"}, "classifiedFor": "F-HOME=Personal=|F-WORK=Work=")");
    // Filing by hand: only a confident proposal is offered.
    text.replace(text.find(R"("sure": [])"), 10, R"("sure": ["c4"])");
    launchOn(text);
    press(need("AXButton", "Dentist appointment", showing));
    need("AXButton", "Close chat", showing);
    const auto button = need("AXButton", "Folder", showing);
    picture("pane-button");
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    const auto at = frameOf(button);
    platform::input::MouseEvent move;
    move.type = platform::input::MouseEventType::mouseMoved;
    move.point = {at.x + at.width / 2, at.y + at.height / 2};
    EXPECT_FALSE(input->postMouse(platform::input::Route::toGlobal(), move));
    auto* window = a.app->window("main");
    auto* paneButton = itemNamed(window->contentItem(), "folderPaneButton");
    ASSERT_TRUE(paneButton);
    auto* label = itemNamed(paneButton, "folderPaneButtonLabel");
    ASSERT_TRUE(label);
    // Widened to hold the folder's name, once its animation has run.
    EXPECT_TRUE(spinUntil([&] {
        return paneButton->width() > paneButton->height() + 20 &&
               paneButton->width() >= label->implicitWidth() + 24 - 0.5;
    }));
    settle();
    picture("pane-button-hovered");

    press(button);
    const auto other = need("AXMenuItem", "Other", showing);
    EXPECT_TRUE(other.has("checked"));
    EXPECT_FALSE(need("AXMenuItem", "Work", showing).has("checked"));
    picture("pane-menu");
    press(need("AXMenuItem", "Work", showing));
    EXPECT_TRUE(spinUntil([&] { return hostFiling("c4") == "F-WORK"; }));
    EXPECT_FALSE(folders().justFiled().has_value());

    // The folder in scope tints both panes.
    folders().setScope(home::organization::InFolder{"F-WORK"});
    settle();
    EXPECT_TRUE(spinUntil([&] {
        auto* tint = itemNamed(window->contentItem(), "folderPaneTint");
        return tint && tint->opacity() == 1;
    }));
    picture("tinted");

    // Other, with the proposal for a chat filed back there.
    press(need("AXButton", "Folder", showing));
    press(need("AXMenuItem", "Other", showing));
    EXPECT_TRUE(spinUntil([&] { return hostFiling("c4").empty(); }));
    folders().setScope(home::organization::Unfiled{});
    need("AXStaticText", "Torvane has a folder in mind for some of these.", showing);
    need("AXButton", "Sort into folders", showing);
    settle();
    picture("hint-bar");
    press(need("AXButton", "Sort into folders", showing));
    EXPECT_TRUE(spinUntil([&] { return folders().sortingSheet(); }));
    folders().setSortingSheet(false);
}

// The sort's block, the folder options, the open chat's folder button and the tinted panes at
// zoom 2.
TEST_F(FoldersOnDesktop, StatusMenusAndPaneButtonAtZoomTwo) {
    launch(R"("stepMs": 60000)");
    // The log of all chats, whose cards open the chats.
    a.session().home()->setShowsDock(false);
    for (int i = 0; i < 6; ++i) {
        home::HomeZoom::shared().zoomIn();
    }
    a.app->window("main")->resize(1500, 900);
    folders().startSort(home::organization::SortKind::unfiled);
    folders().hideSortModal();
    need("AXStaticText", "Sorting chats in Other\u2026", showing);
    press(need("AXButton", "Dentist appointment", showing));
    need("AXButton", "Folder", showing);
    folders().setScope(home::organization::InFolder{"F-HOME"});
    settle();
    auto* window = a.app->window("main");
    EXPECT_TRUE(spinUntil([&] {
        auto* tint = itemNamed(window->contentItem(), "folderPaneTint");
        auto* button = itemNamed(window->contentItem(), "folderPaneButton");
        return tint && tint->opacity() == 1 && button && button->width() == 72;
    }));
    picture("zoom-2-running-tinted");
    press(need("AXButton", "Folder options", showing));
    need("AXMenuItem", "Show sorting progress\u2026", showing);
    picture("zoom-2-options-running");
    press(need("AXMenuItem", "Show sorting progress\u2026", showing));
    EXPECT_EQ(folders().modal(),
              std::optional<home::organization::FolderModal>(home::organization::SortingModal{}));
    folders().hideSortModal();
    home::HomeZoom::shared().reset();
}

// Chats are dragged by the pointer from the log onto a folder and onto "New Folder", and from
// the sidebar onto "Other"; a folder is dragged above another.
TEST_F(FoldersOnDesktop, ChatsAndFoldersAreDraggedByThePointer) {
    launch();
    // The log of all chats, whose cards are dragged.
    a.session().home()->setShowsDock(false);
    press(need("AXButton", "Work", expandable));
    ASSERT_TRUE(spinUntil([&] { return sidebarRow("Team offsite").has_value(); }));

    // A log card onto "Personal". No card or row draws its pill before the pointer presses it;
    // the dragged one shows it beside the pointer as the drag runs.
    const auto card = logCard("Dentist appointment");
    ASSERT_TRUE(card);
    EXPECT_FALSE(itemNamed(a.app->window("main")->contentItem(), QStringLiteral("chatDragPill")))
        << "a chat's pill was made before any press";
    dragTo(*card, need("AXButton", "Personal", [](const Heard& e) { return !e.has("expandable"); }),
           "drag-onto-folder");
    EXPECT_EQ(seen.pills, std::vector<std::string>{"Dentist appointment"});
    EXPECT_EQ(seen.picture.height(), 26) << "no pill beside the pointer";
    EXPECT_GT(seen.picture.width(), 26);
    EXPECT_TRUE(spinUntil([&] { return hostFiling("c4") == "F-HOME"; }))
        << "the dropped chat was never filed";

    // A sidebar chat row onto "Other".
    dragTo(*sidebarRow("Team offsite"),
           need("AXButton", "Other", [](const Heard& e) { return !e.has("expandable"); }));
    EXPECT_TRUE(spinUntil([&] { return hostFiling("c2") == ""; }));
    EXPECT_EQ(seen.picture.height(), 26) << "no pill beside the pointer";

    // A card onto "New Folder", which shows only while a chat is dragged: a new folder for it.
    dragTo(*logCard("Budget review"), std::nullopt);
    EXPECT_EQ(seen.picture.height(), 26) << "no pill beside the pointer";
    need("AXTextField", "Folder name", [](const Heard& e) { return e.has("focused"); });
    type(u"Finance");
    press(need("AXButton", "Create", showing));
    EXPECT_TRUE(spinUntil([&] {
        const auto* f = folders().folder(hostFiling("c5"));
        return f && f->name == "Finance";
    }));

    // "Personal" above "Work": dropped in the top half of Work's row.
    dragTo(need("AXButton", "Personal", [](const Heard& e) { return !e.has("expandable"); }),
           need("AXButton", "Work", [](const Heard& e) { return !e.has("expandable"); }), {}, true);
    EXPECT_GT(seen.picture.height(), 1) << "no picture of the row beside the pointer";
    EXPECT_TRUE(spinUntil([&] { return folderNames().front() == "Personal"; }));
    EXPECT_TRUE(spinUntil([&] { return hostFolderNames() == folderNames(); }));
}

// With the announcement reached and no folder yet, the new-folder button pulses and the hint
// shows; an edit the host refuses is taken back to the host's state.
// The folder announcement already reached.
class FirstFolderOnDesktop : public FoldersOnDesktop {
protected:
    FirstFolderOnDesktop()
        : FoldersOnDesktop(R"({"folders":"seen"})") {}
};

TEST_F(FirstFolderOnDesktop, TheFirstFolderAndARefusedEdit) {
    launch(R"("refuseAct": "The folders cannot change now.")", false);
    need("AXStaticText", "Make your first folder", showing);
    picture("first-folder-hint");
    press(need("AXButton", "New Folder", showing));
    need("AXTextField", "Folder name", [](const Heard& e) { return e.has("focused"); });
    type(u"Ideas");
    press(need("AXButton", "Create", showing));
    // Shown at once, then taken back when the host refuses it.
    EXPECT_TRUE(spinUntil([&] { return folderNames().empty() && folders().unanswered() == 0; }));
    EXPECT_TRUE(a.harness.journalCount("homeFolders.snapshot") >= 1 ||
                !session::testing::sentParams(a.session(), "homeFolders.snapshot").empty());
    need("AXStaticText", "Make your first folder", showing);
}

// The sidebar's states at zoom 1 and 2, dark and light.
TEST_F(FoldersOnDesktop, PicturesAtBothZoomsAndAppearances) {
    launch();
    folders().toggleOpen("F-WORK");
    folders().setScope(home::organization::InFolder{"F-WORK"});
    for (const bool light : {false, true}) {
        messages::Theme::shared().setScheme(light ? messages::Theme::Scheme::light
                                                  : messages::Theme::Scheme::dark);
        for (const int steps : {0, 6}) {
            while (home::HomeZoom::shared().scale() > 1) {
                home::HomeZoom::shared().zoomOut();
            }
            for (int i = 0; i < steps; ++i) {
                home::HomeZoom::shared().zoomIn();
            }
            if (steps > 0) {
                a.app->window("main")->resize(1500, 900);
            } else {
                a.app->window("main")->resize(1200, 760);
            }
            need("AXButton", "Quarterly report", showing);
            settle();
            picture(std::string(light ? "light" : "dark") + "-zoom-" + (steps > 0 ? "2" : "1"));
        }
    }
    home::HomeZoom::shared().reset();
    messages::Theme::shared().setScheme(messages::Theme::Scheme::dark);
}

// ---- folder suggestions: on the rows and in the review sheet -----------------------------------

// Four chats of the last hours in no folder: the host proposes Work for the two whose titles say
// "work" and Personal for the one that says "personal"; "Dentist" fits no folder.
std::string proposing() {
    const auto now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto at = [&](int hours) {
        return home::isoText(home::Instant(now - std::chrono::hours(hours)));
    };
    return R"({"chat": {"agent": false, "chats": [)" + chat("s1", "Work plan for Monday", at(1)) +
           "," + chat("s2", "Personal budget", at(2)) + "," +
           chat("s3", "Dentist appointment", at(3)) + "," +
           chat("s4", "Work offsite agenda", at(4)) + R"(]},
        "homeFolders": {"snapshot": {"assignment": "auto", "folderMode": "manual",
          "manual": {"autoFiled": [], "classified": {}, "classifiedFor": "",
            "declinedFolders": {}, "sure": [], "folderOf": {},
            "folders": [{"id": "F-WORK", "name": "Work", "color": 5},
                        {"id": "F-HOME", "name": "Personal", "color": 3}]}},
          "suggest": {"rule": "titleWord", "sure": "none"}}})";
}

class SuggestionsOnDesktop : public FoldersOnDesktop {
protected:
    void launchProposing() {
        a.harness.writeScenario(proposing());
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        a.app->show("main");
        ASSERT_TRUE(spinUntil([&] { return a.app->window("main")->isExposed(); }));
        a.app->window("main")->resize(1200, 760);
        a.harness.networkPath->report(runtime::NetworkPath{true, {"eth0"}});
        ASSERT_TRUE(spinUntil([&] { return folders().canEdit(); }));
        // The Home's list of all chats, where the rows are.
        press(need("AXButton", "All chats"));
        ASSERT_TRUE(spinUntil([&] { return folders().pendingFolderSuggestions().size() == 3; }));
    }
    // The button of that name on the title line of a log row.
    std::optional<Heard> besideRow(const std::string& row, const std::string& name) {
        const auto card = logCard(row);
        if (!card) {
            return std::nullopt;
        }
        const auto frame = frameOf(*card);
        for (const auto& e : reader.elements(mainTitle)) {
            if (e.role != "AXButton" || e.name != name || !showing(e)) {
                continue;
            }
            const auto f = frameOf(e);
            const auto middle = f.y + f.height / 2;
            if (middle >= frame.y && middle <= frame.y + frame.height) {
                return e;
            }
        }
        return std::nullopt;
    }
    // Waits for that button: the rows and their pills are laid out after the Home's groups
    // show, and a row moves while the list settles, so one look can miss a button that is there.
    Heard needBesideRow(const std::string& row, const std::string& name) {
        std::optional<Heard> found;
        if (!spinUntil([&] { return bool(found = besideRow(row, name)); },
                       std::chrono::seconds(30))) {
            ADD_FAILURE() << "no " << name << " beside \"" << row << "\"";
            return {};
        }
        return *found;
    }
    std::string hostDeclined(const std::string& chat) {
        const auto book = hostFolders().bookInForce();
        const auto found = book.declinedFolders.find(chat);
        return found == book.declinedFolders.end() ? std::string() : found->second;
    }
};

// The pills on the rows: "Accept" and "Not this" are buttons that file or decline over the bus;
// the row's folder control opens the folder menu and files the chat from it.
TEST_F(SuggestionsOnDesktop, RowsAcceptDeclineAndFile) {
    launchProposing();
    need("AXGroup", "Torvane suggests Work", showing);
    need("AXGroup", "Torvane suggests Personal", showing);
    // Three rows propose a folder, each with its two buttons; "Dentist" proposes none.
    needBesideRow("Work plan for Monday", "Accept");
    needBesideRow("Work offsite agenda", "Accept");
    needBesideRow("Personal budget", "Not this");
    // With every pill of the other rows there, none for this one.
    EXPECT_FALSE(besideRow("Dentist appointment", "Accept"));
    // A row away from the pointer, with no folder proposed and none just filed, has no folder
    // slot made at all; the rows that propose one have theirs.
    auto* window = a.app->window("main");
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    platform::input::MouseEvent away;
    away.type = platform::input::MouseEventType::mouseMoved;
    const auto corner = window->screen()->geometry().bottomRight();
    away.point = {double(corner.x() - 1), double(corner.y() - 1)};
    EXPECT_FALSE(input->postMouse(platform::input::Route::toGlobal(), away));
    const auto slotOf = [&](const char* chat) -> QQuickItem* {
        auto* body = itemNamed(window->contentItem(), QStringLiteral("homeLogCard-") + chat);
        return body ? itemNamed(body->parentItem(), "homeLogFolderSlot") : nullptr;
    };
    ASSERT_TRUE(slotOf("s3") && slotOf("s1"));
    EXPECT_TRUE(
        spinUntil([&] { return !slotOf("s3")->parentItem()->property("active").toBool(); }));
    EXPECT_EQ(slotOf("s3")->property("item").value<QQuickItem*>(), nullptr);
    EXPECT_NE(slotOf("s1")->property("item").value<QQuickItem*>(), nullptr);
    settle();
    picture("row-suggestions");

    press(needBesideRow("Work plan for Monday", "Accept"));
    EXPECT_TRUE(spinUntil([&] { return hostFiling("s1") == "F-WORK"; }));
    // Its control takes the pill's place, named by the folder, glowing for a moment.
    need("AXButton", "Move to folder: Work", showing);
    picture("row-control-glow");

    press(needBesideRow("Personal budget", "Not this"));
    EXPECT_TRUE(spinUntil([&] { return hostDeclined("s2") == "F-HOME"; }));
    EXPECT_EQ(hostFiling("s2"), "");

    // Filed from its row's folder menu: the control of the declined chat now says "Other".
    const auto control = need("AXButton", "Move to folder: Other", showing);
    press(control);
    press(need("AXMenuItem", "Personal", showing));
    EXPECT_TRUE(spinUntil([&] { return hostFiling("s2") == "F-HOME"; }));
}

// The review sheet over the bus: check boxes and chips named by their chats and folders, one
// unchecked, one chip changed, and the confirm moving all of it in one request.
TEST_F(SuggestionsOnDesktop, TheSheetMovesItsChoicesAtOnce) {
    launchProposing();
    // In Other, the hint bar offers the review of its proposals.
    press(need("AXButton", "Other", [](const Heard& e) { return !e.has("expandable"); }));
    press(need("AXButton", "Sort into folders", showing));
    need("AXStaticText",
         "Torvane has a folder in mind for 3 chats in Other. Uncheck any to "
         "leave in Other, or pick another folder.",
         showing);
    const auto check = need("AXCheckBox", "Personal budget", showing);
    EXPECT_TRUE(check.has("checked"));
    need("AXCheckBox", "Work plan for Monday", showing);
    need("AXButton", "Move 3 Chats", showing);
    settle();
    picture("sort-sheet");

    press(check);
    need("AXButton", "Move 2 Chats", showing);
    press(need("AXButton", "Work, Work offsite agenda", showing));
    press(need("AXMenuItem", "Personal", showing));
    need("AXButton", "Personal, Work offsite agenda", showing);
    picture("sort-sheet-choices");

    press(need("AXButton", "Move 2 Chats", showing));
    EXPECT_TRUE(spinUntil([&] { return !folders().sortingSheet(); }));
    EXPECT_TRUE(spinUntil([&] {
        return hostFiling("s1") == "F-WORK" && hostFiling("s4") == "F-HOME" &&
               hostDeclined("s2") == "F-HOME";
    }));
}

TEST_F(SuggestionsOnDesktop, PicturesAtZoomTwo) {
    launchProposing();
    for (int i = 0; i < 6; ++i) {
        home::HomeZoom::shared().zoomIn();
    }
    a.app->window("main")->resize(1500, 900);
    need("AXGroup", "Torvane suggests Work", showing);
    settle();
    picture("row-suggestions-zoom-2");
    folders().setSortingSheet(true);
    need("AXButton", "Move 3 Chats", showing);
    settle();
    picture("sort-sheet-zoom-2");
    home::HomeZoom::shared().reset();
}

} // namespace

// The folder first run as a new user meets it: a Home with enough chats and no folder offers
// folders once, in a card over the Home whose backdrop keeps the Home's clicks; the automatic
// choice runs to its summary, is undone back to the choice, fails and is tried again; Escape
// hides the card while a run goes on; the folder options' sort of Other is confirmed over it.
namespace {
// Twenty-one chats in no folder; the second run fails. A run steps every 100 ms: its bar and its
// chips show for more than two seconds.
std::string crowdedScenario() {
    std::string chats;
    for (int i = 1; i <= 21; ++i) {
        const auto n = std::to_string(i);
        chats += (i > 1 ? "," : "") +
                 chat("c" + n, "Chat " + n,
                      "2026-03-01T" + std::string(i < 10 ? "0" : "") + n + ":00:00Z");
    }
    return R"({"chat": {"agent": false, "chats": [)" + chats + R"(]},
        "homeFolders": {"stepMs": 100, "failSort": {"failure": "noFolders", "runs": [2]}}})";
}
} // namespace

class FirstRunOnDesktop : public FoldersOnDesktop {
protected:
    static std::string crowded() { return crowdedScenario(); }
    // Starts the app on the crowded Home and lets the launch check (which looks again for the
    // chats every quarter second on the app's timers) find them.
    void launchCrowded() {
        launchOn(crowded());
        ASSERT_TRUE(spinUntil([&] {
            a.timers->advance(std::chrono::milliseconds(250));
            return folders().modal().has_value();
        })) << "the folders were never offered";
    }
    // The card's button of that name (the sidebar's sort block may hold one of the same name).
    Heard inCard(const std::string& name) {
        auto* card = itemNamed(a.app->window("main")->contentItem(), "folderFirstRunCard");
        EXPECT_TRUE(card);
        if (!card) {
            return {};
        }
        const auto top = card->mapToGlobal(QPointF(0, 0));
        return need("AXButton", name, [&](const Heard& e) {
            if (!showing(e)) {
                return false;
            }
            const auto f = frameOf(e);
            return f.x >= top.x() && f.x < top.x() + card->width() && f.y >= top.y() &&
                   f.y < top.y() + card->height();
        });
    }
    bool modalIs(const std::optional<home::organization::FolderModal>& modal) {
        return folders().modal() == modal;
    }
    void key(std::uint32_t keysym) {
        auto* input = platform::desktopBackends().input;
        ASSERT_TRUE(input);
        const auto route = platform::input::Route::toGlobal();
        EXPECT_FALSE(input->postKey(route, {keysym, true, 0}));
        EXPECT_FALSE(input->postKey(route, {keysym, false, 0}));
    }
};

TEST_F(FirstRunOnDesktop, OfferedOnceRunUndoneFailedRetriedAndConfirmed) {
    using namespace home::organization;
    launchCrowded();
    // Offered at the launch check, once the chats have come.
    const auto autoCard = need("AXButton", "Automatically organize", showing);
    need("AXButton", "Manually organize", showing);
    need("AXButton", "Not now", showing);
    EXPECT_TRUE(modalIs(ChoosingModal{}));
    settle();
    picture("first-run-choice");

    // The backdrop takes the pointer's click; the Home under it gets nothing.
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    auto* window = a.app->window("main");
    const auto corner = window->mapToGlobal(QPoint(30, window->height() - 30));
    using platform::input::MouseEvent;
    using platform::input::MouseEventType;
    for (const auto type :
         {MouseEventType::mouseMoved, MouseEventType::leftMouseDown, MouseEventType::leftMouseUp}) {
        MouseEvent e;
        e.type = type;
        e.point = {double(corner.x()), double(corner.y())};
        EXPECT_FALSE(input->postMouse(platform::input::Route::toGlobal(), e));
    }
    settle();
    EXPECT_TRUE(modalIs(ChoosingModal{})) << "a click on the backdrop leaves the card up";

    press(autoCard);
    EXPECT_TRUE(modalIs(SortingModal{}));
    // The bar is a progress indicator, named by the step.
    std::optional<Heard> bar;
    EXPECT_TRUE(spinUntil([&] {
        for (const auto& e : reader.elements(mainTitle)) {
            if (e.role == "AXProgressIndicator" && showing(e)) {
                bar = e;
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(bar && !bar->name.empty()) << "the bar is named by the step";
    EXPECT_TRUE(spinUntil([&] { return !folders().autoFound().empty(); }));
    settle();
    picture("first-run-chips");
    EXPECT_TRUE(spinUntil([&] {
        const auto run = folders().sortRun();
        return run && std::holds_alternative<SortRun::Done>(run->phase);
    }));
    need("AXHeading", "Your chats are in folders", showing);
    settle();
    picture("first-run-done");
    press(inCard("Undo"));
    EXPECT_TRUE(spinUntil([&] { return modalIs(ChoosingModal{}); }))
        << "Undo of a first run goes back to the choice";
    EXPECT_TRUE(spinUntil([&] { return !folders().sortRun() && folders().unanswered() == 0; }));

    // The second run fails; Try Again runs a third to its end, and Done closes the card.
    press(need("AXButton", "Automatically organize", showing));
    need("AXHeading", "Couldn\u2019t sort your chats", showing);
    need("AXStaticText", "Torvane didn't propose any folders. Try again.", showing);
    settle();
    picture("first-run-failed");
    press(inCard("Try Again"));
    EXPECT_TRUE(spinUntil([&] {
        const auto run = folders().sortRun();
        return run && std::holds_alternative<SortRun::Done>(run->phase);
    }));
    press(inCard("Done"));
    EXPECT_TRUE(spinUntil([&] { return !folders().modal(); }));

    // The sidebar's options offer the sort of Other; its confirmation answers Escape.
    press(need("AXButton", "Folder options", showing));
    press(need("AXMenuItem", "Sort chats in Other", showing));
    EXPECT_TRUE(spinUntil([&] { return modalIs(ConfirmingModal{SortKind::unfiled}); }));
    need("AXHeading", "Can't sort chats in Other yet", showing);
    settle();
    picture("first-run-confirm-blocked");
    key(0xff1b); // Escape
    EXPECT_TRUE(spinUntil([&] { return !folders().modal(); }));
    EXPECT_FALSE(folders().isSorting()) << "Escape starts nothing";

    // A re-sort confirmed with Return runs; Escape hides the card and the run goes on.
    press(need("AXButton", "Folder options", showing));
    press(need("AXMenuItem", "Re-sort all chats", showing));
    need("AXHeading", "Re-sort all chats?", showing);
    settle();
    picture("first-run-confirm");
    key(0xff0d); // Return
    EXPECT_TRUE(spinUntil([&] { return modalIs(SortingModal{}); }));
    key(0xff1b);
    EXPECT_TRUE(spinUntil([&] { return !folders().modal(); }));
    EXPECT_TRUE(folders().sortRun().has_value());
}

// The card in both appearances at zoom 1 and 2, with both demos playing.
TEST_F(FirstRunOnDesktop, PicturesAtBothZoomsAndAppearances) {
    launchCrowded();
    need("AXButton", "Automatically organize", showing);
    for (const bool light : {false, true}) {
        messages::Theme::shared().setScheme(light ? messages::Theme::Scheme::light
                                                  : messages::Theme::Scheme::dark);
        for (const int steps : {0, 6}) {
            while (home::HomeZoom::shared().scale() > 1) {
                home::HomeZoom::shared().zoomOut();
            }
            for (int i = 0; i < steps; ++i) {
                home::HomeZoom::shared().zoomIn();
            }
            a.app->window("main")->resize(steps > 0 ? 1500 : 1200, steps > 0 ? 1200 : 760);
            need("AXButton", "Automatically organize", showing);
            settle();
            picture(std::string("first-run-") + (light ? "light" : "dark") + "-zoom-" +
                    (steps > 0 ? "2" : "1"));
        }
    }
    home::HomeZoom::shared().reset();
    messages::Theme::shared().setScheme(messages::Theme::Scheme::dark);
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    torvane::settings::registerSections();
    return torvane::testing::runDesktopTests(argc, argv);
}
