#include "Torvane/settings/experiments/InteractionPlayground.h"

#include "Torvane/chat/ChatModel.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/core/FreedMemory.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/window/HomeThreadPane.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace torvane::settings::experiments {

using contracts::JustInTimeShows;
using home::HomeOrganization;
using home::organization::FolderMode;
using home::organization::FolderPalette;

namespace {

InteractionPlayground::Environment& environment() {
    static InteractionPlayground::Environment e;
    return e;
}

template <class E>
QString text(E value) {
    const auto raw = contracts::jsonString(value);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QVariantMap choice(const QString& value, const QString& label) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

QString capitalised(QString word) {
    if (!word.isEmpty()) {
        word[0] = word[0].toUpper();
    }
    return word;
}

} // namespace

void InteractionPlayground::useEnvironment(Environment e) {
    environment() = std::move(e);
}

InteractionPlayground::InteractionPlayground(QObject* parent)
    : QObject(parent)
    , flags_(environment().flags)
    , announcements_(environment().announcements)
    , ambient_(environment().ambient ? *environment().ambient : insitu::AmbientMarks::shared())
    , pane_(environment().pane ? *environment().pane : home::HomeThreadPane::shared()) {
    if (flags_.notifier && flags_.changed) {
        connect(flags_.notifier, flags_.changed, this, SLOT(flagsChanged()));
    }
    connect(&ambient_, &insitu::AmbientMarks::isOnChanged, this,
            &InteractionPlayground::alwaysOnChanged);
    if (announcements_.notifier && announcements_.changed) {
        connect(announcements_.notifier, announcements_.changed, this,
                SIGNAL(organizationChanged()));
    }
}

void InteractionPlayground::flagsChanged() {
    emit locationChanged();
    emit alwaysOnChanged();
}

JustInTimeShows InteractionPlayground::shows() const {
    return flags_.current ? flags_.current() : JustInTimeShows::list;
}

InteractionPlayground::~InteractionPlayground() {
    for (const auto& c : connections_) {
        disconnect(c);
    }
    holdWrites(false);
    // The page it belongs to is being destroyed with it. Once the page is gone, the memory it
    // freed goes back to the system; the allocator would keep pages of it, a few more after
    // each visit.
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { returnFreedMemory(); }, Qt::QueuedConnection);
    }
}

void InteractionPlayground::holdWrites(bool held) {
    if (held == holdsWrites_) {
        return;
    }
    holdsWrites_ = held;
    for (auto* defaults : {&ambient_.defaults(), &pane_.defaults()}) {
        if (held) {
            defaults->holdSync();
        } else {
            defaults->releaseSync();
        }
    }
}

identity::NativeAnalytics& InteractionPlayground::analytics() const {
    return context_ ? context_->analytics() : identity::NativeAnalytics::shared();
}

void InteractionPlayground::setContext(SettingsContext* context) {
    if (context != context_) {
        context_ = context;
        emit contextChanged();
    }
}

void InteractionPlayground::setSession(QObject* session) {
    if (session == session_) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    session_ = session;
    const auto model = [session]<class T>(const char* name, T*) -> T* {
        return session ? session->property(name).value<T*>() : nullptr;
    };
    justInTime_ = model("justInTime", static_cast<suggestions::JustInTimeModel*>(nullptr));
    suggestions_ = model("suggestions", static_cast<suggestions::SuggestionsModel*>(nullptr));
    cursor_ = model("cursor", static_cast<overlays::CursorInteractionModel*>(nullptr));
    walkthrough_ =
        model("firstSuggestionOnboarding",
              static_cast<onboarding::walkthrough::FirstSuggestionOnboardingModel*>(nullptr));
    organization_ = model("folders", static_cast<HomeOrganization*>(nullptr));
    auto& c = connections_;
    if (justInTime_) {
        using J = suggestions::JustInTimeModel;
        c.push_back(connect(justInTime_, &J::asksInBackgroundChanged, this,
                            &InteractionPlayground::alwaysOnChanged));
        c.push_back(connect(justInTime_, &J::glowsOnAskChanged, this,
                            &InteractionPlayground::glowsOnAskChanged));
        c.push_back(connect(justInTime_, &J::handsOffSelectionChanged, this,
                            &InteractionPlayground::handsOffSelectionChanged));
        c.push_back(connect(justInTime_, &J::diagnosticsChanged, this,
                            &InteractionPlayground::diagnosticsChanged));
        c.push_back(
            connect(justInTime_, &J::lastAskChanged, this, &InteractionPlayground::lastAskChanged));
        c.push_back(
            connect(justInTime_, &J::markedChanged, this, &InteractionPlayground::markedChanged));
    }
    if (suggestions_) {
        using S = suggestions::SuggestionsModel;
        c.push_back(connect(suggestions_, &S::isStartingMorningBriefChanged, this,
                            &InteractionPlayground::dayChanged));
        c.push_back(connect(suggestions_, &S::morningBriefStatusChanged, this,
                            &InteractionPlayground::dayChanged));
        c.push_back(connect(suggestions_, &S::listChanged, this, [this] { refreshLatest(); }));
        c.push_back(connect(suggestions_, &S::snapshotChanged, this, [this] { refreshLatest(); }));
    }
    if (cursor_) {
        c.push_back(connect(&cursor_->chat(), &chat::ChatModel::summariesChanged, this,
                            [this] { refreshLatest(); }));
    }
    if (walkthrough_) {
        c.push_back(connect(walkthrough_,
                            &onboarding::walkthrough::FirstSuggestionOnboardingModel::changed, this,
                            &InteractionPlayground::setupChanged));
    }
    if (organization_) {
        for (auto signal : {&HomeOrganization::settingsChanged, &HomeOrganization::booksChanged,
                            &HomeOrganization::sortChanged, &HomeOrganization::linkChanged,
                            &HomeOrganization::firstRunCountedChatsChanged}) {
            c.push_back(
                connect(organization_, signal, this, &InteractionPlayground::organizationChanged));
        }
    }
    if (session) {
        if (session->metaObject()->indexOfSignal("replaySetupErrorChanged()") >= 0) {
            c.push_back(
                connect(session, SIGNAL(replaySetupErrorChanged()), this, SIGNAL(setupChanged())));
        }
    }
    refreshLatest();
    emit sessionChanged();
    emit alwaysOnChanged();
    emit glowsOnAskChanged();
    emit diagnosticsChanged();
    emit lastAskChanged();
    emit markedChanged();
    emit organizationChanged();
    emit setupChanged();
    emit dayChanged();
}

// ---- just-in-time and always-on ----

QString InteractionPlayground::location() const {
    return text(shows());
}

bool InteractionPlayground::alwaysOn() const {
    if (shows() == JustInTimeShows::window) {
        return ambient_.isOn();
    }
    return justInTime_ ? justInTime_->asksInBackground() : true;
}

QString InteractionPlayground::alwaysOnHelp() const {
    // The Ask's shortcut here is Alt, pressed twice.
    return shows() == JustInTimeShows::window
               ? QStringLiteral("Marks appear on the window as you work, not only on Alt twice")
               : QStringLiteral("Right now keeps up as you work, not only on Alt twice");
}

bool InteractionPlayground::glowsOnAsk() const {
    return justInTime_ ? justInTime_->glowsOnAsk() : true;
}

bool InteractionPlayground::handsOffSelection() const {
    return justInTime_ && justInTime_->handsOffSelection();
}

bool InteractionPlayground::canHandOff() const {
    return justInTime_ && bool(justInTime_->onHandOffChanged);
}

void InteractionPlayground::setHandsOffSelection(bool on) {
    if (justInTime_) {
        justInTime_->setHandsOffSelection(on);
    }
}

QString InteractionPlayground::reasoningLine() const {
    return experiments::reasoningLine(justInTime_ ? justInTime_->diagnostics().model
                                                  : std::nullopt);
}

QString InteractionPlayground::screen() const {
    return justInTime_ ? QString::fromStdString(justInTime_->diagnostics().screen) : QString();
}

QString InteractionPlayground::lastAsk() const {
    const auto last = justInTime_ ? justInTime_->lastAskText() : QString();
    return last.isEmpty() ? QStringLiteral("None yet") : last;
}

QString InteractionPlayground::markedCount() const {
    if (!justInTime_) {
        return markedCountText(0, 0);
    }
    return markedCountText(justInTime_->suggestions().size(), justInTime_->inPage().size());
}

QVariantList InteractionPlayground::marked() const {
    QVariantList out;
    if (!justInTime_) {
        return out;
    }
    for (const auto& m : justInTime_->marked()) {
        const auto& s = m.suggestion;
        QString quote = u'\u201c' + QString::fromStdString(s.annotation.quote) + u'\u201d';
        if (m.inPage) {
            quote += QStringLiteral(" \u00b7 drawn by the page");
        }
        out << QVariantMap{{QStringLiteral("id"), QString::fromStdString(s.id)},
                           {QStringLiteral("quote"), quote},
                           {QStringLiteral("title"), QString::fromStdString(s.title)},
                           {QStringLiteral("message"), QString::fromStdString(s.message)}};
    }
    return out;
}

void InteractionPlayground::pickLocation(const QString& mode) {
    const auto picked = contracts::enumValue<JustInTimeShows>(mode.toStdString());
    if (!picked) {
        return;
    }
    analytics().action("experiments.justInTimeShows", "settings",
                       identity::Properties{{"value", mode.toStdString()}}, [this, picked] {
                           if (!flags_.setOverride) {
                               return;
                           }
                           // The version's own mode needs no override.
                           const bool own = flags_.fromVersion && *picked == flags_.fromVersion();
                           flags_.setOverride(own ? std::nullopt
                                                  : std::optional<JustInTimeShows>(*picked));
                       });
}

void InteractionPlayground::setAlwaysOn(bool on) {
    analytics().tracked("experiments.ambient", "settings", [this](bool v) {
        if (shows() == JustInTimeShows::window) {
            ambient_.setIsOn(v);
        } else if (justInTime_) {
            justInTime_->setAsksInBackground(v);
        }
    })(on);
}

void InteractionPlayground::setGlowsOnAsk(bool on) {
    analytics().tracked("justInTime.glowsOnAsk", "settings", [this](bool v) {
        if (justInTime_) {
            justInTime_->setGlowsOnAsk(v);
        }
    })(on);
}

// ---- Home organization ----

bool InteractionPlayground::homeEnabled() const {
    return organization_ && organization_->enabled();
}

bool InteractionPlayground::homeUsable() const {
    return organization_ && organization_->connected() && organization_->loaded();
}

QString InteractionPlayground::palette() const {
    return organization_ ? text(organization_->folderPalette()) : text(FolderPalette::earth);
}

QString InteractionPlayground::folderMode() const {
    return organization_ && organization_->folderMode() == FolderMode::auto_
               ? QStringLiteral("auto")
               : QStringLiteral("manual");
}

bool InteractionPlayground::autoRunning() const {
    return organization_ &&
           std::holds_alternative<home::organization::AutoRunning>(organization_->autoStatus());
}

bool InteractionPlayground::autoFailed() const {
    return organization_ &&
           std::holds_alternative<home::organization::AutoFailed>(organization_->autoStatus());
}

QString InteractionPlayground::autoLine() const {
    if (!organization_) {
        return QStringLiteral("Not sorted yet.");
    }
    const auto status = organization_->autoStatus();
    if (const auto* running = std::get_if<home::organization::AutoRunning>(&status)) {
        return QString::fromStdString(running->step);
    }
    if (const auto* failed = std::get_if<home::organization::AutoFailed>(&status)) {
        return QStringLiteral("Couldn't sort them: ") + QString::fromStdString(failed->text);
    }
    const auto& book = organization_->autoBook();
    if (!book || !book->ranAt) {
        return QStringLiteral("Not sorted yet.");
    }
    return QStringLiteral("%1 folders, %2 chats filed, sorted %3")
        .arg(book->folders.size())
        .arg(book->folderOf.size())
        .arg(QString::fromStdString(home::relativeDate(
            *book->ranAt,
            std::chrono::time_point_cast<messages::Instant::duration>(organization_->now()))));
}

int InteractionPlayground::threshold() const {
    return organization_ ? int(std::clamp<std::int64_t>(organization_->firstRunThreshold(), 0,
                                                        std::numeric_limits<int>::max()))
                         : 20;
}

QString InteractionPlayground::dueNote() const {
    const auto id = std::string(HomeOrganization::introID);
    auto state = FirstRunState::none;
    if (announcements_.hasSeen && announcements_.hasSeen(id)) {
        state = FirstRunState::seen;
    } else if (announcements_.isDue && announcements_.isDue(id)) {
        state = FirstRunState::due;
    }
    return firstRunDueNote(state,
                           organization_ ? organization_->firstRunCountedChats() : std::nullopt);
}

void InteractionPlayground::setHomeEnabled(bool on) {
    if (!organization_) {
        return;
    }
    // Only a switch the model acted on is reported: it refuses while the link is down or no
    // snapshot is loaded.
    if (organization_->setEnabled(on)) {
        analytics().capture("home_organization_enabled", identity::Properties{{"value", on}});
    }
}

void InteractionPlayground::pickPalette(const QString& palette) {
    if (const auto p = contracts::enumValue<FolderPalette>(palette.toStdString());
        p && organization_) {
        organization_->setFolderPalette(*p);
    }
}

void InteractionPlayground::pickFolderMode(const QString& mode) {
    if (!organization_ || (mode != u"auto" && mode != u"manual")) {
        return;
    }
    // Reported only when the model switched the mode or started the sort that leads to it.
    if (organization_->setFolderMode(mode == u"auto" ? FolderMode::auto_ : FolderMode::manual)) {
        analytics().capture("home_organization_folder_mode",
                            identity::Properties{{"value", mode.toStdString()}});
    }
}

void InteractionPlayground::retryAuto() {
    if (organization_) {
        organization_->runAuto();
    }
}

void InteractionPlayground::showFirstRun() {
    if (announcements_.show) {
        announcements_.show(HomeOrganization::introID);
    }
}

void InteractionPlayground::setThreshold(int chats) {
    if (organization_) {
        // The stepper's range: 0 to 500 in steps of 5.
        organization_->setFirstRunThreshold(std::clamp(chats / 5 * 5, 0, 500));
    }
}

// ---- testing ----

QString InteractionPlayground::setupLine() const {
    if (session_) {
        auto failure = session_->property("replaySetupError").toString();
        if (!failure.isEmpty()) {
            return failure;
        }
    }
    return walkthrough_ && walkthrough_->hasCompleted()
               ? QStringLiteral("Walkthrough completed")
               : QStringLiteral("Walkthrough not completed");
}

bool InteractionPlayground::setupFailed() const {
    return session_ && !session_->property("replaySetupError").toString().isEmpty();
}

bool InteractionPlayground::dayStarting() const {
    return suggestions_ && suggestions_->isStartingMorningBrief();
}

QString InteractionPlayground::dayLine() const {
    if (dayStarting()) {
        return QStringLiteral("Starting today\u2019s brief\u2026");
    }
    if (suggestions_ && suggestions_->morningBriefStatus()) {
        return QString::fromStdString(*suggestions_->morningBriefStatus());
    }
    return QStringLiteral("Runs today\u2019s morning brief now instead of at its time: one result "
                          "that sets you up for the day, made on its own, then shown at the "
                          "cursor.");
}

bool InteractionPlayground::canTryInSitu() const {
    return justInTime_ && bool(justInTime_->tryInSitu);
}

void InteractionPlayground::refreshLatest() {
    const bool has = cursor_ && cursor_->hasLatestSuggestion();
    if (has != hasLatest_) {
        hasLatest_ = has;
        emit hasLatestSuggestionChanged();
    }
}

void InteractionPlayground::replaySetup() {
    if (session_) {
        QMetaObject::invokeMethod(session_, "replaySetup");
    }
}

void InteractionPlayground::startWalkthrough() {
    if (walkthrough_) {
        walkthrough_->start();
    }
}

void InteractionPlayground::startDay() {
    analytics().action("InteractionPlaygroundView.start_day", "settings", {}, [this] {
        // Counted on the interaction; the handler returns at once.
        analytics().task([s = suggestions_]() -> identity::AppTask<void> {
            if (s) {
                auto starting = s->startMorningBrief();
                co_await starting;
            }
        });
    });
}

void InteractionPlayground::triggerLatestSuggestion() {
    analytics().action("InteractionPlaygroundView.trigger_latest_suggestion", "overlay", {},
                       [this] {
                           if (cursor_) {
                               cursor_->invokeLatestSuggestion();
                           }
                       });
}

void InteractionPlayground::tryInSitu() {
    analytics().action("JustInTime.inSitu.try", "settings", {}, [this] {
        if (justInTime_ && justInTime_->tryInSitu) {
            justInTime_->tryInSitu();
        }
    });
}

// ---- choices and texts ----

QVariantList InteractionPlayground::locations() {
    return {choice(QStringLiteral("list"), QStringLiteral("In Ask anywhere")),
            choice(QStringLiteral("window"), QStringLiteral("In situ"))};
}

QVariantList InteractionPlayground::reasonings() {
    QVariantList out;
    // Not the enumeration's order: the order of effort.
    for (auto level :
         {contracts::JustInTimeReasoning::none, contracts::JustInTimeReasoning::low,
          contracts::JustInTimeReasoning::medium, contracts::JustInTimeReasoning::high}) {
        out << choice(text(level), capitalised(text(level)));
    }
    return out;
}

QVariantList InteractionPlayground::markStyles() {
    QVariantList out;
    for (const auto& c : insitu::InSituChoice<insitu::InSituMarkStyle>::cases) {
        out << choice(QString::fromUtf8(c.raw.data(), qsizetype(c.raw.size())),
                      QString::fromUtf8(c.label.data(), qsizetype(c.label.size())));
    }
    return out;
}

QVariantList InteractionPlayground::palettes() {
    QVariantList out;
    for (auto p : {FolderPalette::finder, FolderPalette::earth, FolderPalette::nord,
                   FolderPalette::scheme}) {
        const auto name = home::organization::label(p);
        out << choice(text(p), QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    return out;
}

QString InteractionPlayground::sliderText(double value, const QString& unit) {
    return experiments::sliderText(value, unit);
}

QString InteractionPlayground::percentText(double fraction) {
    return experiments::percentText(fraction);
}

QString InteractionPlayground::pointsText(double width) {
    return experiments::pointsText(width);
}

} // namespace torvane::settings::experiments

#include "moc_InteractionPlayground.cpp" // NOLINT(bugprone-suspicious-include)
