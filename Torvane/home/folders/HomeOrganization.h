#pragma once
// The one model of the chat folders. It keeps the user's folder books in step with the runtime
// host, the feature's local settings, the scope that narrows the Home to one folder or to the
// chats in no folder ("Other"), the folder sidebar's layout state, the folder prompt and drag,
// the automatic organizer's sort runs with the first-run choice, and the folder suggestions.
//
// Sync: every edit is applied here at once and sent as a list of actions in one
// "homeFolders.act" request. Answers and "homeFolders.updated" events carry the host's whole
// folder state with a revision; while any request is open they are held, and once none is open
// the newest is shown if its revision is newer than the one shown. A failed or empty answer
// reads the host's state once with "homeFolders.snapshot", which replaces the local edit. When
// that read fails too, the edit is taken back to the last state the host showed and `error`
// says so. A request that never answers fails after `actTimeout` on the link's clock, so it
// cannot hold every later snapshot back. Nothing is asked for at start: the first state comes
// with the host's first "homeFolders.updated", and until then every edit is refused.
//
// Observation: each signal is emitted only when a value it covers really changed; the
// settings are written on every assignment of a saved setting, changed or not (but the
// sidebar width only with the next save).
//
// Generation: reset() (sign-out, host exit, shutdown) raises `generation`; answers to
// requests of an older generation are dropped.
//
// GUI thread only.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/folders/FolderActions.h"
#include "Torvane/home/folders/FolderPalette.h"
#include "Torvane/home/folders/FolderRecords.h"
#include "Torvane/home/folders/FolderSettings.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace torvane::home {

namespace organization {

// What the Home lists: all chats, the chats in no folder ("Other"), or one folder's chats.
struct AllChats {
    friend bool operator==(const AllChats&, const AllChats&) = default;
};
struct Unfiled {
    friend bool operator==(const Unfiled&, const Unfiled&) = default;
};
struct InFolder {
    std::string id;
    friend bool operator==(const InFolder&, const InFolder&) = default;
};
using Scope = std::variant<AllChats, Unfiled, InFolder>;

// The folder prompt shown over the Home.
struct NewFolderPrompt {
    std::optional<std::string> forChat; // the chat to file into the new folder
    friend bool operator==(const NewFolderPrompt&, const NewFolderPrompt&) = default;
};
struct RenameFolderPrompt {
    std::string folderID;
    friend bool operator==(const RenameFolderPrompt&, const RenameFolderPrompt&) = default;
};
struct DescribeFolderPrompt {
    std::string folderID;
    friend bool operator==(const DescribeFolderPrompt&, const DescribeFolderPrompt&) = default;
};
struct RemoveFolderPrompt {
    std::string folderID;
    friend bool operator==(const RemoveFolderPrompt&, const RemoveFolderPrompt&) = default;
};
using Prompt =
    std::variant<NewFolderPrompt, RenameFolderPrompt, DescribeFolderPrompt, RemoveFolderPrompt>;
// "new-folder-" + chat id (or nothing), "rename-", "describe-" or "remove-" + folder id.
std::string promptID(const Prompt& prompt);

// What is being dragged, and where it may land in the folder sidebar.
struct ChatDrag {
    std::string chatID;
    friend bool operator==(const ChatDrag&, const ChatDrag&) = default;
};
struct FolderDrag {
    std::string folderID;
    friend bool operator==(const FolderDrag&, const FolderDrag&) = default;
};
using Drag = std::variant<ChatDrag, FolderDrag>;
struct FolderTarget {
    std::string folderID;
    friend bool operator==(const FolderTarget&, const FolderTarget&) = default;
};
struct UnfiledTarget {
    friend bool operator==(const UnfiledTarget&, const UnfiledTarget&) = default;
};
struct NewFolderTarget {
    friend bool operator==(const NewFolderTarget&, const NewFolderTarget&) = default;
};
using DropTarget = std::variant<FolderTarget, UnfiledTarget, NewFolderTarget>;

// A sort run as the views show it.
struct SortRun {
    struct Done {
        SortSummary summary;
        friend bool operator==(const Done&, const Done&) = default;
    };
    struct Failed {
        std::string text;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Running {
        friend bool operator==(const Running&, const Running&) = default;
    };
    using Phase = std::variant<Done, Failed, Running>;

    std::string id;
    SortKind kind = SortKind::firstRun;
    Phase phase = Running{};
    friend bool operator==(const SortRun&, const SortRun&) = default;
};

// The folder modal over the Home.
struct ConfirmingModal {
    SortKind kind = SortKind::resortAll;
    friend bool operator==(const ConfirmingModal&, const ConfirmingModal&) = default;
};
struct ChoosingModal {
    friend bool operator==(const ChoosingModal&, const ChoosingModal&) = default;
};
struct SortingModal {
    friend bool operator==(const SortingModal&, const SortingModal&) = default;
};
using FolderModal = std::variant<ConfirmingModal, ChoosingModal, SortingModal>;

// The whole-book runs as the settings' folder mode options show them.
struct AutoRunning {
    std::string step;
    friend bool operator==(const AutoRunning&, const AutoRunning&) = default;
};
struct AutoFailed {
    std::string text;
    friend bool operator==(const AutoFailed&, const AutoFailed&) = default;
};
struct AutoIdle {
    friend bool operator==(const AutoIdle&, const AutoIdle&) = default;
};
using AutoStatus = std::variant<AutoRunning, AutoFailed, AutoIdle>;

// One entry of the Home as the folder rules read it: its chat (none for a meeting) and the
// time its history line is dated by.
struct Item {
    std::optional<std::string> chatID;
    identity::TimePoint historyDate{};
};

// Folder names to 200 UTF-16 units, descriptions to 300: trimmed, cut a whole character at a
// time, trimmed again.
std::string clip(const std::string& text, std::size_t limit);
inline constexpr std::size_t nameLimit = 200;
inline constexpr std::size_t descriptionLimit = 300;

// The words of a failed sort run: the fixed text of the host's failure kind, else the host's
// message, else the general failure text.
std::string words(const std::optional<contracts::HomeFolderSortFailure>& failure,
                  const std::optional<std::string>& message);

// The run the host's record describes; none for no record or a kind this app does not know.
std::optional<SortRun> sortRunOf(const std::optional<contracts::HomeFolderSort>& sort);
// The progress step's text; empty without a record.
std::string sortStepOf(const std::optional<contracts::HomeFolderSort>& sort);
// The placeholder record that stands from the moment a sort is asked for until the host
// reports the run.
contracts::HomeFolderSort starting(SortKind kind);

} // namespace organization

class HomeOrganization : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged)
    Q_PROPERTY(bool sidebarShown READ sidebarShown WRITE setSidebarShown NOTIFY settingsChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY settingsChanged)
    Q_PROPERTY(bool asksBeforeRemovingFolder READ asksBeforeRemovingFolder WRITE
                   setAsksBeforeRemovingFolder NOTIFY settingsChanged)
    Q_PROPERTY(bool showsSuggestions READ showsSuggestions WRITE setShowsSuggestions NOTIFY
                   settingsChanged)
    Q_PROPERTY(double homeWidth READ homeWidth WRITE setHomeWidth NOTIFY homeWidthChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY linkChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY linkChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY linkChanged)
    Q_PROPERTY(QString scopeName READ scopeNameText NOTIFY scopeNameChanged)
    Q_PROPERTY(bool isSorting READ isSorting NOTIFY sortChanged)
    Q_PROPERTY(double sortProgress READ sortProgress NOTIFY sortChanged)
    Q_PROPERTY(QString sortStep READ sortStepText NOTIFY sortChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    // The palette in force by its name ("finder", "earth", "nord", "scheme").
    Q_PROPERTY(QString folderPaletteName READ folderPaletteName NOTIFY settingsChanged)
    // A chat (not a folder) is being dragged towards the sidebar.
    Q_PROPERTY(bool isDraggingChat READ isDraggingChat NOTIFY draggingChanged)
    // The chat filed a moment ago, whose row glows; empty for none.
    Q_PROPERTY(QString justFiledChat READ justFiledChat NOTIFY justFiledChanged)
    // The review of the proposed folders is shown; its closing sets it back.
    Q_PROPERTY(bool sortingSheet READ sortingSheet WRITE setSortingSheet NOTIFY sortingSheetChanged)

public:
    using Action = organization::Action;
    using Book = organization::Book;
    using Folder = organization::Folder;
    using FolderMode = organization::FolderMode;
    using Assignment = organization::Assignment;
    using SortKind = organization::SortKind;
    using Scope = organization::Scope;
    using Prompt = organization::Prompt;
    using Drag = organization::Drag;
    using DropTarget = organization::DropTarget;
    using FolderModal = organization::FolderModal;
    using Item = organization::Item;

    struct Dependencies {
        identity::UserDefaults* defaults = nullptr;
        identity::NativeAnalytics* analytics = nullptr;
        const identity::Clock* clock = &identity::Clock::system();
        // The highlight, the delayed chat drop and the drag watch wait on these.
        std::shared_ptr<runtime::TimerSource> timers;
    };

    // How long an edit may go unanswered before it counts as failed.
    static constexpr std::chrono::seconds actTimeout{30};
    static constexpr std::chrono::milliseconds flashTime{1400};
    static constexpr std::chrono::milliseconds dropDelay{250};
    static constexpr std::chrono::milliseconds dragFirstLook{100};
    static constexpr std::chrono::milliseconds dragLook{50};
    static constexpr const char* dragPrefix = "torvane-chat:";
    static constexpr const char* folderDragPrefix = "torvane-folder:";
    static constexpr const char* introID = "folders";

    explicit HomeOrganization(Dependencies dependencies, QObject* parent = nullptr);
    ~HomeOrganization() override;

    // The app's one folder model, which its announcements reach; none until the app names it
    // (and again once it is gone).
    static HomeOrganization* shared();
    static void setShared(HomeOrganization* organization);

    // ---- binding to the runtime (once) and the session ----
    void connectRuntime(runtime::RuntimeClient& runtime, chat::ChatModel* chats);
    // Takes "runtime.connection" and "homeFolders.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    void reset();
    std::int64_t generation() const { return generation_; }

    // The Home's entries in its order; until the Home's own list joins, the chat model's chats.
    std::function<std::vector<Item>()> items;
    // Told when a scope other than all chats is assigned: the Home's list choice goes to all
    // chats, since the two exclude each other.
    std::function<void()> onNarrowed;
    // The app's announcement registry: marks an announcement seen, and whether it has a state.
    std::function<void(const std::string& id)> markSeen;
    std::function<bool(const std::string& id)> isReached;
    // Whether the primary mouse button is down (the drag watch looks at it).
    std::function<bool()> primaryButtonDown;

    // ---- books (the book in force: manual, or in automatic mode the automatic book) ----
    FolderMode folderMode() const { return folderMode_; }
    Assignment assignment() const { return assignment_; }
    const Book& manual() const { return manual_; }
    const std::optional<Book>& autoBook() const { return auto_; }
    const Book& book() const;
    const std::vector<Folder>& folders() const { return book().folders; }
    const std::map<std::string, std::string>& folderOf() const { return book().folderOf; }
    const Folder* folder(const std::optional<std::string>& id) const { return book().folder(id); }
    const Folder* folderOfItem(const Item& item) const { return book().folderOfChat(item.chatID); }
    const std::optional<contracts::HomeFoldersSnapshot>& shownSnapshot() const { return shown_; }

    // ---- settings ----
    bool enabled() const { return settings_.enabled; }
    bool sidebarShown() const { return settings_.sidebarShown; }
    double sidebarWidth() const { return settings_.sidebarWidth; }
    organization::FolderPalette folderPalette() const { return settings_.palette; }
    QString folderPaletteName() const;
    std::int64_t firstRunThreshold() const { return settings_.firstRunThreshold; }
    bool asksBeforeRemovingFolder() const { return settings_.asksBeforeRemovingFolder; }
    bool showsSuggestions() const { return settings_.showsSuggestions; }
    const organization::FolderSettings& settings() const { return settings_; }
    void setEnabledSetting(bool on);
    void setSidebarShown(bool shown);
    // Not written by itself: the next save takes it (the divider saves when a resize ends).
    void setSidebarWidth(double width);
    void setFolderPalette(organization::FolderPalette palette);
    void setFirstRunThreshold(std::int64_t threshold);
    void setAsksBeforeRemovingFolder(bool asks);
    void setShowsSuggestions(bool shows);
    void save();
    // The divider during a resize drag: the width at the drag's start plus the distance moved
    // divided by the zoom; below 160 hides the sidebar instead.
    void resizeSidebar(double startWidth, double distance, double zoom);

    // ---- scope and sidebar ----
    const Scope& scope() const { return scope_; }
    void setScope(Scope scope);
    bool includes(const Item& item, const Scope& scope) const;
    bool includes(const Item& item) const;
    bool narrows() const;
    std::string scopeName() const;
    QString scopeNameText() const { return QString::fromStdString(scopeName()); }
    // The colour of the folder in scope; none when the feature is off, the scope is not one
    // folder, or the book does not hold it.
    std::optional<QColor> folderTint(const organization::Appearance& appearance) const;
    double homeWidth() const { return homeWidth_; }
    void setHomeWidth(double width);
    bool roomForSidebar(double zoom) const;
    bool sidebarVisible(double zoom) const;
    const std::set<std::string>& expandedFolders() const { return expandedFolders_; }
    void toggleOpen(const std::string& key);
    bool isOpen(const std::string& key) const { return expandedFolders_.contains(key); }
    const std::map<std::string, std::int64_t>& shownChats() const { return shownChats_; }
    // How many chats an open folder lists, and its "Show more" / "Show less".
    std::int64_t shownLimit(const std::string& key) const;
    bool offersShowMore(const std::string& key, std::int64_t chats) const;
    bool offersShowLess(const std::string& key, std::int64_t chats) const;
    void showMore(const std::string& key);
    void showLess(const std::string& key);

    // ---- sync ----
    bool connected() const { return connected_; }
    bool loaded() const { return loaded_; }
    bool canEdit() const { return connected_ && loaded_; }
    std::int64_t unanswered() const { return unanswered_; }
    std::int64_t revision() const { return revision_; }
    QString errorText() const { return QString::fromStdString(error_); }
    const std::string& error() const { return error_; }
    void dismissError();

    // ---- edits, prompt, drag and drop ----
    std::optional<Folder> createFolder(const std::string& name,
                                       const std::optional<std::string>& moving = std::nullopt);
    void rename(const std::string& folderID, const std::string& name);
    void describe(const std::string& folderID, const std::string& text);
    void recolor(const std::string& folderID, std::int64_t color);
    void moveFolder(const std::string& folderID, std::int64_t offset);
    void placeFolder(const std::string& folderID, const std::string& beside, bool after);
    void requestRemove(const std::string& folderID);
    void removeFolder(const std::string& folderID);
    void move(const std::string& chatID, const std::optional<std::string>& folderID);
    void flashFiled(const std::string& chatID);
    const std::optional<std::string>& justFiled() const { return justFiled_; }
    QString justFiledChat() const { return QString::fromStdString(justFiled_.value_or("")); }
    const std::optional<Prompt>& prompt() const { return prompt_; }
    void setPrompt(std::optional<Prompt> prompt);
    // The drag's text ("torvane-chat:" or "torvane-folder:" and the id).
    std::string beginDrag(const Drag& drag);
    const std::optional<Drag>& dragging() const { return dragging_; }
    bool isDraggingChat() const;
    bool accepts(const DropTarget& target) const;
    bool drop(const DropTarget& target, bool after);
    void reveal(const Item& item);

    // ---- sort runs and the first run ----
    const std::optional<contracts::HomeFolderSort>& sort() const { return sort_; }
    const std::optional<FolderModal>& modal() const { return modal_; }
    std::optional<organization::SortRun> sortRun() const { return organization::sortRunOf(sort_); }
    bool isSorting() const;
    std::vector<Folder> autoFound() const;
    double sortProgress() const { return sort_ ? sort_->progress : 0; }
    std::string sortStep() const { return organization::sortStepOf(sort_); }
    QString sortStepText() const { return QString::fromStdString(sortStep()); }
    organization::AutoStatus autoStatus() const;
    std::int64_t unfiledCount() const;
    std::optional<std::string> unfiledBlocker() const;
    bool firstRunReached() const;
    const std::optional<std::int64_t>& firstRunCountedChats() const {
        return firstRunCountedChats_;
    }
    void startSort(SortKind kind);
    void confirmSort(SortKind kind);
    void cancelConfirm();
    void showSortModal();
    void hideSortModal();
    void undoSort();
    void dismissSort();
    void retrySort();
    void abandonSort();
    void chooseAutomatic();
    void chooseManual();
    void putOffFirstRun();
    void showFirstRun();
    // Each tells whether it acted: false while the link is down or no snapshot is loaded (and,
    // for a sort, while one runs).
    bool runAuto();
    void retryAuto() { runAuto(); }
    bool setEnabled(bool on);
    void setAssignment(Assignment assignment);
    // Acts by switching the mode, or, for the automatic mode before its first sort, by starting
    // that sort.
    bool setFolderMode(FolderMode mode);
    // The folder announcement's callbacks.
    bool introIsOn() const { return enabled(); }
    bool isReadyForFirstRun();
    bool introCanOpen() const;
    bool introIsShowing() const { return modal_.has_value(); }

    // ---- suggestions ----
    bool sortingSheet() const { return sortingSheet_; }
    void setSortingSheet(bool shown);
    std::optional<Folder> suggestedFolder(const Item& item) const;
    // The same rule for one chat dated `historyDate`, seen at `now`, without copying the folder:
    // the pointer holds until the books change. The rows and the review sheet ask it per chat.
    const Folder* proposedFolder(const std::string& chatID, identity::TimePoint historyDate,
                                 identity::TimePoint now) const;
    // The book in force's proposals were made for its present folders.
    bool classificationIsCurrent() const;
    // What a Home row's folder slot shows for its chat: the folder it is filed in, else the
    // folder proposed for it (as proposedFolder), in one look at the filing. Both may be none.
    struct FolderSlot {
        const Folder* folder = nullptr;
        const Folder* suggested = nullptr;
    };
    FolderSlot folderSlot(const std::string& chatID, identity::TimePoint historyDate,
                          identity::TimePoint now) const;
    // The folder of the book in force with this id, looked up by id; null for none.
    const Folder* folderByID(const std::string& id) const;
    identity::TimePoint now() const { return deps_.clock->now(); }
    bool isRecent(const Item& item) const;
    // A history date recent enough for a proposal: within the last day before `now`.
    static bool isRecent(identity::TimePoint historyDate, identity::TimePoint now);
    std::vector<std::pair<std::string, Folder>> pendingFolderSuggestions() const;
    void applySuggestions(const std::map<std::string, std::string>& filing,
                          const std::set<std::string>& accepted,
                          const std::map<std::string, std::string>& declining);
    void accept(const Folder& folder, const std::string& chatID);
    void decline(const Folder& folder, const std::string& chatID);

signals:
    void settingsChanged();
    void booksChanged();
    void sortChanged();
    void modalChanged();
    void scopeChanged();
    void scopeNameChanged();
    void expandedFoldersChanged();
    void shownChatsChanged();
    void promptChanged();
    void draggingChanged();
    void justFiledChanged();
    void linkChanged();
    void errorChanged();
    void homeWidthChanged();
    void sortingSheetChanged();
    void firstRunCountedChatsChanged();
    // The app's announcements changed what `isReached` answers (the announcements say so).
    void announcementsChanged();

private:
    // Applies the actions here and sends them in one request.
    void act(std::vector<Action> actions);
    identity::AppTask<void> send(std::vector<Action> actions);
    void applyHere(const Action& action);
    void writeBook(Book book);
    identity::AppTask<void> refetch(bool rollBackOnFailure);
    void heard(contracts::HomeFoldersSnapshot snapshot);
    void show(const contracts::HomeFoldersSnapshot& snapshot);
    void rollBack();
    void setError(std::string error);
    void setConnected(bool connected);
    void setLoaded(bool loaded);
    void assignFolderMode(FolderMode mode);
    void assignAssignment(Assignment assignment);
    void assignManual(Book book);
    void assignAuto(std::optional<Book> book);
    void assignSort(std::optional<contracts::HomeFolderSort> sort);
    void setModal(std::optional<FolderModal> modal);
    void setDragging(std::optional<Drag> drag);
    void setJustFiled(std::optional<std::string> chatID);
    void watchDrag(std::uint64_t watch, std::chrono::milliseconds delay);
    // Assigns a setting and saves, also when it is unchanged.
    template <class T>
    void assignSetting(T organization::FolderSettings::*field, T value);
    void capture(const std::string& event, boost::json::object properties);
    std::vector<Item> currentItems() const;
    bool isRunning() const;
    void chosenManual(std::vector<Action> actions);
    // Tells the views when the scope's name changed with the books or the scope.
    void refreshScopeName();
    bool hasHome() const;

    Dependencies deps_;
    identity::UserDefaults& defaults_;
    organization::FolderSettings settings_;
    bool loading_ = true;

    FolderMode folderMode_ = FolderMode::manual;
    Assignment assignment_ = Assignment::auto_;
    Book manual_;
    std::optional<Book> auto_;
    std::optional<contracts::HomeFoldersSnapshot> shown_;
    std::optional<contracts::HomeFoldersSnapshot> waiting_;
    std::optional<contracts::HomeFolderSort> sort_;
    std::optional<FolderModal> modal_;
    std::optional<std::int64_t> firstRunCountedChats_;

    Scope scope_ = organization::AllChats{};
    double homeWidth_ = std::numeric_limits<double>::infinity();
    std::set<std::string> expandedFolders_;
    std::map<std::string, std::int64_t> shownChats_;
    std::optional<Prompt> prompt_;
    std::optional<Drag> dragging_;
    std::optional<std::string> justFiled_;
    std::optional<runtime::TimerSource::TimerId> justFiledTimer_;
    std::optional<runtime::TimerSource::TimerId> dragTimer_;
    std::uint64_t dragWatch_ = 0;
    bool sortingSheet_ = false;
    // Whether the book in force's proposals belong to its folders, worked out once per change
    // of the books: comparing signatures for every row would cost far more than the row.
    mutable std::optional<bool> classificationCurrent_;
    // The book in force's folders by id, made on first use after each change of the books.
    mutable std::optional<std::unordered_map<std::string_view, const Folder*>> folderIndex_;
    void booksMoved();
    // proposedFolder for a chat known to be in no folder.
    const Folder* proposedUnfiled(const std::string& chatID, identity::TimePoint historyDate,
                                  identity::TimePoint now) const;

    runtime::RuntimeClient* runtime_ = nullptr;
    QPointer<chat::ChatModel> chats_;
    bool connected_ = false;
    bool loaded_ = false;
    std::int64_t unanswered_ = 0;
    std::int64_t revision_ = -1;
    std::int64_t generation_ = 0;
    std::string error_;
    std::string scopeNameShown_;
};

// Points a view's state at `next` (its `current`), dropping the connections it kept to the one
// before and connecting each of `changes` of the new one to `slot`. False when it pointed there
// already, so that the caller announces and refreshes only on a real change.
template <class Connections, class Receiver, class Slot>
bool followOrganization(QPointer<HomeOrganization>& current, HomeOrganization* next,
                        Connections& connections, Receiver* receiver, Slot slot,
                        std::initializer_list<void (HomeOrganization::*)()> changes) {
    if (current == next) {
        return false;
    }
    for (const auto& c : connections) {
        QObject::disconnect(c);
    }
    connections.clear();
    current = next;
    if (next) {
        for (auto change : changes) {
            connections.push_back(QObject::connect(next, change, receiver, slot));
        }
    }
    return true;
}

} // namespace torvane::home
