// The Settings window of the signed-in app on the test desktop, used as a screen reader or a
// computer-use agent uses it: read and pressed through our AT-SPI backend. The app runs in this
// process on the session's harness (the stand-in host), so each press is checked by what it
// did; the window is also saved as a picture beside the build for a person to compare.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/onboarding/OnboardingSettings.h"
#include "Torvane/settings/PhoneSettingsModel.h"
#include "Torvane/settings/SettingsHub.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* title = "Torvane Settings";

class SettingsOnDesktop : public ::testing::Test {
protected:
    SettingsOnDesktop()
        : a([](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); }) {
        a.harness.writeScenario(R"({"research": {"enabled": true, "revision": "2", "cloud": true},
            "timeBack": {"ideas": [
                {"title": "Take a long lunch", "detail": "Away from the screen.",
                 "symbol": "fork.knife"},
                {"title": "Learn something", "detail": "An hour on a new skill.",
                 "symbol": "no.such.symbol"}]}})");
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        // At login on a desktop with a tray: the settings window is the only one.
        a.app->start({.atLogin = true, .trayAvailable = true}, false);
        EXPECT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        EXPECT_EQ(a.session().phase(), AppPhase::ready);
        a.app->show("settings");
        EXPECT_TRUE(spinUntil(
            [&] { return a.app->window("settings") && a.app->window("settings")->isExposed(); }));
    }
    ~SettingsOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    Heard need(const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(title, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(title)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << "no " << role << " \"" << name << "\"; the window has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    // Saves the window as build/screenshots/settings-<name>.png.
    void picture(const std::string& name) {
        auto* window = a.app->window("settings");
        ASSERT_TRUE(window);
        QCoreApplication::processEvents();
        const auto image = window->grabWindow();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + "/settings-" + QString::fromStdString(name) + ".png"));
        EXPECT_GE(image.width(), 660);
    }

    // The named items of the settings window stand one under the other in this order.
    void expectOrder(const std::vector<QString>& names) {
        std::optional<qreal> above;
        for (const auto& name : names) {
            auto* item = a.item("settings", name);
            ASSERT_TRUE(item) << name.toStdString();
            const qreal y = item->mapToScene(QPointF(0, 0)).y();
            if (above) {
                EXPECT_GT(y, *above) << name.toStdString() << " is not under the one before";
            }
            above = y;
        }
    }
    // The user actions the session recorded, by control id, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : a.harness.sent("ui_action", {"controlId"})) {
            if (const auto* id = e.if_contains("controlId"); id && id->is_string()) {
                out.emplace_back(id->as_string());
            }
        }
        return out;
    }

    AppHarness a;
    ScreenReader reader;
};

TEST_F(SettingsOnDesktop, TheHubShowsOnceSignedInItsTabsAndSearchAreReachableAndPressable) {
    // The tabs, the search field and the General page's controls, by role and name.
    need("AXTextField", "Search");
    for (const char* tab : {"Time Back", "General", "Access", "Privacy", "Account"}) {
        need("AXRow", tab);
    }
    EXPECT_FALSE(reader.find(title, "AXRow", "Developer")) << "developer mode is off";
    need("AXCheckBox", "Enable Torvane");
    need("AXCheckBox", "Open at Login");
    picture("general");

    // Pressing a tab opens its page.
    press(need("AXRow", "Privacy"));
    // Under the page's title, its sections' headers, both heard as headings.
    need("AXHeading", "Privacy");
    need("AXCheckBox", "Contribute data");
    need("AXHeading", "Sharing");
    picture("privacy");
    press(need("AXRow", "Account"));
    need("AXButton", "Sign Out");
    need("AXButton", "Link a device");
    // The invite link that setup's area places in the page.
    need("AXButton", "Copy Link", [](const Heard& e) { return e.enabled; });
    picture("account");
}

// The item named `name` under `item` in the item tree (a repeater's rows are not its
// children as objects).
QQuickItem* inTree(QQuickItem* item, const QString& name) {
    if (!item || item->objectName() == name) {
        return item;
    }
    for (auto* child : item->childItems()) {
        if (auto* found = inTree(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// A tab clicked with the pointer puts its page on the screen itself (what the display shows,
// not a fresh drawing of the window), each click its own page, in turn: the first click the
// Privacy page, never made before in this app, then pages made before.
TEST_F(SettingsOnDesktop, AClickedTabShowsItsPageOnTheScreenAtOnce) {
    torvane::testing::DisplayLooker x;
    auto* window = a.app->window("settings");
    ASSERT_TRUE(window);
    auto* loader = a.item("settings", "pageLoader");
    ASSERT_TRUE(loader);
    auto* hub = a.item("settings", "settingsHub");
    ASSERT_TRUE(hub);
    const auto chosen = [&] {
        auto* state = hub->property("hub").value<QObject*>();
        return state ? state->property("tab").toString() : QString();
    };
    const auto pageArea = [&] {
        const QPointF corner = loader->mapToGlobal(QPointF(0, 0));
        return QRect(corner.toPoint(), QSize(int(loader->width()), int(loader->height())));
    };
    // The page area as the display shows it, beside the window's own drawing of it now.
    const auto shownMatchesDrawn = [&] {
        QCoreApplication::processEvents();
        const QRect area = pageArea();
        const QImage drawn =
            window->grabWindow()
                .copy(QRect(loader->mapToScene(QPointF(0, 0)).toPoint(), area.size()))
                .convertToFormat(QImage::Format_RGB32);
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        return !drawn.isNull() && drawn == shown;
    };
    const auto pageOf = [&] {
        auto* page = loader->property("item").value<QQuickItem*>();
        return page ? page->metaObject()->className() : std::string();
    };
    for (const char* tab : {"privacy", "access", "privacy", "account", "general", "privacy"}) {
        SCOPED_TRACE(tab);
        const std::string before = pageOf();
        auto* row = inTree(window->contentItem(), QStringLiteral("tab_%1").arg(tab));
        ASSERT_TRUE(row);
        const QPoint at = row->mapToGlobal(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        x.movePointer(at.x(), at.y());
        ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == at; }));
        x.click(1);
        EXPECT_TRUE(
            spinUntil([&] { return chosen() == QLatin1String(tab); }, std::chrono::seconds(5)))
            << "the click chose no tab";
        EXPECT_TRUE(spinUntil([&] { return pageOf() != before || before.empty(); },
                              std::chrono::seconds(5)))
            << "the page never changed";
        EXPECT_TRUE(spinUntil(shownMatchesDrawn, std::chrono::seconds(3)))
            << "the display still shows another page than the window has";
    }
    picture("clicked-privacy");
}

TEST_F(SettingsOnDesktop, ASearchListsItsResultsAndAChosenOneOpensItsRow) {
    auto* hub = a.item("settings", "settingsHub");
    ASSERT_TRUE(hub);
    auto* state = hub->property("hub").value<settings::SettingsHub*>();
    ASSERT_TRUE(state);
    state->setProperty("query", "privacy");
    for (const char* entry : {"Don\u2019t look at apps and websites", "Always protected",
                              "Latest activity", "Offer to record meetings", "Contribute data"}) {
        need("AXRow", entry);
    }
    // The results stand under their tab's name, heard as a heading (the page shows General).
    need("AXHeading", "Privacy");
    picture("search");
    // Reading the bus runs the app's event loop, so the whole jump may pass during a read: the
    // highlights are recorded as they come.
    std::vector<QString> lit;
    QSignalSpy scrolled(state, SIGNAL(scrollRequested(QString)));
    const auto record = QObject::connect(state, &settings::SettingsHub::highlightChanged, [&] {
        lit.push_back(state->property("highlight").toString());
        if (lit.back() == "sharing") {
            picture("jump");
        }
    });
    press(need("AXRow", "Contribute data"));
    EXPECT_TRUE(spinUntil([&] { return lit.size() >= 2; }));
    QObject::disconnect(record);
    EXPECT_EQ(lit, (std::vector<QString>{"sharing", ""})) << "lit once, then out";
    EXPECT_EQ(scrolled.count(), 3);
    EXPECT_EQ(state->property("tab").toString(), "privacy");
    need("AXCheckBox", "Contribute data", [](const Heard& e) { return e.has("showing"); });
}

// The settings' fields take their text from the bus as a screen reader or an agent sets it, and
// hand it on as typing would: the search lists its results, the exclusion field's text is added.
TEST_F(SettingsOnDesktop, ItsFieldsTakeTheirTextFromTheBus) {
    auto* state =
        a.item("settings", "settingsHub")->property("hub").value<settings::SettingsHub*>();
    ASSERT_TRUE(state);
    const auto search = need("AXTextField", "Search");
    EXPECT_TRUE(reader.valueSettable(search));
    ASSERT_EQ(reader.setText(search, "privacy"), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return state->property("query").toString() == "privacy"; }));
    need("AXRow", "Contribute data");
    ASSERT_EQ(reader.setText(search, ""), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return state->property("query").toString().isEmpty(); }));

    press(need("AXRow", "Privacy"));
    const auto field = need("AXTextField", "App name or website to exclude",
                            [](const Heard& e) { return e.has("showing") && e.enabled; });
    ASSERT_EQ(reader.setText(field, "news.example.org"), AXError::success);
    press(need("AXButton", "Add", [](const Heard& e) { return e.enabled; }));
    need("AXButton", "Remove news.example.org");
}

TEST_F(SettingsOnDesktop, EachSectionStandsOnItsTabInItsPlace) {
    // Access: the permissions and Chrome, then Google Workspace and the synced folders.
    press(need("AXRow", "Access"));
    need("AXHeading", "Google Workspace");
    need("AXButton", "Allow View Gmail");
    need("AXHeading", "Synced folders");
    need("AXButton", "Add\u2026");
    need("AXHeading", "From Torvane");
    need("AXButton", "Open");
    expectOrder(
        {"chromeSection", "googleWorkspaceSection", "syncedFoldersSection", "appFolderSection"});
    // Folders dropped anywhere on the tab are taken: the drop target covers the tab's view.
    auto* drop = a.item("settings", "syncedFolderDrop");
    auto* page = a.item("settings", "accessSettingsView");
    ASSERT_TRUE(drop);
    ASSERT_TRUE(page);
    EXPECT_EQ(drop->mapRectToScene(drop->boundingRect()),
              page->mapRectToScene(page->boundingRect()))
        << "the drop target covers the whole Access tab";
    picture("access");

    // Privacy: the meetings switch after the activity, before data contribution.
    press(need("AXRow", "Privacy"));
    need("AXHeading", "Meetings");
    need("AXCheckBox", "Offer to record meetings", [](const Heard& e) { return e.has("checked"); });
    expectOrder({"activitySection", "meetingsSection", "sharingSection"});
    picture("privacy-meetings");

    // Account: the phone right after the account.
    press(need("AXRow", "Account"));
    need("AXHeading", "Phone");
    need("AXButton", "Connect phone");
    expectOrder({"accountSection", "phoneSection", "devicesSection"});
}

TEST_F(SettingsOnDesktop, TheTimeBackTabCountsTheChatsRunsAndShowsTheIdeas) {
    // Nothing saved yet: only the question.
    press(need("AXRow", "Time Back"));
    need("AXHeading", "What would you do torvane?");
    const auto shows = [](const Heard& e) { return e.has("showing"); };
    const auto ideas = reader.find(title, "AXHeading", "A few ways to spend it");
    EXPECT_FALSE(ideas && shows(*ideas)) << "no ideas while nothing was saved";

    // A chat whose succeeded run saved 125 minutes; a suggestion never counts.
    contracts::RevisionEntry run;
    run.createdAt = "2026-12-18T09:00:00Z";
    run.kind = contracts::FluffyKind::execution;
    run.status = contracts::ExecutionStatus::succeeded;
    run.timeSavedMinutes = 125;
    auto suggestion = run;
    suggestion.kind = contracts::FluffyKind::suggestion;
    suggestion.timeSavedMinutes = 60;
    contracts::ChatSummary chat;
    chat.createdAt = chat.updatedAt = "2026-12-18T09:00:00Z";
    chat.id = "c1";
    chat.title = "Trip";
    chat.entries = {run, suggestion};
    contracts::ChatSnapshot state;
    state.chats = {chat};
    const auto push = runtime::JSONValue::parse(
        R"({"actions": [{"event": {"type": "chat.updated", "update": {"chats": [], "snapshot": )" +
        runtime::JSONValue::encode(state).text() + R"(}}}, {"respond": {}}]})");
    // The chat model takes pushed state once its own load has been answered.
    ASSERT_TRUE(spinUntil([&] {
        if (a.session().chats()->summaryList().empty()) {
            runtime::testing::await(a.probe().runtime().call("test.run", push));
        }
        return !a.session().chats()->summaryList().empty();
    }));
    need("AXStaticText", "2 hours 5 minutes saved");
    need("AXStaticText", "Estimated across 1 completed execution \u00b7 All time");
    need("AXHeading", "A few ways to spend it", shows);
    need("AXStaticText", "Take a long lunch", shows);
    need("AXStaticText", "Learn something", shows);
    // Giving time back, after a divider: the invite link to copy.
    need("AXHeading", "Give others time back too", shows);
    need("AXStaticText", "Your invite link", shows);
    picture("time-back");
}

TEST_F(SettingsOnDesktop, AJumpToASectionLightsItsHeaderAndScrollsItIntoView) {
    auto* hub = a.item("settings", "settingsHub");
    ASSERT_TRUE(hub);
    auto* state = hub->property("hub").value<settings::SettingsHub*>();
    ASSERT_TRUE(state);
    struct Case {
        const char* query;
        const char* result;
        const char* anchor;
        const char* tab;
        // A control of the section, seen on screen once the page has scrolled to it.
        const char* role;
        const char* control;
    };
    const Case cases[] = {
        {"sms", "Phone", "phone", "account", "AXButton", "Connect phone"},
        {"microphone", "Offer to record meetings", "meetings", "privacy", "AXCheckBox",
         "Offer to record meetings"},
        {"finder", "Synced folders", "syncedFolders", "access", "AXButton", "Add\u2026"},
        {"gmail", "Google Workspace", "googleWorkspace", "access", "AXButton", "Allow View Gmail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        state->setProperty("query", c.query);
        const auto header = QString::fromLatin1(c.anchor) + "Header";
        // Whether the section's header was lit each time the highlight changed.
        std::vector<std::pair<QString, bool>> lit;
        const auto record = QObject::connect(state, &settings::SettingsHub::highlightChanged, [&] {
            auto* item = a.item("settings", header);
            lit.emplace_back(state->property("highlight").toString(),
                             item && item->property("highlighted").toBool());
            if (lit.size() == 1) {
                picture(std::string("jump-") + c.anchor);
            }
        });
        press(need("AXRow", c.result));
        EXPECT_TRUE(spinUntil([&] { return lit.size() >= 2; }));
        QObject::disconnect(record);
        EXPECT_EQ(lit, (std::vector<std::pair<QString, bool>>{{c.anchor, true}, {"", false}}))
            << "lit once, then out";
        EXPECT_EQ(state->property("tab").toString(), c.tab);
        need(c.role, c.control, [](const Heard& e) { return e.has("showing"); });
    }
}

TEST_F(SettingsOnDesktop, APhonePairsThroughTheSessionsPhoneModel) {
    auto& phone = *a.session().phone();
    const auto shown = [&](contracts::PhoneState s) {
        return phone.phone() && phone.phone()->state == s;
    };
    press(need("AXRow", "Account"));
    press(need("AXButton", "Connect phone"));
    // The host's code, the number to text and the QR code that opens the text.
    need("AXStaticText", "LINK 482913");
    need("AXStaticText", "Scan this with your phone's camera and send the message it opens, or "
                         "in Messages send this to +1 555 0100:");
    need("AXImage", "QR code that opens the pairing text in Messages");
    EXPECT_TRUE(shown(contracts::PhoneState::pairing));
    // The code stands under the instruction however many lines it wrapped to.
    auto* instruction = a.item("settings", "phoneInstruction");
    auto* code = a.item("settings", "phoneCode");
    ASSERT_TRUE(instruction && code);
    EXPECT_GE(
        code->mapToScene(QPointF(0, 0)).y(),
        instruction->mapToScene(QPointF(0, instruction->property("contentHeight").toReal())).y());
    picture("phone-pairing");

    // A phone texts the code; the user connects it.
    runtime::testing::await(a.probe().runtime().call(
        "test.phone.text", runtime::JSONValue::parse(R"({"handle": "+1 555 0199"})")));
    need("AXStaticText", "Texted from +1 555 0199");
    press(need("AXButton", "Connect"));
    need("AXStaticText", "Phone +1 555 0199");
    EXPECT_TRUE(spinUntil([&] { return shown(contracts::PhoneState::paired); }));
    picture("phone-paired");

    press(need("AXButton", "Disconnect"));
    need("AXButton", "Connect phone");
    EXPECT_TRUE(shown(contracts::PhoneState::off));
    // Each step is the user's action in the session's own analytics.
    std::vector<std::string> phoneActions;
    for (const auto& id : actions()) {
        if (id.rfind("WorkspaceSettingsView.phone_", 0) == 0) {
            phoneActions.push_back(id);
        }
    }
    EXPECT_EQ(phoneActions, (std::vector<std::string>{"WorkspaceSettingsView.phone_connect",
                                                      "WorkspaceSettingsView.phone_confirm",
                                                      "WorkspaceSettingsView.phone_disconnect"}));
}

TEST_F(SettingsOnDesktop, ALapsedPairingCodeShowsExpiredUntilTheHostMovesOn) {
    press(need("AXRow", "Account"));
    need("AXButton", "Connect phone");
    // The host holds a code whose time has passed.
    runtime::testing::await(a.probe().runtime().call(
        "test.phone.set", runtime::JSONValue::parse(R"({"snapshot": {"state": "pairing",
            "code": "482913", "token": "pair-1", "expiresAt": "2020-01-01T00:00:00Z"}})")));
    need("AXStaticText", "LINK 482913");
    need("AXStaticText",
         "This code has expired. Cancel, then connect your phone again for a new code.");
    EXPECT_FALSE(reader.find(title, "AXImage", "QR code that opens the pairing text in Messages")
                     .value_or(Heard{})
                     .has("showing"))
        << "an expired code's QR code is not offered";
    picture("phone-expired");
    // The host moves on without telling: the model's read a second after the lapsed time finds
    // it.
    runtime::testing::await(a.probe().runtime().call(
        "test.phone.set",
        runtime::JSONValue::parse(R"({"quiet": true, "snapshot": {"state": "off"}})")));
    need("AXButton", "Connect phone", [](const Heard& e) { return e.has("showing"); });
    EXPECT_EQ(a.session().phone()->phone()->state, contracts::PhoneState::off);
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    // As the app does at start-up.
    torvane::settings::registerSections();
    torvane::onboarding::registerSettingsSections();
    return torvane::testing::runDesktopTests(argc, argv);
}
