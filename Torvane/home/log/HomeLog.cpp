#include "Torvane/home/log/HomeLog.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/log/HomeLogLayout.h"
#include "Torvane/home/log/HomeLogTools.h"
#include "Torvane/home/window/HomeKeys.h"
#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/MessageClipboard.h"

#include <QFont>
#include <QGuiApplication>
#include <QTimeZone>
#include <map>
#include <tuple>
#include <utility>

namespace torvane::home {

namespace {

QString logText(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

namespace HomeLogViews {

QVariantList iconMaps(const std::vector<HomeActionIcons::IconShows>& icons) {
    QVariantList out;
    for (const auto& icon : icons) {
        out << QVariantMap{
            {"symbol", logText(icon.symbol)},   {"isOn", icon.isOn},
            {"tooltip", logText(icon.tooltip)}, {"accessibleName", logText(icon.accessibleName)},
            {"action", logText(icon.action)},   {"enabled", icon.enabled}};
    }
    return out;
}

kit::KeyedRowsModel* iconList(QObject* parent) {
    return new kit::KeyedRowsModel(
        {"action", "symbol", "isOn", "tooltip", "accessibleName", "enabled"},
        QStringLiteral("action"), parent);
}

void showIcons(kit::KeyedRowsModel& list, const QVariantList& icons) {
    QList<QVariantMap> rows;
    rows.reserve(icons.size());
    for (const auto& icon : icons) {
        rows << icon.toMap();
    }
    list.update(std::move(rows));
}

QVariantList menuMaps(const std::vector<MessageToolsRules::MenuItem>& items) {
    QVariantList out;
    for (const auto& m : items) {
        out << QVariantMap{{"divider", m.divider},
                           {"label", logText(m.label)},
                           {"symbol", logText(m.symbol)},
                           {"enabled", m.enabled},
                           {"action", logText(m.track)}};
    }
    return out;
}

void copy(HomeModel& model, const HomeItem& item, const std::string& text,
          const std::string& surface, const std::string& kind) {
    boost::json::object props;
    props["objectId"] = item.id;
    props["surface"] = surface;
    if (item.chatID) {
        props["chatId"] = item.chatID->str();
    }
    if (!kind.empty()) {
        props["kind"] = kind;
    }
    model.analytics().capture("content_copied", props);
    // The message rendered as the kit renders Markdown; the clipboard writes its HTML and RTF
    // from the rendered text, so raw HTML in the message stays text.
    const QFont font = QGuiApplication::font();
    messages::FontFace face{font.family(), font.pointSizeF() > 0 ? font.pointSizeF() : 13.0};
    const auto styled = messages::MarkdownText::attributed(logText(text), face);
    messages::MessageClipboard::copy(*styled);
}

QVariantMap suggestionStatus(HomeModel* model, const HomeItem& item) {
    QVariantMap out{{"outcome", QString()},
                    {"symbol", QString()},
                    {"accessMessage", QString()},
                    {"accessBusy", false}};
    const auto* suggestion = model && !item.id.empty() ? model->suggestion(item.id) : nullptr;
    if (!suggestion) {
        return out;
    }
    auto& feed = model->suggestions();
    const auto status =
        MessageToolsRules::status(*suggestion, item.entries, feed.accessMessage(*suggestion));
    out["outcome"] = logText(status.outcome.value_or(""));
    out["symbol"] = logText(status.outcomeSymbol);
    out["accessMessage"] = logText(status.accessMessage.value_or(""));
    out["accessBusy"] = suggestions::isBusy(feed.action(*suggestion));
    return out;
}

void performAccess(HomeModel& model, const std::string& itemID) {
    const auto* suggestion = model.suggestion(itemID);
    if (!suggestion) {
        return;
    }
    // A task of the notice's own user action; its answer shows through the feed.
    model.analytics().task(
        [feed = &model.suggestions(), s = *suggestion] { return feed->perform(s); });
}

} // namespace HomeLogViews

HomeLog::HomeLog(QObject* parent)
    : QObject(parent)
    , entries_(new HomeLogListModel(this)) {}

HomeLog::~HomeLog() = default;

Instant HomeLog::currentTime() const {
    if (now) {
        return now();
    }
    if (model_) {
        return model_->now();
    }
    return std::chrono::time_point_cast<Instant::duration>(std::chrono::system_clock::now());
}

void HomeLog::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        sources.install(*model_);
        const auto again = [this] { scheduleRefresh(); };
        for (auto signal :
             {&HomeModel::itemsChanged, &HomeModel::filtersChanged, &HomeModel::shownSearchChanged,
              &HomeModel::showingChanged, &HomeModel::selectedIDChanged,
              &HomeModel::showsThreadChanged, &HomeModel::isLoadingChanged,
              &HomeModel::previewedChanged, &HomeModel::walkthroughThreadIDChanged}) {
            connections_.push_back(connect(model_, signal, this, again));
        }
        for (auto signal : {&chat::ChatModel::displayVersionChanged,
                            &chat::ChatModel::threadsChanged, &chat::ChatModel::summariesChanged}) {
            connections_.push_back(connect(&model_->chat(), signal, this, again));
        }
        connections_.push_back(connect(model_, &HomeModel::navigationRequestChanged, this,
                                       &HomeLog::navigationRequested));
        // "Today", "Yesterday" and the calendar's today move on when the day does.
        connections_.push_back(connect(model_->homeClock(), &HomeClock::todayChanged, this, again));
        // A suggestion's phase changes what its row and its status line show.
        const auto moved = [this] {
            ++revision_;
            emit revisionChanged();
        };
        connections_.push_back(connect(model_, &HomeModel::suggestionsChanged, this, again));
        connections_.push_back(connect(model_, &HomeModel::suggestionsChanged, this, moved));
        // What a suggestion's button offers changes its icons and its status line.
        connections_.push_back(connect(model_, &HomeModel::suggestionActionsChanged, this, moved));
        connections_.push_back(connect(model_, &HomeModel::itemsChanged, this, moved));
        // The folder proposed for a chat's row follows the books and the suggestion setting;
        // the rows listed and the empty state's words follow the scope, whose change alone
        // changes no item (chosen while the dock page shows, the log would keep the old
        // scope's rows once it lists again).
        if (sources.folders) {
            for (auto signal : {&HomeOrganization::booksChanged, &HomeOrganization::settingsChanged,
                                &HomeOrganization::scopeChanged}) {
                connections_.push_back(connect(sources.folders, signal, this, again));
            }
        }
        refresh();
        navigationRequested();
    }
    emit modelChanged();
}

void HomeLog::setRecorderState(const QString& state) {
    if (state == recorderState_) {
        return;
    }
    recorderState_ = state;
    emit recorderStateChanged();
    scheduleRefresh();
}

void HomeLog::setListing(bool listing) {
    if (listing == listing_) {
        return;
    }
    listing_ = listing;
    emit listingChanged();
    if (listing_ && model_) {
        // Back on screen: the rows as they are now, then a request that waited meanwhile.
        refresh();
        navigationRequested();
    }
}

void HomeLog::setOnDockPage(bool onDockPage) {
    if (onDockPage == onDockPage_) {
        return;
    }
    onDockPage_ = onDockPage;
    emit onDockPageChanged();
    ++revision_;
    emit revisionChanged();
}

void HomeLog::scheduleRefresh() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPending_) {
                refresh();
            }
        },
        Qt::QueuedConnection);
}

bool HomeLog::showsSpinner() const {
    return rowCount_ == 0 && model_ && model_->isLoading();
}

QDate HomeLog::today() const {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(currentTime().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count()).date();
}

std::vector<HomeLogDrawn> HomeLog::drawn(std::vector<Instant>* days, std::size_t* rowCount) {
    std::vector<HomeLogDrawn> out;
    if (!model_) {
        return out;
    }
    auto& model = *model_;
    auto built = HomeLogEntries::build(model, currentTime());
    const auto narrowing =
        HomeLogEntries::narrowing(model.isNarrowing(), model.shownSearch().query,
                                  model.filters().summary(), model.filters().count());
    out.reserve(built.entries.size());
    const auto pane = HomeLogRules::Pane::of(model, sources);
    for (auto& e : built.entries) {
        HomeLogDrawn d{std::move(e), {}, false, {}, false, false};
        if (const auto* row = d.entry.row()) {
            d.shows = HomeLogRules::shows(model, *row->item, sources, pane);
            d.pointedAt =
                model.walkthroughThreadID() && *model.walkthroughThreadID() == row->item->id;
        } else {
            const auto& h = *d.entry.heading();
            d.detailLine = HomeLogEntries::detailLine(h.detail, narrowing);
            if (h.day) {
                d.hasPrevious = HomeLogEntries::previousDay(built.days, *h.day).has_value();
                d.hasNext = HomeLogEntries::nextDay(built.days, *h.day).has_value();
            }
        }
        out.push_back(std::move(d));
    }
    if (days) {
        *days = std::move(built.days);
    }
    if (rowCount) {
        *rowCount = built.rowCount;
    }
    return out;
}

void HomeLog::refresh() {
    refreshPending_ = false;
    if (!model_ || !listing_) {
        return;
    }
    auto& model = *model_;
    std::vector<Instant> days;
    std::size_t rows = 0;
    auto list = drawn(&days, &rows);
    HomeItemList listed;
    listed.reserve(rows);
    QStringList sticky;
    for (const auto& d : list) {
        if (const auto* row = d.entry.row()) {
            listed.push_back(row->item);
        } else {
            sticky << logText(d.entry.id());
        }
    }
    entries_->setEntries(std::move(list));
    model.listed = std::move(listed);
    days_ = std::move(days);
    const auto before = std::tuple(stickyRows_, rowCount_, empty_, showsSpinner(), today());
    rowCount_ = rows;
    stickyRows_ = sticky;
    std::optional<bool> recorderOff;
    if (!recorderState_.isEmpty()) {
        recorderOff =
            recorderState_ == QLatin1String("stopped") || recorderState_ == QLatin1String("paused");
    }
    const bool foldersNarrow = model.folders.narrows && model.folders.narrows();
    empty_ = HomeLogEntries::empty({model.shownSearch().query, model.filters().results,
                                    int(model.showing()), foldersNarrow, recorderOff});
    // The properties tell their readers only of a real change.
    if (before != std::tuple(stickyRows_, rowCount_, empty_, showsSpinner(), today())) {
        emit listChanged();
    }
    applyJump();
}

void HomeLog::navigationRequested() {
    if (!model_ || !listing_ || !model_->navigationRequest()) {
        return;
    }
    std::optional<std::string> target;
    if (const auto& id = model_->navigationTargetID()) {
        const auto& items = model_->items();
        if (std::any_of(items.begin(), items.end(),
                        [&](const HomeItem& i) { return i.id == *id; })) {
            target = *id;
        }
    }
    if (!target) {
        if (const auto selected = model_->selected()) {
            target = selected->id;
        }
    }
    pendingJump_ = target;
    model_->navigationDone();
    applyJump();
}

void HomeLog::applyJump() {
    if (!pendingJump_) {
        return;
    }
    const auto& all = entries_->entries();
    const bool listed = std::any_of(all.begin(), all.end(), [&](const HomeLogDrawn& d) {
        return d.entry.isRow() && d.entry.row()->item->id == *pendingJump_;
    });
    if (!listed) {
        return;
    }
    const auto id = logText(*pendingJump_);
    pendingJump_.reset();
    emit scrollRequested(id, QStringLiteral("center"));
}

bool HomeLog::scrollToDay(const QString& headingID, int step) {
    const auto index = entries_->indexOf(headingID);
    if (index < 0) {
        return false;
    }
    const auto* h = entries_->entries()[std::size_t(index)].entry.heading();
    if (!h || !h->day) {
        return false;
    }
    const auto target = step < 0 ? HomeLogEntries::previousDay(days_, *h->day)
                                 : HomeLogEntries::nextDay(days_, *h->day);
    if (!target) {
        return false;
    }
    const auto control = step < 0 ? "HomeLogView.previous_day" : "HomeLogView.next_day";
    model_->analytics().action(control, "home", {}, [&] {
        emit scrollRequested(logText(HomeLogEntries::dayID(*target)), QStringLiteral("top"));
    });
    return true;
}

bool HomeLog::previousDay(const QString& headingID) {
    return model_ && scrollToDay(headingID, -1);
}

bool HomeLog::nextDay(const QString& headingID) {
    return model_ && scrollToDay(headingID, 1);
}

void HomeLog::pickDay(QDate day) {
    const QDateTime start = day.startOfDay();
    if (!start.isValid()) {
        return;
    }
    const Instant at(std::chrono::duration_cast<Instant::duration>(
        std::chrono::milliseconds(start.toMSecsSinceEpoch())));
    if (const auto nearest = HomeLogEntries::nearestDay(days_, at)) {
        emit scrollRequested(logText(HomeLogEntries::dayID(*nearest)), QStringLiteral("top"));
    }
}

void HomeLog::backToHome() {
    if (!model_) {
        return;
    }
    model_->analytics().action("HomeLogView.back_to_home", "home", {}, [&] {
        model_->setShowing(HomeModel::List::all);
        if (sources.folders && sources.folders->enabled()) {
            model_->setShowsDock(true);
        }
    });
}

std::optional<HomeItem> HomeLog::itemOf(const QString& itemID) {
    if (!model_) {
        return std::nullopt;
    }
    const auto id = itemID.toStdString();
    for (const auto& item : model_->items()) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

void HomeLog::openThread(const QString& itemID) {
    const auto item = itemOf(itemID);
    if (!item) {
        return;
    }
    // A click on a row leaves an empty composer or search box first.
    HomeKeys::leaveEmptyBox(QGuiApplication::focusWindow());
    boost::json::object props;
    props["chatId"] = item->chatID.value_or(item->id);
    model_->analytics().action("HomeLogView.open_thread", "home", props,
                               [&] { model_->openThread(*item); });
}

QVariantList HomeLog::icons(const QString& itemID, bool isDismissing) {
    const auto item = itemOf(itemID);
    if (!item) {
        return {};
    }
    auto& model = *model_;
    HomeActionIcons::RowInput in;
    in.suggestion = HomeLogRules::actionableSuggestion(model, *item);
    in.saves = true;
    in.card = true;
    in.hasChat = item->chatID.has_value();
    in.isHidden = in.hasChat && model.chat().isHidden(*item->chatID);
    in.isSaved = in.hasChat && model.chat().isSaved(*item->chatID);
    in.isRunning = model.isRunning(*item);
    in.isDismissing = isDismissing;
    if (onDockPage_ && sources.railDismissal && sources.hideActivity) {
        const auto dismissal = sources.railDismissal(*item);
        in.hasDock = true;
        in.railDismissalVersion = dismissal.version;
        in.busyRejection = dismissal.isBusy;
    }
    if (in.suggestion) {
        in.actionState = model.suggestions().action(*in.suggestion);
        in.walkthrough = model.suggestions().walkthroughSuggestionID() == in.suggestion->id;
    }
    return HomeLogViews::iconMaps(HomeActionIcons::icons(in));
}

void HomeLog::prepareAccess(const QString& itemID) {
    // A look-up changes the feed, and with it this log's revision, at once. Asked from a card
    // as it is made or from the revision's own change, that would rebuild the cards' icons
    // while the view is still making them, so the look-ups start from the event loop.
    accessAsked_.insert(itemID);
    if (accessAsked_.size() > 1) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto asked = std::exchange(accessAsked_, {});
            for (const auto& id : asked) {
                lookUpAccess(id);
            }
        },
        Qt::QueuedConnection);
}

void HomeLog::lookUpAccess(const QString& itemID) {
    const auto item = model_ ? itemOf(itemID) : std::nullopt;
    if (!item) {
        return;
    }
    auto& feed = model_->suggestions();
    const auto suggestion = HomeLogRules::actionableSuggestion(*model_, *item);
    if (!suggestion || !suggestion->state.canRun) {
        return;
    }
    const auto point = std::string(contracts::jsonString(suggestion->operationPoint));
    if (feed.operationPointAccess().contains(point)) {
        return;
    }
    const auto running = accessLookups_.find(point);
    if (running != accessLookups_.end() && !running->second.isReady()) {
        return;
    }
    accessLookups_.insert_or_assign(point, feed.prepareAccess(suggestion->operationPoint));
}

QVariantList HomeLog::menu(const QString& itemID, bool isDismissing) {
    const auto item = itemOf(itemID);
    if (!item) {
        return {};
    }
    auto& model = *model_;
    MessageToolsRules::MenuInput in;
    in.suggestion = HomeLogRules::actionableSuggestion(model, *item);
    in.hides = false;
    in.besideIcons = true;
    in.archives = false;
    in.hasChat = item->chatID.has_value();
    in.isSaved = in.hasChat && model.chat().isSaved(*item->chatID);
    in.isHidden = in.hasChat && model.chat().isHidden(*item->chatID);
    in.isRunning = model.isRunning(*item);
    in.isDismissing = isDismissing;
    if (in.suggestion) {
        in.actionState = model.suggestions().action(*in.suggestion);
    }
    return HomeLogViews::menuMaps(MessageToolsRules::menu(in));
}

void HomeLog::copy(const QString& itemID) {
    const auto item = itemOf(itemID);
    if (!item) {
        return;
    }
    HomeLogViews::copy(*model_, *item, HomeLogRules::shows(*model_, *item, sources).message,
                       "home");
}

QVariantMap HomeLog::suggestionStatus(const QString& itemID) {
    const auto item = itemOf(itemID);
    if (!item) {
        return HomeLogViews::suggestionStatus(nullptr, HomeItem{});
    }
    return HomeLogViews::suggestionStatus(model_, *item);
}

void HomeLog::performAccess(const QString& itemID) {
    if (model_) {
        HomeLogViews::performAccess(*model_, itemID.toStdString());
    }
}

void HomeLog::pickRightNow(const QString& suggestionID, const QString& name) {
    static const std::map<QString, QString> actions = {
        {"open", "openThread"}, {"run", "run"}, {"dismiss", "close"}};
    const auto action = actions.find(name);
    if (action == actions.end()) {
        return;
    }
    const auto choose = [&] { emit rightNowChosen(suggestionID, action->second); };
    if (!model_) {
        choose();
        return;
    }
    boost::json::object props;
    props["objectId"] = suggestionID.toStdString();
    model_->analytics().action("RightNowRow." + name.toStdString(), "right_now", props, choose);
}

QString HomeLog::oneParagraph(const QString& message) const {
    return logText(HomeEcho::oneParagraph(message.toStdString()));
}

QVariantMap HomeLog::deletion(const QString& kind) const {
    const MessageDeletion d = kind == QLatin1String("message")
                                  ? MessageDeletion{MessageDeletion::Message{}}
                                  : MessageDeletion{MessageDeletion::Thread{}};
    return {{"title", logText(d.title())}, {"detail", logText(d.detail())}};
}

bool HomeLog::startChat() {
    if (!model_) {
        return false;
    }
    if (trimmed(model_->draft()).empty() && model_->draftAttachments().empty()) {
        return false;
    }
    // The composer's own "send_message" action is current; the start counts as its task.
    model_->analytics().task(
        [model = model_.data()] { return model->start(chat::PresentedIn::home); });
    return true;
}

bool HomeLog::startChatFromPeek() {
    if (!model_) {
        return false;
    }
    if (trimmed(model_->draft()).empty() && model_->draftAttachments().empty()) {
        return false;
    }
    QPointer<HomeLog> self(this);
    model_->analytics().task([model = model_.data(), self] {
        return model->start(chat::PresentedIn::peek, [self](const std::string& chatID) {
            if (self) {
                emit self->sentFromPeek(QString::fromStdString(chatID));
            }
        });
    });
    return true;
}

void HomeLog::perform(const QString& itemID, const QString& action) {
    const auto item = itemOf(itemID);
    if (!item) {
        return;
    }
    auto& model = *model_;
    const auto name = action.toStdString();
    boost::json::object props;
    props["objectId"] = item->id;
    model.analytics().action("HomeMessageActions." + name, "home", props, [&] {
        if (name == "hide_thread" || name == "unhide_thread") {
            model.toggleHidden(*item);
        } else if (name == "save_for_later" || name == "unsave") {
            model.toggleSaved(*item);
        } else if (name == "copymessage") {
            copy(itemID);
        } else if (name == "run_suggestion") {
            if (const auto suggestion = HomeLogRules::actionableSuggestion(model, *item)) {
                model.analytics().task(
                    [feed = &model.suggestions(), s = *suggestion] { return feed->perform(s); });
            }
        } else if (name == "dismiss_suggestion") {
            if (const auto suggestion = HomeLogRules::actionableSuggestion(model, *item)) {
                // A recorded close counts as read at once, even when the close fails later.
                if (suggestion->state.close == contracts::SuggestionClose::record) {
                    model.markRead(*item, contracts::SuggestionSurface::home);
                }
                model.analytics().task([&model, s = *suggestion] { return model.close(s); });
            }
        } else if (name == "send_feedback") {
            feedbackStore().open(feedbackRequest(*item));
        } else if (name == "dismiss_thread") {
            if (sources.railDismissal && sources.hideActivity) {
                if (const auto version = sources.railDismissal(*item).version) {
                    sources.hideActivity(*item, *version);
                }
            }
        }
    });
}

sharing::FeedbackRequests& HomeLog::feedbackStore() const {
    return feedbackStore_ ? *feedbackStore_ : sharing::FeedbackRequests::shared();
}

sharing::FeedbackRequest HomeLog::feedbackRequest(const HomeItem& item) {
    using sharing::FeedbackRequest;
    // A card's message is what it shows.
    const auto text = HomeLogRules::shows(*model_, item, sources).message;
    std::optional<FeedbackRequest::Attachment> attachment;
    if (!text.empty()) {
        attachment.emplace(FeedbackRequest::Attachment::Kind::message, text);
    }
    return FeedbackRequest(FeedbackRequest::Trigger::message, std::nullopt, item.chatID,
                           MessageToolsRules::attemptID(item.entries), std::move(attachment),
                           "Home/HomeLog.cpp", __LINE__);
}

} // namespace torvane::home

#include "moc_HomeLog.cpp" // NOLINT(bugprone-suspicious-include)
