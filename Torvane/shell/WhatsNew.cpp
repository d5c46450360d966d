#include "Torvane/shell/WhatsNew.h"

#include "Torvane/core/AppTask.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/runtime/TimerWait.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane::shell {

namespace {

const char* stored(WhatsNew::State state) {
    return state == WhatsNew::State::seen ? "seen" : "due";
}

// The stored map; data that does not decode as a whole counts as nothing reached.
std::map<std::string, WhatsNew::State> decode(const std::optional<std::string>& data) {
    std::map<std::string, WhatsNew::State> states;
    if (!data) {
        return states;
    }
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(*data), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    const auto object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto value = it.value().toString();
        if (!it.value().isString() || (value != "due" && value != "seen")) {
            return {};
        }
        states[it.key().toStdString()] =
            value == "seen" ? WhatsNew::State::seen : WhatsNew::State::due;
    }
    return states;
}

} // namespace

WhatsNew::WhatsNew(std::vector<Intro> intros, identity::UserDefaults& defaults,
                   identity::NativeAnalytics& analytics, QObject* parent)
    : home::HomeAnnouncements(parent)
    , intros_(std::move(intros))
    , defaults_(defaults)
    , analytics_(analytics)
    , states_(decode(defaults_.string(key))) {}

std::vector<WhatsNew::Intro> WhatsNew::builtInIntros() {
    // The chat folders, announced by their first run over the Home. The app's folder model is
    // made with its session, after this list: each look finds it anew, and an app without one
    // announces nothing.
    using home::HomeOrganization;
    Intro folders;
    folders.id = HomeOrganization::introID;
    folders.isOn = [] {
        const auto* f = HomeOrganization::shared();
        return f && f->introIsOn();
    };
    folders.isReady = [](home::HomeModel*) {
        auto* f = HomeOrganization::shared();
        return f && f->isReadyForFirstRun();
    };
    folders.canOpen = [] {
        const auto* f = HomeOrganization::shared();
        return f && f->introCanOpen();
    };
    folders.isShowing = [] {
        const auto* f = HomeOrganization::shared();
        return f && f->introIsShowing();
    };
    folders.open = [] {
        if (auto* f = HomeOrganization::shared()) {
            f->showFirstRun();
        }
    };
    return {folders};
}

WhatsNew& WhatsNew::shared() {
    static WhatsNew* whatsNew = new WhatsNew(builtInIntros(), identity::UserDefaults::standard(),
                                             identity::NativeAnalytics::shared());
    return *whatsNew;
}

bool WhatsNew::needsLaunchCheck() const {
    for (const auto& intro : intros_) {
        if (intro.isOn() && !states_.contains(intro.id)) {
            return true;
        }
    }
    return false;
}

void WhatsNew::checkAtLaunch(home::HomeModel* home) {
    for (const auto& intro : intros_) {
        if (!intro.isOn() || states_.contains(intro.id) || !intro.isReady(home)) {
            continue;
        }
        // Told before it is stored: a Home on screen opens it as soon as it is due.
        capture(intro.id, "due");
        auto next = states_;
        next[intro.id] = State::due;
        store(std::move(next));
    }
}

bool WhatsNew::hasSeen(const std::string& id) const {
    const auto it = states_.find(id);
    return it != states_.end() && it->second == State::seen;
}

bool WhatsNew::isDue(const std::string& id) const {
    const auto it = states_.find(id);
    return it != states_.end() && it->second == State::due;
}

void WhatsNew::markSeen(const std::string& id) {
    if (hasSeen(id)) {
        return;
    }
    auto next = states_;
    next[id] = State::seen;
    store(std::move(next));
}

void WhatsNew::capture(const std::string& value, const std::string& action) {
    analytics_.capture("whats_new", identity::Properties{{"value", value}, {"action", action}});
}

std::vector<std::string> WhatsNew::openable() const {
    for (const auto& intro : intros_) {
        if (intro.isShowing()) {
            return {};
        }
    }
    std::vector<std::string> ids;
    for (const auto& intro : intros_) {
        if (isDue(intro.id) && intro.isOn() && intro.canOpen()) {
            ids.push_back(intro.id);
        }
    }
    return ids;
}

void WhatsNew::openIfDue() {
    const auto ids = openable();
    if (ids.empty()) {
        return;
    }
    // At most one opens; it stays due until the user answers in its surface.
    find(ids.front())->open();
    analytics_.capture(
        "whats_new",
        identity::Properties{{"value", ids.front()}, {"action", "shown"}, {"source", "home"}});
}

void WhatsNew::show(const std::string& id) {
    const auto* intro = find(id);
    if (!intro || !intro->isOn()) {
        return;
    }
    intro->open();
    analytics_.capture(
        "whats_new",
        identity::Properties{{"value", id}, {"action", "shown"}, {"source", "experiments"}});
}

void WhatsNew::surfacesChanged() {
    auto now = openable();
    if (now != lastOpenable_) {
        lastOpenable_ = std::move(now);
        emit openableChanged();
    }
}

QStringList WhatsNew::openableList() const {
    QStringList list;
    for (const auto& id : openable()) {
        list << QString::fromStdString(id);
    }
    return list;
}

void WhatsNew::store(std::map<std::string, State> states) {
    states_ = std::move(states);
    QJsonObject object;
    for (const auto& [id, state] : states_) {
        object.insert(QString::fromStdString(id), QString::fromLatin1(stored(state)));
    }
    defaults_.set(key, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
    emit statesChanged();
    surfacesChanged();
}

const WhatsNew::Intro* WhatsNew::find(const std::string& id) const {
    for (const auto& intro : intros_) {
        if (intro.id == id) {
            return &intro;
        }
    }
    return nullptr;
}

QCoro::Task<void> WhatsNewLaunchCheck::run(QPointer<WhatsNew> whatsNew,
                                           std::shared_ptr<runtime::TimerSource> timers) const {
    // A copy: the frame outlives the caller's check.
    const WhatsNewLaunchCheck self = *this;
    if (!self.hasChats()) {
        try {
            co_await self.loadChats();
        } catch (...) {
            // A failed load shows as chats that never arrive.
        }
    }
    try {
        for (int waits = 0; whatsNew && !self.hasChats() && waits < maxWaits; ++waits) {
            runtime::TimerWait wait{timers, pause};
            co_await wait;
        }
    } catch (const identity::TaskCancelled&) {
        // The waits' owner is going: what the check would read goes with it.
        co_return;
    }
    if (whatsNew && self.hasChats()) {
        whatsNew->checkAtLaunch(self.home);
    }
}

} // namespace torvane::shell

#include "moc_WhatsNew.cpp"
