#pragma once
// The folder views' tests' handle on the Home and folder models (QML singleton `Probe` of
// module FolderViewsTest), on the real link to the stand-in host, and the setup that makes it
// before the tests' engine loads.

#include "Torvane/home/folders/HomeFolderImages.h"
#include "tests/Torvane/home/folders/SidebarHarness.h"
#include "tests/Torvane/home/folders/views/FolderStatusProbe.h"
#include "tests/support/LoadedQmlFiles.h"
#include "tests/support/WindowCursor.h"

#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace folder_views_test {

using namespace torvane::home;
using namespace torvane::home::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::home::HomeModel* home READ home NOTIFY restarted)
    Q_PROPERTY(torvane::home::HomeOrganization* folders READ folders NOTIFY restarted)

public:
    HomeModel* home() const { return harness_ ? harness_->home.get() : nullptr; }
    HomeOrganization* folders() const { return harness_ ? harness_->model.get() : nullptr; }

    // A fresh host: "books" (Work with c1 and c2, Home with c3, Play empty; five chats), "none"
    // (no folder, five chats), "many" (Work with 12 chats) or "long" (one folder of a long name,
    // "plan", with c1).
    Q_INVOKABLE void restart(const QString& kind) {
        harness_.reset();
        torvane::contracts::HomeFoldersSnapshot state;
        std::vector<torvane::contracts::ChatSummary> chats;
        int count = kind == QLatin1String("many") ? 12 : 5;
        for (int i = 1; i <= count; ++i) {
            auto s =
                summary("c" + std::to_string(i), "2026-03-01T" + std::string(i < 10 ? "0" : "") +
                                                     std::to_string(i) + ":00:00Z");
            s.createdAt = s.updatedAt;
            s.title = "Chat " + std::to_string(i);
            chats.push_back(s);
        }
        if (kind == QLatin1String("books")) {
            state = hostState(0,
                              {hostFolder("work", "Work", 5), hostFolder("home", "Home", 3),
                               hostFolder("play", "Play", 1)},
                              {{"c1", "work"}, {"c2", "work"}, {"c3", "home"}});
        } else if (kind == QLatin1String("many")) {
            std::map<std::string, std::string> filed;
            for (const auto& c : chats) {
                filed[c.id] = "work";
            }
            state = hostState(0, {hostFolder("work", "Work", 5)}, filed);
        } else if (kind == QLatin1String("long")) {
            state = hostState(0, {hostFolder("plan", "Quarterly planning and reviews", 5)},
                              {{"c1", "plan"}});
        } else if (kind == QLatin1String("proposed")) {
            // Work, Home and Play; c1 and c2 proposed for Work, c3 for Home, all in the last
            // hour of the harness's clock; c4 and c5 filed in Play.
            state = hostState(0,
                              {hostFolder("work", "Work", 5), hostFolder("home", "Home", 3),
                               hostFolder("play", "Play", 1)},
                              {{"c4", "play"}, {"c5", "play"}});
            state.manual.classified = {{"c1", "work"}, {"c2", "work"}, {"c3", "home"}};
            state.manual.classifiedFor = state.manual.folderSignature();
            const auto now = torvane::identity::test::ManualClock().now();
            for (std::size_t i = 0; i < chats.size(); ++i) {
                chats[i].updatedAt = isoText(std::chrono::time_point_cast<Instant::duration>(
                    now - std::chrono::minutes(10 * (i + 1))));
                chats[i].createdAt = chats[i].updatedAt;
            }
        } else {
            state = hostState(0);
        }
        harness_ = std::make_unique<SidebarHarness>(
            R"({"chat":{"agent":false},"homeFolders":{"snapshot":)" +
            torvane::runtime::JSONValue::encode(state).text() + "}}");
        harness_->load();
        harness_->chatsAre(chats);
        harness_->model->isReached = [this](const std::string&) { return reached_; };
        emit restarted();
    }
    // The folder announcement has a state, or none.
    Q_INVOKABLE void setReached(bool reached) {
        reached_ = reached;
        emit harness_->model->announcementsChanged();
    }
    Q_INVOKABLE void advance(int ms) {
        harness_->waits->advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    Q_INVOKABLE void link(bool up) { harness_->link(up); }
    Q_INVOKABLE void buttonDown(bool down) { harness_->buttonDown = down; }
    Q_INVOKABLE void dragChat(const QString& chatID) {
        harness_->model->beginDrag(ChatDrag{chatID.toStdString()});
    }
    Q_INVOKABLE void dragFolder(const QString& folderID) {
        harness_->model->beginDrag(FolderDrag{folderID.toStdString()});
    }
    Q_INVOKABLE QStringList folderNames() const {
        QStringList out;
        for (const auto& f : harness_->model->folders()) {
            out << QString::fromStdString(f.name);
        }
        return out;
    }
    Q_INVOKABLE QString folderOf(const QString& chatID) const {
        const auto& map = harness_->model->folderOf();
        const auto found = map.find(chatID.toStdString());
        return found == map.end() ? QString() : QString::fromStdString(found->second);
    }
    Q_INVOKABLE QString description(const QString& folderID) const {
        const auto* f = harness_->model->folder(folderID.toStdString());
        return f && f->description ? QString::fromStdString(*f->description) : QString();
    }
    Q_INVOKABLE int colorOf(const QString& folderID) const {
        const auto* f = harness_->model->folder(folderID.toStdString());
        return f ? int(f->color) : -1;
    }
    Q_INVOKABLE QString promptID() const {
        const auto& p = harness_->model->prompt();
        return p ? QString::fromStdString(torvane::home::organization::promptID(*p)) : QString();
    }
    // The log shows this folder.
    Q_INVOKABLE void showFolder(const QString& folderID) {
        harness_->model->setScope(InFolder{folderID.toStdString()});
    }
    Q_INVOKABLE QString scope() const {
        return std::visit(
            [](const auto& s) -> QString {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, InFolder>) {
                    return QString::fromStdString(s.id);
                } else if constexpr (std::is_same_v<S, Unfiled>) {
                    return QStringLiteral("unfiled");
                } else {
                    return QStringLiteral("all");
                }
            },
            harness_->model->scope());
    }
    Q_INVOKABLE void openThread(const QString& chatID) {
        harness_->home->openThread(harness_->itemOf(chatID.toStdString()));
    }

    // The actions of every "homeFolders.act" the host received: "type chat folder" each.
    Q_INVOKABLE QStringList acts() const {
        QStringList out;
        for (const auto& params : harness_->requests("homeFolders.act")) {
            QStringList one;
            for (const auto& a : params.at("actions").as_array()) {
                const auto& o = a.as_object();
                const auto text = [&](const char* key) {
                    return o.contains(key) && o.at(key).is_string()
                               ? QString::fromStdString(std::string(o.at(key).as_string()))
                               : QString();
                };
                one << text("type") + " " + text("chatId") + " " + text("folderId");
            }
            out << one.join(", ");
        }
        return out;
    }
    Q_INVOKABLE bool settle() { return harness_->settle(); }
    // The shape of the pointer over the item's window, as the window last set it.
    Q_INVOKABLE int cursorShape(QQuickItem* item) const {
        return torvane::testing::windowCursorShape(item);
    }
    // Whether the test's engine was asked for the QML file of this name.
    Q_INVOKABLE bool loaded(const QString& fileName) const { return files_.loaded(fileName); }
    torvane::testing::LoadedQmlFiles& files() { return files_; }

signals:
    void restarted();

private:
    std::unique_ptr<SidebarHarness> harness_;
    bool reached_ = false;
    torvane::testing::LoadedQmlFiles files_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        torvane::home::HomeFolderImages::install(*engine);
        probe_ = std::make_unique<Probe>();
        probe_->files().install(*engine);
        probe_->restart(QStringLiteral("books"));
        qmlRegisterSingletonInstance("FolderViewsTest", 1, 0, "Probe", probe_.get());
        status_ = std::make_unique<StatusProbe>([this] { return probe_->folders(); });
        qmlRegisterSingletonInstance("FolderViewsTest", 1, 0, "StatusProbe", status_.get());
    }
    void cleanupTestCase() {
        status_.reset();
        probe_.reset();
    }

private:
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<StatusProbe> status_;
};

} // namespace folder_views_test
