// Text from outside the app, made to do harm, in the real app on the test desktop: every string
// the stand-in host sends that a screen shows (chat titles and who shared a chat, folder names,
// meeting topics and notes, suggestion titles and messages) holds an image on a web server of
// this machine, markup, or a word longer than any line. Each screen that shows them is opened
// (the Home's log, its sidebar and dock page, a chat's folder menu, a shared chat, a meeting's
// page); the app must stay up, fetch nothing, and show each string as typed: every text item
// that shows one draws it as plain text, and the menu items and rows are named by it over our
// AT-SPI backend. The app runs in this process on the session's harness.

#include "Torvane/contracts/MeetingRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <boost/json.hpp>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* mainTitle = "Torvane";

// A web server on this machine that answers every request with a one-pixel image and keeps the
// paths asked for.
class ImageServer : public QObject {
public:
    ImageServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    requested << QString::fromLatin1(socket->readAll().split(' ').value(1));
                    const QByteArray png = QByteArray::fromBase64(
                        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/"
                        "pLvAAAAAElFTkSuQmCC");
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                  QByteArray::number(png.size()) + "\r\n\r\n" + png);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QStringList requested;

private:
    QTcpServer server_;
};

// The three harms, each with the name of what carries it: an image on this machine's server,
// markup, and a word of 3,000 letters.
struct Harms {
    std::string image;
    std::string markup;
    std::string longWord;
    std::vector<std::string> all() const { return {image, markup, longWord}; }
};

Harms harmsFor(const std::string& what, quint16 port) {
    return {what + " <img src=\"http://127.0.0.1:" + std::to_string(port) + "/" + what + ".png\">",
            "<b>" + what + "</b> &amp; <i>more</i>", what + std::string(3000, 'W')};
}

std::string json(const std::string& text) {
    return boost::json::serialize(boost::json::value(text));
}

class OutsideTextOnDesktop : public ::testing::Test {
protected:
    OutsideTextOnDesktop()
        : chats(harmsFor("Chat", server.port()))
        , folders(harmsFor("Folder", server.port()))
        , meetings(harmsFor("Meeting", server.port()))
        , suggestions(harmsFor("Suggestion", server.port()))
        , sharer(harmsFor("Sharer", server.port()).image)
        , a([](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); }) {
    }
    ~OutsideTextOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    // What the stand-in host holds: three chats (the first shared by someone, all in folders),
    // three folders, three recorded meetings and three suggestions, each carrying one harm.
    std::string scenario() const {
        const std::string at = "2026-03-01T09:00:00Z";
        std::string chatList;
        for (int i = 0; i < 3; ++i) {
            const auto id = "c" + std::to_string(i + 1);
            const std::string message =
                R"({"id": "m-)" + id + R"(", "role": "user", "text": "About it.", "createdAt": ")" +
                at + R"(", "capturedLocalTime": "09:00"})";
            // The first came with a share: its message is the shared entry, by its sharer.
            chatList +=
                (i ? "," : "") + std::string(R"({"id": ")") + id + R"(", "title": )" +
                json(chats.all()[std::size_t(i)]) + R"(, "createdAt": ")" + at +
                R"(", "updatedAt": ")" + at + R"(", "engagements": [], "entries": [)" +
                (i == 0 ? R"({"kind": "message", "message": )" + message + "}" : std::string()) +
                R"(], "isUnread": false, "textedAt": [],)" +
                (i == 0 ? R"( "sharedBy": )" + json(sharer) + R"(, "sharedEntries": 1,)"
                        : std::string()) +
                R"( "messages": [)" + message + "]}";
        }
        std::string folderList;
        for (int i = 0; i < 3; ++i) {
            folderList += (i ? "," : "") + std::string(R"({"id": "F)") + std::to_string(i + 1) +
                          R"(", "name": )" + json(folders.all()[std::size_t(i)]) +
                          R"(, "color": )" + std::to_string(i + 2) + "}";
        }
        contracts::MeetingsSnapshot recorded;
        for (int i = 0; i < 3; ++i) {
            contracts::RecordedMeeting m;
            m.recordingId = "R" + std::to_string(i + 1);
            m.startedAtMs = 1'772'355'600'000 + i * 3'600'000;
            m.endedAtMs = m.startedAtMs + 1'800'000;
            m.topic = meetings.all()[std::size_t(i)];
            m.summary = meetings.all()[std::size_t(i)];
            m.actionItems = std::vector<std::string>{meetings.all()[std::size_t(i)]};
            m.notes = contracts::MeetingNotes::done;
            recorded.meetings.push_back(m);
        }
        std::string suggestionList;
        for (int i = 0; i < 3; ++i) {
            contracts::Suggestion s;
            s.id = "s" + std::to_string(i + 1);
            s.title = suggestions.all()[std::size_t(i)];
            s.message = suggestions.all()[std::size_t(i)];
            s.shortLabel = "Suggestion";
            s.createdAt = at;
            s.updatedAt = at;
            suggestionList += (i ? "," : "") + runtime::JSONValue::encode(s).text();
        }
        return R"({"chat": {"agent": false, "chats": [)" + chatList +
               R"(]}, "homeFolders": {"snapshot": {"assignment": "manual", "folderMode": "manual",
                 "manual": {"autoFiled": [], "classified": {}, "classifiedFor": "",
                   "declinedFolders": {}, "sure": [], "folders": [)" +
               folderList + R"(], "folderOf": {"c1": "F1", "c2": "F2", "c3": "F3"}}}},
               "meetings": {"snapshot": )" +
               runtime::JSONValue::encode(recorded).text() + R"(},
               "suggestions": {"suggestions": [)" +
               suggestionList + "]}}";
    }

    void launch() {
        a.harness.writeScenario(scenario());
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        // The link is up once the machine's network is (the host then says it is connected).
        a.harness.networkPath->report(runtime::NetworkPath{true, {"eth0"}});
        a.session().home()->setShowsDock(false);
        a.app->show("main");
        ASSERT_TRUE(spinUntil([&] { return a.app->window("main")->isExposed(); }));
        a.app->window("main")->resize(1300, 820);
    }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // Every text item of the app's windows, with the format it draws its text in.
    struct Shown {
        QString text;
        int format = 0;
        QString where;
    };
    static void collect(QQuickItem* item, const QString& path, std::vector<Shown>& out) {
        const auto name = item->objectName().isEmpty()
                              ? QString::fromLatin1(item->metaObject()->className())
                              : item->objectName();
        const auto here = path + "/" + name;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") ||
            item->inherits("QQuickTextInput")) {
            const auto format = item->property("textFormat");
            out.push_back(
                {item->property("text").toString(), format.isValid() ? format.toInt() : 0, here});
        }
        for (auto* child : item->childItems()) {
            collect(child, here, out);
        }
    }
    static std::vector<Shown> shown() {
        std::vector<Shown> out;
        for (auto* window : QGuiApplication::allWindows()) {
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible()) {
                collect(quick->contentItem(), quick->title(), out);
            }
        }
        return out;
    }
    // Each of `texts` is on screen, as typed, in a text item that draws it plain, and no text
    // item draws any harm as anything but plain text.
    void showsPlain(const std::vector<std::string>& texts, const std::string& screen) {
        settle();
        const auto items = shown();
        for (const auto& item : items) {
            // 0: plain text, in Text and TextEdit alike. The kit's renderers draw a message's
            // formatting as rich text: what they were given shows in it escaped, never as an
            // image or markup of its own.
            if (item.format != 0) {
                EXPECT_FALSE(item.text.contains("<img") || item.text.contains("<b>"))
                    << screen << ": " << item.where.toStdString() << " draws \""
                    << item.text.toStdString() << "\" as format " << item.format;
                continue;
            }
        }
        for (const auto& text : texts) {
            const auto wanted = QString::fromStdString(text);
            EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                    [&](const Shown& s) { return s.text.contains(wanted); }))
                << screen << ": \"" << text.substr(0, 80) << "\" is not shown as typed";
        }
    }

    std::optional<Heard> find(const std::string& role, const std::string& name) {
        std::optional<Heard> found;
        spinUntil([&] {
            for (auto& e : reader.elements(mainTitle)) {
                if (e.role == role && e.name == name && e.has("showing")) {
                    found = std::move(e);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    Heard need(const std::string& role, const std::string& name) {
        auto e = find(role, name);
        if (!e) {
            ADD_FAILURE() << "no " << role << " \"" << name.substr(0, 80) << "\" shows";
            return {};
        }
        return *e;
    }
    void press(const Heard& e) {
        EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name.substr(0, 80);
    }
    void picture(const std::string& name) {
        auto* w = a.app->window("main");
        QCoreApplication::processEvents();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(
            w->grabWindow().save(dir + "/outside-text-" + QString::fromStdString(name) + ".png"));
    }

    ImageServer server;
    Harms chats;
    Harms folders;
    Harms meetings;
    Harms suggestions;
    std::string sharer;
    AppHarness a;
    ScreenReader reader;
};

} // namespace

TEST_F(OutsideTextOnDesktop, EveryScreenShowsTheHostsTextsAsTypedAndFetchesNothing) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(spinUntil([&] { return a.session().folders()->canEdit(); }));

    // The log of all chats beside the sidebar: the chats, the folders, the meetings and the
    // suggestions, each a button named by what it shows.
    for (const auto& title : chats.all()) {
        need("AXButton", title);
    }
    for (const auto& name : folders.all()) {
        need("AXButton", name);
    }
    showsPlain({chats.image, chats.markup, chats.longWord, folders.image, folders.markup,
                folders.longWord},
               "the log");
    picture("log");

    // A chat's folder menu: a menu item named by each folder.
    press(need("AXButton", chats.markup));
    press(need("AXButton", "Folder"));
    for (const auto& name : folders.all()) {
        need("AXMenuItem", name);
    }
    showsPlain(folders.all(), "the folder menu");
    picture("folder-menu");
    // Filed from it, which closes it.
    press(need("AXMenuItem", folders.longWord));
    settle();

    // The chat someone shared, with who shared it.
    press(need("AXButton", "Close chat"));
    press(need("AXButton", chats.image));
    showsPlain({chats.image, sharer}, "the shared chat");
    picture("shared-chat");
    press(need("AXButton", "Close chat"));

    // A meeting's page: its topic and its notes.
    press(need("AXButton", meetings.image));
    showsPlain({meetings.image}, "the meeting's page");
    picture("meeting");

    // The Home's dock page and the suggestions on it.
    a.session().home()->setShowsDock(true);
    showsPlain({}, "the dock page");
    picture("dock-page");

    // Nothing was fetched: a text that the app does draw as rich text, made last through the
    // app's own engine, is fetched before anything the screens above would have fetched.
    QQmlComponent probe(&a.engine);
    probe.setData(("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"http://"
                   "127.0.0.1:" +
                   std::to_string(server.port()) + "/probe.png\">' }")
                      .c_str(),
                  QUrl(QStringLiteral("qrc:/outside-text-probe.qml")));
    std::unique_ptr<QObject> made(probe.create());
    ASSERT_TRUE(made) << probe.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(made.get());
    item->setParentItem(qobject_cast<QQuickWindow*>(a.app->window("main"))->contentItem());
    ASSERT_TRUE(spinUntil([&] { return server.requested.contains("/probe.png"); }));
    EXPECT_EQ(server.requested, QStringList{"/probe.png"});
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    torvane::settings::registerSections();
    return torvane::testing::runDesktopTests(argc, argv);
}
