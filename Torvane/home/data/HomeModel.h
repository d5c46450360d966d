#pragma once
// The Home's one model: every chat, suggestion, pending chat and meeting as Home items, the
// lists and filters over them, the search, the selection and the thread pane, the drafts, replies
// and edits, the undo offer and deletions, loading, and the words of the log. It talks to the
// host only through the chat and runs models it is given and derives its state from theirs.
//
// Caches: the items are kept under the chat model's display version and the meetings shown, a
// chat whose summary did not change keeps its built item, and the lists are kept under the
// same inputs, the suggestion states, the run results, the run requests and the filters.
//
// Suggestions and the runs requested from them come from the suggestion feed it is built on: a
// change of the feed's list or of its run requests reaches the lists, and nothing else of the
// feed does. The meetings come from the meetings model it is built with: its `shown` list, read
// afresh and compared with the one the items were built from whenever that model says it
// changed. Folder scopes reach the model through `folders`, inert until the session joins the
// folder model to it.
//
// Epoch: every operation that writes after waiting remembers `epoch` first and writes only when
// reset() has not advanced it meanwhile. GUI thread only; only the matching of a local search
// runs on a worker thread, on copies.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatThreadHome.h"
#include "Torvane/chat/ComposerModel.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/home/data/HomeClock.h"
#include "Torvane/home/data/HomeExecutionActivity.h"
#include "Torvane/home/data/HomeFilters.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeItemsModel.h"
#include "Torvane/home/data/HomeLogWords.h"
#include "Torvane/home/data/HomeSearch.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/JustInTimeWatcher.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace torvane::home {

// The undo offer the Home window shows for a few seconds.
struct HomeUndo {
    QUuid id = QUuid::createUuid();
    std::string text;
    std::function<void()> action;
};

// A keyboard focus request; a fresh id makes a repeated request a change.
struct HomeFocus {
    enum class Box { newChat, search, reply };
    Box box = Box::newChat;
    QUuid id = QUuid::createUuid();
    friend bool operator==(const HomeFocus&, const HomeFocus&) = default;
};

class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one Home model.")
    Q_PROPERTY(torvane::home::HomeItemsModel* history READ historyModel CONSTANT)
    Q_PROPERTY(torvane::home::HomeItemsModel* log READ logModel CONSTANT)
    Q_PROPERTY(QString searchText READ searchTextQ WRITE setSearchTextQ NOTIFY searchTextChanged)
    Q_PROPERTY(QString showing READ showingQ WRITE setShowingQ NOTIFY showingChanged)
    Q_PROPERTY(QString selectedID READ selectedIDQ NOTIFY selectedIDChanged)
    Q_PROPERTY(bool showsThread READ showsThread NOTIFY showsThreadChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The Home shows the dock page in place of the log (while the folder feature is on).
    Q_PROPERTY(bool showsDock READ showsDock WRITE setShowsDock NOTIFY showsDockChanged)
    Q_PROPERTY(QString draft READ draftQ WRITE setDraftQ NOTIFY draftChanged)
    // The files of the new-chat draft, which the log's composer shows and edits.
    Q_PROPERTY(
        torvane::chat::ComposerAttachmentList* draftAttachments READ draftAttachmentList CONSTANT)
    // The clock of the Home's time-relative texts: "now" every 10 seconds, and today's start,
    // which moves when the day does; it ticks while the Home is on screen.
    Q_PROPERTY(torvane::home::HomeClock* clock READ homeClock CONSTANT)
    Q_PROPERTY(QString unsentReason READ unsentReasonQ NOTIFY unsentReasonChanged)
    Q_PROPERTY(QString undoText READ undoTextQ NOTIFY undoChanged)
    Q_PROPERTY(QString filterSummary READ filterSummaryQ NOTIFY filtersChanged)
    Q_PROPERTY(int filterCount READ filterCount NOTIFY filtersChanged)
    // What the thread views take from the Home: an item's runs, revisions and phone times, the
    // threads' drafts and edits, the entry to reveal.
    Q_PROPERTY(torvane::chat::ChatThreadHome* threads READ threads CONSTANT)
    // The suggestion feed the Home is built on.
    Q_PROPERTY(torvane::suggestions::SuggestionsModel* suggestions READ suggestionsObject CONSTANT)
    // The meetings listed beside the chats, for the meeting page; none without.
    Q_PROPERTY(torvane::meetings::MeetingsModel* meetings READ meetingsModel CONSTANT)
    // The runs behind the Home's chats, which a card answering a run's question sends through.
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executionsObject CONSTANT)

public:
    enum class List { all, saved, scheduled };
    static std::string_view name(List list);
    static std::optional<List> listNamed(std::string_view text);

    struct Dependencies {
        // Waits on the continuous clock: the search pause, the undo offer's life, the wait for a
        // chat's item.
        std::shared_ptr<runtime::TimerSource> timers;
        // "Now" for relative texts and the uptime for how long a load took.
        const identity::Clock* clock = &identity::Clock::system();
        // Runs one local matching job away from the GUI thread; the shared thread pool when
        // none is given.
        std::function<void(std::function<void()>)> runMatching{};
        // The meetings listed beside the chats; none lists no meeting.
        meetings::MeetingsModel* meetings = nullptr;
        // What the just-in-time watcher follows: the front windows, the identifier of a running
        // app and this process; the desktop's when none is given.
        const platform::windows::FrontWindows* frontWindows = nullptr;
        std::function<std::optional<std::string>(platform::ax::ProcessID)> identify{};
        platform::ax::ProcessID ownPID = 0;
    };
    // What the folder organization tells the Home; inert (no folders) until it is set.
    struct Folders {
        std::function<bool()> enabled;
        // The item lies in the scope chosen in the sidebar.
        std::function<bool(const HomeItem&)> includes;
        // The feature is on and a scope other than all chats is chosen.
        std::function<bool()> narrows;
        // Returns the scope to all chats.
        std::function<void()> showAllChats;
    };

    static constexpr std::chrono::milliseconds searchPause{150};
    static constexpr std::chrono::seconds undoLife{8};
    static constexpr std::chrono::milliseconds itemPoll{100};
    static constexpr int itemAttempts = 30;

    HomeModel(chat::ChatModel& chat, suggestions::SuggestionsModel& suggestions,
              runs::ExecutionsModel& executions, identity::NativeAnalytics& analytics,
              Dependencies dependencies, QObject* parent = nullptr);
    ~HomeModel() override;

    chat::ChatModel& chat() const { return chat_; }
    suggestions::SuggestionsModel& suggestions() const { return suggestions_; }
    // The watcher of the window in front, made with the model and kept for its life; the
    // session installs its hooks.
    suggestions::JustInTimeWatcher& justInTimeWatcher() const { return *justInTimeWatcher_; }
    suggestions::SuggestionsModel* suggestionsObject() const { return &suggestions_; }
    meetings::MeetingsModel* meetingsModel() const { return deps_.meetings; }
    runs::ExecutionsModel* executionsObject() const { return &executions_; }
    runs::ExecutionsModel& executions() const { return executions_; }
    identity::NativeAnalytics& analytics() const { return analytics_; }
    chat::ChatThreadHome* threads() const { return threads_; }
    runtime::TimerSource& timers() const { return *deps_.timers; }

    // ---- inputs of the models to come ----
    // The feed's suggestion of that id; null when it has none.
    const contracts::Suggestion* suggestion(const std::string& id) const {
        return suggestions_.suggestion(id);
    }
    Folders folders;
    // The folder scope, the book in force or the feature's switch changed: the Home's lists
    // narrow anew.
    void refreshFolders();
    // The signed-in account's name, none when signed out.
    std::function<std::optional<std::string>()> personName;

    // ---- core ----
    const HomeItemList& items();
    std::int64_t itemsGeneration() const { return itemsGeneration_; }
    // Chat items built anew by the last rebuild of the items.
    std::size_t lastRebuilt() const { return lastRebuilt_; }
    std::int64_t epoch() const { return epoch_; }
    void reset();
    bool holdsSuggestions() const { return holdsSuggestions_; }
    void setHoldsSuggestions(bool holds);
    std::optional<std::string> firstName() const;

    bool isRunning(const HomeItem& item) const;
    // The same with the thread of the item's chat already read (none without a chat id).
    bool isRunning(const HomeItem& item, const std::optional<contracts::ThreadState>& thread) const;
    bool hasResult(const HomeItem& item) const;
    // The same with the feed's suggestion of the item's chat already looked up.
    bool hasResult(const HomeItem& item, const contracts::Suggestion* suggestion) const;
    bool isSaved(const HomeItem& item) const;
    bool isHidden(const HomeItem& item) const;
    std::string historySymbol(const HomeItem& item) const;
    // The same with hasResult(item) and the summary of the item's chat already known.
    std::string historySymbol(const HomeItem& item, bool hasResult,
                              const contracts::ChatSummary* summary) const;
    void toggleSaved(const HomeItem& item);
    void markRead(const HomeItem& item, contracts::SuggestionSurface surface);

    // ---- run activity ----
    std::optional<HomeExecutionActivity> executionActivity(const contracts::RevisionEntry& entry,
                                                           const HomeItem& item) const;
    std::optional<HomeExecutionActivity> requestedExecution(const HomeItem& item) const;
    std::optional<HomeExecutionActivity> latestExecutionActivity(const HomeItem& item) const;

    // ---- feedback ----
    // The item as plain text for a feedback report: its title, then what the agent did and
    // what was said in its chat, oldest first, an empty line between parts.
    std::string feedbackTranscript(const HomeItem& item) const;

    // ---- lists and filters ----
    // The items of the history, newest first, before the filters: pointers into the Home's
    // items, valid until they or the filters change.
    const std::vector<const HomeItem*>& unfilteredHistory();
    HomeFilterCounts filterCounts();
    HomeItemList passingFilters(const HomeItemList& items);
    // Whether an item of `items()` passes the filters, without copying it; valid until the
    // Home's items or filters change.
    std::function<bool(const HomeItem&)> filterTest();
    std::optional<HomeFilters::State> stateOf(const std::string& itemID);
    // Times the lists were worked out anew.
    std::int64_t listBuilds() const { return listBuilds_; }
    List showing() const { return showing_; }
    void setShowing(List list);
    const HomeFilters& filters() const { return filters_; }
    void setFilters(HomeFilters filters);
    Q_INVOKABLE void setFilter(const QString& name, bool on);
    bool isLoading() const { return isLoading_; }
    // The items the Home view lists, in screen order; written by the views, not observed. The
    // items are the Home's own, shared: a list of 1,000 chats keeps no copies of them.
    HomeItemList listed;
    // Laid out at its first read and kept up to date from then on: a Home whose views list no
    // history keeps no rows for it.
    HomeItemsModel* historyModel();
    HomeItemsModel* logModel() const { return log_; }

    // ---- search ----
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    const std::set<std::string>& chatMatches() const { return chatMatches_; }
    const HomeSearch& shownSearch() const { return shownSearch_; }
    bool isNarrowing() const;
    std::function<bool(const HomeItem&)> narrowedMatch() const;
    // The thread the last local match ran on, for the tests' check that it left the GUI thread.
    Qt::HANDLE lastMatchThread() const { return lastMatchThread_.load(); }

    // ---- selection, navigation, thread pane ----
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    std::optional<HomeItem> selected();
    bool selectedJoined() const;
    bool showsThread() const { return showsThread_; }
    bool threadPaneShows();
    bool showsDock() const { return showsDock_; }
    void setShowsDock(bool shows);
    bool showsDockPage() const;
    const std::optional<std::string>& chatEntryID() const { return chatEntryID_; }
    const std::optional<QUuid>& activityExpansionRequest() const {
        return activityExpansionRequest_;
    }
    const std::optional<QUuid>& navigationRequest() const { return navigationRequest_; }
    const std::optional<std::string>& navigationTargetID() const { return navigationTargetID_; }
    // The list views took the request.
    void navigationDone();
    // Asks the window to come forward and the log to scroll to `itemID`, changing nothing else.
    void requestNavigation(const std::string& itemID) { postNavigation(itemID); }
    const std::set<std::string>& threadExpandedSuggestions() const {
        return threadExpandedSuggestions_;
    }
    void setThreadExpanded(const std::string& id, bool expanded);
    // The thread the walkthrough points at in the log (its row pulses); the walkthrough sets and
    // clears it.
    const std::optional<std::string>& walkthroughThreadID() const { return walkthroughThreadID_; }
    void setWalkthroughThreadID(std::optional<std::string> id);
    const std::optional<HomeFocus>& focused() const { return focused_; }
    void focus(HomeFocus::Box box);

    void select(const HomeItem& item, std::optional<std::string> entryID = std::nullopt);
    void openThread(const HomeItem& item, std::optional<std::string> entryID = std::nullopt);
    Q_INVOKABLE void closeThread();
    void navigate(const HomeItem& item, std::optional<std::string> entryID = std::nullopt,
                  bool expandActivity = false);
    void showInList(const HomeItem& item);
    std::optional<HomeItem> item(const std::string& chatID);
    identity::AppTask<std::optional<HomeItem>> waitForItem(std::string chatID);
    Q_INVOKABLE void openThreadOf(const QString& itemID);

    // ---- drafts, replies, edits ----
    const std::string& draft() const { return draft_; }
    void setDraft(std::string text);
    const std::vector<chat::ComposerAttachment>& draftAttachments() const {
        return draftAttachments_->items();
    }
    void setDraftAttachments(std::vector<chat::ComposerAttachment> attachments);
    chat::ComposerAttachmentList* draftAttachmentList() const { return draftAttachments_; }
    HomeClock* homeClock() const { return clock_; }
    // The present moment on the model's wall clock.
    Instant now() const {
        return std::chrono::time_point_cast<Instant::duration>(deps_.clock->now());
    }
    const std::map<std::string, std::string>& drafts() const { return drafts_; }
    void setReplyDraft(const std::string& itemID, std::string text);
    // Removes the draft of an id only while it is still `text` (one edited meanwhile stays).
    void removeReplyDraft(const std::string& itemID, const std::string& text);
    const std::map<std::string, std::vector<chat::ComposerAttachment>>& replyAttachments() const {
        return replyAttachments_;
    }
    void setReplyAttachments(const std::string& itemID,
                             std::vector<chat::ComposerAttachment> attachments);
    struct Edit {
        std::string messageID;
        std::string text;
        friend bool operator==(const Edit&, const Edit&) = default;
    };
    const std::map<std::string, Edit>& editing() const { return editing_; }

    identity::AppTask<void> start(chat::PresentedIn from,
                                  std::function<void(const std::string& chatID)> queued = {});
    // A reply or an edit of an item that has no chat yet goes nowhere: the text stays where it
    // is and `unsentReason` says why, until a reply or an edit goes out.
    identity::AppTask<bool> reply(HomeItem item, chat::PresentedIn from);
    const std::string& unsentReason() const { return unsentReason_; }
    QString unsentReasonQ() const { return QString::fromStdString(unsentReason_); }
    void startEditing(const std::string& messageID, const std::string& text, const HomeItem& item);
    void cancelEditing(const HomeItem& item);
    identity::AppTask<bool> sendEdit(HomeItem item);
    identity::AppTask<void> retry(chat::PendingChatMessage message, HomeItem item);

    // ---- loading and card errors ----
    identity::AppTask<void> load();
    std::optional<std::string> overlayError(const HomeItem& item) const;

    // ---- undo, hiding, deleting ----
    const std::optional<HomeUndo>& undo() const { return undo_; }
    void offerUndo(std::string text, std::function<void()> action);
    // The Home window performs the offer: cleared first, then its action runs.
    Q_INVOKABLE void performUndo();
    const std::optional<HomeItem>& deleting() const { return deleting_; }
    void setDeleting(std::optional<HomeItem> item);
    void toggleHidden(const HomeItem& item);
    identity::AppTask<void> deleteItem(HomeItem item);
    // Closes a suggestion through the feed with the draft kept under its id, which goes once the
    // close is taken (unless it changed meanwhile); true at once for one without a close.
    identity::AppTask<bool> close(contracts::Suggestion suggestion);
    // Previews a just-in-time suggestion in the thread pane.
    void preview(const contracts::JustInTimeSuggestion& suggestion);
    // Engages a just-in-time suggestion: once the host made it a suggestion with a chat, its
    // item is shown in the thread pane and given with that suggestion; none when the host
    // refused it or the item never came.
    using Engaged = std::pair<HomeItem, contracts::Suggestion>;
    identity::AppTask<std::optional<Engaged>> engage(contracts::JustInTimeSuggestion suggestion);
    identity::AppTask<void> deleteMessage(std::string messageID, HomeItem item);

    // ---- log wording ----
    std::vector<HomeRevisit> echoes(const HomeItem& item) const;
    std::string logTitle(const HomeItem& item) const;
    bool isShared(const HomeItem& item) const;
    std::optional<std::string> sentMessage(const HomeItem& item) const;
    std::optional<std::string> finishedTitle(const HomeItem& item) const;
    bool revisedSinceRun(const HomeItem& item) const;
    bool isUpcoming(const HomeItem& item) const;
    Instant listedAt(const HomeItem& item) const;

signals:
    void itemsChanged();
    void suggestionsChanged();
    void searchTextChanged();
    void chatMatchesChanged();
    void shownSearchChanged();
    void showingChanged();
    void filtersChanged();
    void selectedIDChanged();
    void showsThreadChanged();
    // The just-in-time suggestion previewed in the thread pane, or its record, changed.
    void previewedChanged();
    void showsDockChanged();
    void isLoadingChanged();
    void draftChanged();
    void draftsChanged();
    void unsentReasonChanged();
    void editingChanged();
    void undoChanged();
    void deletingChanged();
    void navigationRequestChanged();
    void walkthroughThreadIDChanged();
    void focusedChanged();
    void threadExpandedSuggestionsChanged();
    void holdsSuggestionsChanged();
    void chatEntryIDChanged();
    void activityExpansionRequestChanged();
    void runRequestsChanged();
    // What a suggestion's button offers changed (access, checks, runs, the walkthrough's).
    void suggestionActionsChanged();

private:
    // Calls `line(date, make)` for each log line of the item, in no order; `make()` builds the
    // line. The lines of a shared chat from before it was shared are included. `summary` is
    // the chat summary under the item's id.
    template <class Line>
    void eachLine(const HomeItem& item, const contracts::ChatSummary* summary, Line&& line) const;
    // The same without the lines of a shared chat from before it was shared.
    template <class Line>
    void eachShownLine(const HomeItem& item, Line&& line) const;
    // The chat summary under `id` for an item of `items()`: found by the item's place when it
    // was built from it, else looked up.
    const contracts::ChatSummary* summaryOf(const HomeItem& item, const std::string& id) const;
    // Whether a reply or an edit of `item` can go out, saying why not in `unsentReason`.
    bool holdsAChat(const HomeItem& item);

    // The lists' inputs besides the chats: the suggestions (their states and delivered notes),
    // the run requests, the meetings shown and the runs' snapshot (their results) each raise
    // `inputs` when they change, so the key is compared without copying those records.
    struct ListKey {
        std::int64_t version = 0;
        std::int64_t inputs = 0;
        friend bool operator==(const ListKey&, const ListKey&) = default;
    };
    struct Lists {
        // The items the lists were worked out from; the history points into them.
        SharedItems source;
        std::vector<const HomeItem*> history;
        // Each item's state by its place in `source`, and by its id.
        std::vector<HomeFilters::State> stateAt;
        // By id, made when first asked for.
        mutable std::optional<std::unordered_map<std::string_view, HomeFilters::State>> states;
        const std::unordered_map<std::string_view, HomeFilters::State>& byID() const;
        HomeFilterCounts counts;
    };
    struct CachedItems {
        std::int64_t version = 0;
        std::shared_ptr<const meetings::MeetingsModel::MeetingList> meetings;
        SharedItems value;
    };
    struct CachedSelected {
        std::int64_t generation = 0;
        std::optional<std::string> id;
        std::optional<HomeItem> item;
    };

    const Lists& lists();
    ListKey listKey() const;
    Lists computeLists(const SharedItems& source);
    // Brings the list models and the local search up to date with the inputs.
    void refresh();
    void readRunResults();
    HomeItemsModel::Derived derived(const HomeItem& item) const;
    void reveal(const HomeItem& item);
    void leaveDock();
    void setSelectedID(std::optional<std::string> id);
    void setShowsThread(bool shows);
    void setChatEntryID(std::optional<std::string> id);
    void setActivityExpansionRequest(std::optional<QUuid> request);
    void postNavigation(std::optional<std::string> target);
    void setIsLoading(bool loading);
    void setChatMatches(std::set<std::string> matches);
    void show(HomeSearch search, std::uint64_t sequence);
    void searchItems();
    identity::AppTask<void> search(std::string query, std::int64_t generation, std::int64_t epoch);
    identity::AppTask<bool> send(std::string text,
                                 std::vector<chat::ComposerAttachment> attachments, HomeItem item,
                                 chat::PresentedIn from, std::optional<std::string> replacing);
    void showSent(const std::string& chatID);
    identity::AppTask<void> sleep(runtime::TimerSource::Duration delay);
    std::string chatKey(const HomeItem& item) const { return item.chatID.value_or(item.id); }

    chat::ChatModel& chat_;
    suggestions::SuggestionsModel& suggestions_;
    runs::ExecutionsModel& executions_;
    identity::NativeAnalytics& analytics_;
    Dependencies deps_;

    // Chats with a succeeded run that has a result, from the runs' snapshot.
    std::unordered_set<std::string> runResults_;
    // The rows' derived values, shared by the two lists until an input other than the filters
    // changes.
    // Values worked out per item, kept by the item from one pass to the next: an unchanged item
    // is the same object from one list to the next, so its values stay while the chats' state
    // besides their summaries and the Home's other inputs stay the same (`cacheKey_`). A pass
    // keeps only what it asked for again; the id and revision guard against another item at a
    // freed item's address. Items without a revision (pending, meeting and locally changed
    // copies) are worked out each time.
    template <class T>
    class PerItem {
    public:
        template <class Compute>
        const T& get(const HomeItem& item, Compute compute) {
            if (item.revision <= 0) {
                scratch_ = compute();
                return scratch_;
            }
            const auto valid = [&](const Entry& e) {
                return e.revision == item.revision && e.id == item.id;
            };
            if (const auto at = now_.find(&item); at != now_.end() && valid(at->second)) {
                return at->second.value;
            }
            if (auto kept = before_.extract(&item); !kept.empty() && valid(kept.mapped())) {
                return now_.insert(std::move(kept)).position->second.value;
            }
            auto& entry = now_[&item];
            entry = Entry{item.id, item.revision, compute()};
            return entry.value;
        }
        // A new pass: what it does not ask for again goes at its end.
        void beginPass() {
            std::swap(now_, before_);
            now_.clear();
        }
        void endPass() { before_.clear(); }
        void clear() {
            now_.clear();
            before_.clear();
        }

    private:
        struct Entry {
            std::string id;
            std::int64_t revision = 0;
            T value{};
        };
        std::unordered_map<const HomeItem*, Entry> now_;
        std::unordered_map<const HomeItem*, Entry> before_;
        T scratch_{};
    };
    // Drops every value per item when the chats' state or the Home's inputs changed.
    void validateCaches();
    const HomeItemsModel::Derived& derivedOf(const HomeItem& item);
    PerItem<HomeItemsModel::Derived> derived_;
    PerItem<HomeFilters::State> states_;
    std::optional<std::pair<std::int64_t, std::int64_t>> cacheKey_;
    std::int64_t derivedGeneration_ = 0;

    std::int64_t epoch_ = 0;
    std::int64_t searchGeneration_ = 0;
    std::optional<CachedItems> cachedItems_;
    // The meetings' items, by their shared record: a change of one meeting builds only its item.
    std::map<std::shared_ptr<const Meeting>, HomeItemList::Shared> meetingItems_;
    BuiltThreads builtThreads_;
    std::int64_t itemsGeneration_ = 0;
    // The generation of the items last announced (itemsChanged): a reader of the chat model may
    // have rebuilt the items before the Home heard of the change, which is announced all the same.
    std::int64_t itemsAnnounced_ = 0;
    std::size_t lastRebuilt_ = 0;
    std::optional<CachedSelected> cachedSelected_;
    std::optional<std::pair<ListKey, Lists>> cachedLists_;
    // The lists the rows' derived values were last worked out from, and whether the history list
    // has been read, which lays it out from them; the filters do not change the history.
    std::optional<std::int64_t> historyBuild_;
    bool historyRead_ = false;
    std::int64_t inputs_ = 0;
    std::int64_t listBuilds_ = 0;
    bool holdsSuggestions_ = false;
    HomeSearch shownSearch_;
    std::uint64_t matchSequence_ = 0;
    std::uint64_t shownSequence_ = 0;
    std::atomic<Qt::HANDLE> lastMatchThread_{nullptr};
    std::set<std::string> chatMatches_;
    bool isLoading_ = false;
    std::optional<std::string> chatEntryID_;
    std::optional<QUuid> activityExpansionRequest_;
    std::optional<std::string> selectedID_;
    std::optional<std::string> walkthroughThreadID_;
    bool showsThread_ = false;
    List showing_ = List::all;
    bool showsDock_ = true;
    std::optional<HomeUndo> undo_;
    std::optional<runtime::TimerSource::TimerId> undoTimer_;
    std::optional<HomeItem> deleting_;
    std::optional<HomeFocus> focused_;
    std::set<std::string> threadExpandedSuggestions_;
    std::optional<QUuid> navigationRequest_;
    std::optional<std::string> navigationTargetID_;
    std::string searchText_;
    std::optional<runtime::TimerSource::TimerId> searchTimer_;
    HomeFilters filters_;
    std::string draft_;
    std::map<std::string, std::string> drafts_;
    std::string unsentReason_;
    // Owned by the model (its child), as is the clock.
    chat::ComposerAttachmentList* draftAttachments_ = nullptr;
    HomeClock* clock_ = nullptr;
    std::map<std::string, std::vector<chat::ComposerAttachment>> replyAttachments_;
    std::map<std::string, Edit> editing_;

    HomeItemsModel* history_;
    HomeItemsModel* log_;
    suggestions::JustInTimeWatcher* justInTimeWatcher_ = nullptr;
    chat::ChatThreadHome* threads_ = nullptr;
    // Guards callbacks that outlive the model (worker results, timers).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The model's own waits (sleep) on its timers, ended with the model: a wait still pending
    // then ends with the cancellation, so its frame unwinds instead of resuming on a model that
    // is gone or staying suspended on a timer nobody fires.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;

    // Property forms for the views.
    QString searchTextQ() const { return QString::fromStdString(searchText_); }
    void setSearchTextQ(const QString& text) { setSearchText(text.toStdString()); }
    QString showingQ() const { return QString::fromUtf8(name(showing_).data()); }
    void setShowingQ(const QString& text);
    QString selectedIDQ() const {
        return selectedID_ ? QString::fromStdString(*selectedID_) : QString();
    }
    QString draftQ() const { return QString::fromStdString(draft_); }
    void setDraftQ(const QString& text) { setDraft(text.toStdString()); }
    QString undoTextQ() const { return undo_ ? QString::fromStdString(undo_->text) : QString(); }
    QString filterSummaryQ() const { return QString::fromStdString(filters_.summary()); }
    int filterCount() const { return filters_.count(); }
};

} // namespace torvane::home
