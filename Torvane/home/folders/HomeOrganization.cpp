#include "Torvane/home/folders/HomeOrganization.h"

#include "Torvane/contracts/TextEquality.h"
#include "Torvane/home/folders/HomeFolderCopy.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <algorithm>

namespace torvane::home {

namespace organization {

namespace {
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
} // namespace

std::string promptID(const Prompt& prompt) {
    return std::visit(
        Overloaded{
            [](const NewFolderPrompt& p) { return "new-folder-" + p.forChat.value_or(""); },
            [](const RenameFolderPrompt& p) { return "rename-" + p.folderID; },
            [](const DescribeFolderPrompt& p) { return "describe-" + p.folderID; },
            [](const RemoveFolderPrompt& p) { return "remove-" + p.folderID; },
        },
        prompt);
}

std::string clip(const std::string& text, std::size_t limit) {
    auto s = QString::fromStdString(text).trimmed();
    while (static_cast<std::size_t>(s.size()) > limit) {
        // A whole user-perceived character at a time, so a pair of UTF-16 units goes at once.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
        finder.toEnd();
        const auto at = finder.toPreviousBoundary();
        s.truncate(at > 0 ? at : 0);
    }
    return s.trimmed().toStdString();
}

std::string words(const std::optional<contracts::HomeFolderSortFailure>& failure,
                  const std::optional<std::string>& message) {
    using F = contracts::HomeFolderSortFailure;
    if (failure == F::noChats) {
        return std::string(HomeFolderCopy::Failed::noChats);
    }
    if (failure == F::noFolders) {
        return std::string(HomeFolderCopy::Failed::noFolders);
    }
    if (failure == F::tooFewFiled) {
        return std::string(HomeFolderCopy::SortUnfiled::tooFewFiled);
    }
    if (message && !message->empty()) {
        return *message;
    }
    return std::string(HomeFolderCopy::Failed::title);
}

std::optional<SortRun> sortRunOf(const std::optional<contracts::HomeFolderSort>& sort) {
    if (!sort) {
        return std::nullopt;
    }
    const auto kind = sortKindOf(sort->kind);
    if (!kind) {
        return std::nullopt;
    }
    SortRun run;
    run.id = sort->id;
    run.kind = *kind;
    switch (sort->phase) {
    case contracts::HomeFolderSortPhase::running:
        run.phase = SortRun::Running{};
        break;
    case contracts::HomeFolderSortPhase::failed:
        run.phase = SortRun::Failed{words(sort->failure, sort->message)};
        break;
    case contracts::HomeFolderSortPhase::done: {
        SortSummary summary;
        if (sort->summary) {
            summary = {sort->summary->chats, sort->summary->folders, sort->summary->unfiled};
        }
        run.phase = SortRun::Done{summary};
        break;
    }
    }
    return run;
}

std::string sortStepOf(const std::optional<contracts::HomeFolderSort>& sort) {
    if (!sort) {
        return {};
    }
    switch (sort->step) {
    case contracts::HomeFolderSortStep::starting:
        return std::string(HomeFolderCopy::Sorting::starting);
    case contracts::HomeFolderSortStep::proposing:
        return HomeFolderCopy::Sorting::proposing(sort->total);
    case contracts::HomeFolderSortStep::filing:
        return HomeFolderCopy::Sorting::filing(sort->done, sort->total);
    case contracts::HomeFolderSortStep::filingUnfiled:
        break;
    }
    return HomeFolderCopy::Sorting::filingUnfiled(sort->done, sort->total);
}

contracts::HomeFolderSort starting(SortKind kind) {
    contracts::HomeFolderSort sort;
    sort.done = 0;
    sort.id = "";
    sort.kind = wire(kind);
    sort.phase = contracts::HomeFolderSortPhase::running;
    sort.progress = 0.03;
    sort.step = contracts::HomeFolderSortStep::starting;
    sort.total = 0;
    return sort;
}

} // namespace organization

using namespace organization;

namespace {
const Book& emptyBook() {
    static const Book book;
    return book;
}
constexpr auto day = std::chrono::seconds(86400);
// Below this width a resize hides the sidebar.
constexpr double hidingWidth = 160;
constexpr std::int64_t shownByDefault = 5;
} // namespace

HomeOrganization::HomeOrganization(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , defaults_(deps_.defaults ? *deps_.defaults : identity::UserDefaults::standard()) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    // Read without writing back: an unreadable value stays stored until the next save.
    settings_ = FolderSettings::load(defaults_);
    loading_ = false;
    scopeNameShown_ = scopeName();
    primaryButtonDown = [] {
        // Without a GUI application there is no pointer whose button could be down.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
               (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    };
}

HomeOrganization::~HomeOrganization() {
    if (justFiledTimer_) {
        deps_.timers->cancel(*justFiledTimer_);
    }
    if (dragTimer_) {
        deps_.timers->cancel(*dragTimer_);
    }
}

// ---- books ----------------------------------------------------------------------------------

const Book& HomeOrganization::book() const {
    if (folderMode_ == FolderMode::auto_) {
        return auto_ ? *auto_ : emptyBook();
    }
    return manual_;
}

void HomeOrganization::writeBook(Book book) {
    if (folderMode_ == FolderMode::auto_) {
        assignAuto(std::move(book));
    } else {
        assignManual(std::move(book));
    }
}

void HomeOrganization::assignFolderMode(FolderMode mode) {
    if (mode == folderMode_) {
        return;
    }
    folderMode_ = mode;
    booksMoved();
    emit booksChanged();
    // Another book is in force: its folders are not the ones in scope or open.
    setScope(AllChats{});
    if (!expandedFolders_.empty()) {
        expandedFolders_.clear();
        emit expandedFoldersChanged();
    }
    refreshScopeName();
}

void HomeOrganization::assignAssignment(Assignment assignment) {
    if (assignment != assignment_) {
        assignment_ = assignment;
        emit booksChanged();
    }
}

void HomeOrganization::assignManual(Book book) {
    if (book != manual_) {
        manual_ = std::move(book);
        booksMoved();
        emit booksChanged();
        refreshScopeName();
    }
}

void HomeOrganization::assignAuto(std::optional<Book> book) {
    if (book != auto_) {
        auto_ = std::move(book);
        booksMoved();
        emit booksChanged();
        refreshScopeName();
    }
}

void HomeOrganization::assignSort(std::optional<contracts::HomeFolderSort> sort) {
    if (sort != sort_) {
        sort_ = std::move(sort);
        emit sortChanged();
    }
}

// ---- settings -------------------------------------------------------------------------------

template <class T>
void HomeOrganization::assignSetting(T FolderSettings::*field, T value) {
    if (settings_.*field != value) {
        settings_.*field = std::move(value);
        emit settingsChanged();
    }
    save();
}

void HomeOrganization::setEnabledSetting(bool on) {
    assignSetting(&FolderSettings::enabled, on);
}
void HomeOrganization::setSidebarShown(bool shown) {
    assignSetting(&FolderSettings::sidebarShown, shown);
}
void HomeOrganization::setSidebarWidth(double width) {
    if (width != settings_.sidebarWidth) {
        settings_.sidebarWidth = width;
        emit settingsChanged();
    }
}
void HomeOrganization::setFolderPalette(FolderPalette palette) {
    assignSetting(&FolderSettings::palette, palette);
}
void HomeOrganization::setFirstRunThreshold(std::int64_t threshold) {
    assignSetting(&FolderSettings::firstRunThreshold, threshold);
}
void HomeOrganization::setAsksBeforeRemovingFolder(bool asks) {
    assignSetting(&FolderSettings::asksBeforeRemovingFolder, asks);
}
void HomeOrganization::setShowsSuggestions(bool shows) {
    assignSetting(&FolderSettings::showsSuggestions, shows);
}

QString HomeOrganization::folderPaletteName() const {
    const auto name = contracts::jsonString(settings_.palette);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

void HomeOrganization::save() {
    if (loading_) {
        return;
    }
    settings_.save(defaults_);
}

void HomeOrganization::resizeSidebar(double startWidth, double distance, double zoom) {
    const auto width = startWidth + distance / zoom;
    if (width < hidingWidth) {
        setSidebarShown(false);
        return;
    }
    setSidebarWidth(std::clamp(width, FolderSettings::minimumSidebarWidth,
                               FolderSettings::maximumSidebarWidth));
}

// ---- scope and sidebar ----------------------------------------------------------------------

void HomeOrganization::setScope(Scope scope) {
    if (scope != scope_) {
        scope_ = std::move(scope);
        emit scopeChanged();
        refreshScopeName();
    }
    // A narrowed Home lists all chats, whatever list it showed.
    if (!std::holds_alternative<AllChats>(scope_) && onNarrowed) {
        onNarrowed();
    }
}

bool HomeOrganization::includes(const Item& item, const Scope& scope) const {
    return std::visit(
        Overloaded{
            [](const AllChats&) { return true; },
            [&](const Unfiled&) { return book().folderOfChat(item.chatID) == nullptr; },
            [&](const InFolder& f) {
                if (!item.chatID) {
                    return false;
                }
                const auto& map = book().folderOf;
                const auto filed = map.find(*item.chatID);
                return filed != map.end() && filed->second == f.id;
            },
        },
        scope);
}

bool HomeOrganization::includes(const Item& item) const {
    return !enabled() || includes(item, scope_);
}

bool HomeOrganization::narrows() const {
    return enabled() && !std::holds_alternative<AllChats>(scope_);
}

std::string HomeOrganization::scopeName() const {
    return std::visit(Overloaded{
                          [](const AllChats&) { return std::string("All chats"); },
                          [](const Unfiled&) { return std::string("Other"); },
                          [&](const InFolder& f) {
                              const auto* found = folder(f.id);
                              return found ? found->name : std::string("All chats");
                          },
                      },
                      scope_);
}

void HomeOrganization::refreshScopeName() {
    auto name = scopeName();
    if (name != scopeNameShown_) {
        scopeNameShown_ = std::move(name);
        emit scopeNameChanged();
    }
}

std::optional<QColor> HomeOrganization::folderTint(const Appearance& appearance) const {
    if (!enabled()) {
        return std::nullopt;
    }
    const auto* inFolder = std::get_if<InFolder>(&scope_);
    if (!inFolder) {
        return std::nullopt;
    }
    const auto* found = folder(inFolder->id);
    if (!found) {
        return std::nullopt;
    }
    return folderColor(folderPalette(), found->color, appearance);
}

void HomeOrganization::setHomeWidth(double width) {
    if (width != homeWidth_) {
        homeWidth_ = width;
        emit homeWidthChanged();
    }
}

bool HomeOrganization::roomForSidebar(double zoom) const {
    return zoom * 360 + zoom * sidebarWidth() + 1 <= homeWidth_;
}

bool HomeOrganization::sidebarVisible(double zoom) const {
    return enabled() && sidebarShown() && roomForSidebar(zoom);
}

void HomeOrganization::toggleOpen(const std::string& key) {
    if (!expandedFolders_.erase(key)) {
        expandedFolders_.insert(key);
    }
    emit expandedFoldersChanged();
}

std::int64_t HomeOrganization::shownLimit(const std::string& key) const {
    const auto found = shownChats_.find(key);
    return found == shownChats_.end() ? shownByDefault : found->second;
}

bool HomeOrganization::offersShowMore(const std::string& key, std::int64_t chats) const {
    return chats > shownByDefault && shownLimit(key) < chats;
}

bool HomeOrganization::offersShowLess(const std::string& key, std::int64_t chats) const {
    return chats > shownByDefault && shownLimit(key) > shownByDefault;
}

void HomeOrganization::showMore(const std::string& key) {
    shownChats_[key] = shownLimit(key) + 10;
    emit shownChatsChanged();
}

void HomeOrganization::showLess(const std::string& key) {
    if (shownChats_.erase(key)) {
        emit shownChatsChanged();
    }
}

// ---- sync -----------------------------------------------------------------------------------

void HomeOrganization::connectRuntime(runtime::RuntimeClient& runtime, chat::ChatModel* chats) {
    runtime_ = &runtime;
    chats_ = chats;
}

void HomeOrganization::apply(const runtime::RuntimeEvent& event) {
    using E = runtime::RuntimeEvent;
    std::visit(Overloaded{
                   [&](const E::RuntimeConnection& e) {
                       setConnected(e.connected);
                       if (!e.connected) {
                           // The first state after the link comes back shows, whatever its
                           // revision.
                           revision_ = -1;
                       }
                   },
                   [&](const E::HomeFoldersUpdated& e) { heard(e.snapshot); },
                   [](const auto&) {},
               },
               event.payload());
}

void HomeOrganization::reset() {
    ++generation_;
    assignManual(Book{});
    assignAuto(std::nullopt);
    assignSort(std::nullopt);
    assignFolderMode(FolderMode::manual);
    assignAssignment(Assignment::auto_);
    setLoaded(false);
    unanswered_ = 0;
    waiting_.reset();
    revision_ = -1;
    shown_.reset();
    setError({});
}

void HomeOrganization::setConnected(bool connected) {
    if (connected != connected_) {
        connected_ = connected;
        emit linkChanged();
    }
}

void HomeOrganization::setLoaded(bool loaded) {
    if (loaded != loaded_) {
        loaded_ = loaded;
        emit linkChanged();
    }
}

void HomeOrganization::setError(std::string error) {
    if (error != error_) {
        error_ = std::move(error);
        emit errorChanged();
    }
}

void HomeOrganization::dismissError() {
    setError({});
}

void HomeOrganization::act(std::vector<Action> actions) {
    if (!runtime_) {
        return;
    }
    // A new edit supersedes the message about an earlier one.
    setError({});
    for (const auto& a : actions) {
        applyHere(a);
    }
    send(std::move(actions));
}

identity::AppTask<void> HomeOrganization::send(std::vector<Action> actions) {
    QPointer<HomeOrganization> self(this);
    const auto generation = generation_;
    ++unanswered_;
    std::optional<contracts::HomeFoldersSnapshot> answer;
    bool failed = false;
    try {
        // A named awaiter: GCC 12 mishandles temporaries inside co_await expressions.
        auto asked = runtime::RuntimeCalls::homeFoldersAct(*runtime_, actParameters(actions));
        answer = co_await asked;
    } catch (...) {
        // Refused, undecodable, timed out or cut off: the host's state is read back instead.
        failed = true;
    }
    if (!self || self->generation_ != generation) {
        co_return;
    }
    --self->unanswered_;
    if (answer) {
        self->heard(std::move(*answer));
    } else {
        self->refetch(failed);
    }
}

void HomeOrganization::applyHere(const Action& a) {
    std::visit(Overloaded{
                   [&](const action::SetEnabled& e) {
                       assignSetting(&FolderSettings::enabled, e.enabled);
                   },
                   [&](const action::SetAssignment& e) { assignAssignment(e.assignment); },
                   [&](const action::SetFolderMode& e) { assignFolderMode(e.folderMode); },
                   [&](const action::StartSort& e) {
                       if (!enabled() || isRunning()) {
                           return;
                       }
                       assignSort(starting(e.kind));
                       if (e.kind == SortKind::firstRun) {
                           assignAssignment(Assignment::auto_);
                       }
                   },
                   [&](const action::UndoSort&) { assignSort(std::nullopt); },
                   [&](const action::DismissSort&) { assignSort(std::nullopt); },
                   [&](const auto&) {
                       auto changed = book();
                       if (applyToBook(changed, a)) {
                           writeBook(std::move(changed));
                       }
                   },
               },
               a);
}

identity::AppTask<void> HomeOrganization::refetch(bool rollBackOnFailure) {
    if (!runtime_) {
        co_return;
    }
    QPointer<HomeOrganization> self(this);
    const auto generation = generation_;
    std::optional<contracts::HomeFoldersSnapshot> snapshot;
    try {
        auto asked = runtime::RuntimeCalls::homeFoldersSnapshot(*runtime_);
        snapshot = co_await asked;
    } catch (...) {
    }
    if (!self || self->generation_ != generation) {
        co_return;
    }
    if (!snapshot) {
        if (rollBackOnFailure) {
            self->rollBack();
        }
        co_return;
    }
    // The host's state replaces the local edit even when its revision is not newer.
    self->revision_ = -1;
    self->heard(std::move(*snapshot));
}

void HomeOrganization::rollBack() {
    // Neither the edit's answer nor the host's state came: the edit is not on the host as far
    // as anyone can tell, so the last state the host showed stands again, and the user is told.
    if (shown_) {
        const auto last = *shown_;
        show(last);
    }
    setError(std::string(HomeFolderCopy::Sync::notSaved));
    if (unanswered_ == 0 && waiting_) {
        auto next = std::move(*waiting_);
        waiting_.reset();
        if (revision_ < next.revision) {
            show(next);
        }
    }
}

void HomeOrganization::heard(contracts::HomeFoldersSnapshot snapshot) {
    if (!waiting_) {
        if (snapshot.revision >= 0) {
            waiting_ = std::move(snapshot);
        }
    } else if (snapshot.revision >= waiting_->revision) {
        waiting_ = std::move(snapshot);
    }
    if (unanswered_ == 0 && waiting_) {
        auto next = std::move(*waiting_);
        waiting_.reset();
        if (revision_ < next.revision) {
            show(next);
        }
    }
}

void HomeOrganization::show(const contracts::HomeFoldersSnapshot& snapshot) {
    revision_ = snapshot.revision;
    shown_ = snapshot;
    if (settings_.enabled != snapshot.isEnabled()) {
        assignSetting(&FolderSettings::enabled, snapshot.isEnabled());
    }
    assignFolderMode(folderModeOf(snapshot.folderMode));
    assignAssignment(assignmentOf(snapshot.assignment));
    assignManual(Book::from(snapshot.manual));
    assignAuto(snapshot.auto_ ? std::optional<Book>(Book::from(*snapshot.auto_)) : std::nullopt);
    assignSort(snapshot.sort);
    if (const auto* inFolder = std::get_if<InFolder>(&scope_); inFolder && !folder(inFolder->id)) {
        setScope(AllChats{});
    }
    setLoaded(true);
}

// ---- edits, prompt, drag and drop -----------------------------------------------------------

std::optional<Folder> HomeOrganization::createFolder(const std::string& name,
                                                     const std::optional<std::string>& moving) {
    if (!canEdit()) {
        return std::nullopt;
    }
    const auto clipped = clip(name, nameLimit);
    if (clipped.empty()) {
        return std::nullopt;
    }
    const auto lowered = QString::fromStdString(clipped).toLower();
    for (const auto& f : folders()) {
        if (QString::fromStdString(f.name).toLower() == lowered) {
            auto existing = f; // `move` may change the book the reference points into
            if (moving) {
                move(*moving, existing.id);
            }
            return existing;
        }
    }
    Folder made;
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    made.name = clipped;
    made.color = nextColor(folders());
    act({action::CreateFolder{made.shared(), moving}});
    return made;
}

void HomeOrganization::rename(const std::string& folderID, const std::string& name) {
    if (!canEdit()) {
        return;
    }
    auto clipped = clip(name, nameLimit);
    if (clipped.empty()) {
        return;
    }
    act({action::RenameFolder{folderID, std::move(clipped)}});
}

void HomeOrganization::describe(const std::string& folderID, const std::string& text) {
    if (!canEdit()) {
        return;
    }
    auto clipped = clip(text, descriptionLimit);
    std::optional<std::string> description;
    if (!clipped.empty()) {
        description = std::move(clipped);
    }
    act({action::DescribeFolder{folderID, std::move(description)}});
}

void HomeOrganization::recolor(const std::string& folderID, std::int64_t color) {
    if (!canEdit()) {
        return;
    }
    act({action::RecolorFolder{folderID, color}});
}

void HomeOrganization::moveFolder(const std::string& folderID, std::int64_t offset) {
    const auto& list = folders();
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Folder& f) { return f.id == folderID; });
    if (at == list.end()) {
        return;
    }
    const auto target = (at - list.begin()) + offset;
    if (target < 0 || target >= static_cast<std::int64_t>(list.size())) {
        return;
    }
    const auto neighbour = list[static_cast<std::size_t>(target)].id;
    placeFolder(folderID, neighbour, offset > 0);
}

void HomeOrganization::placeFolder(const std::string& folderID, const std::string& beside,
                                   bool after) {
    if (!canEdit() || folderID == beside) {
        return;
    }
    auto list = folders();
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Folder& f) { return f.id == folderID; });
    if (at == list.end()) {
        return;
    }
    const auto moved = *at;
    list.erase(at);
    const auto neighbour =
        std::find_if(list.begin(), list.end(), [&](const Folder& f) { return f.id == beside; });
    if (neighbour == list.end()) {
        return;
    }
    list.insert(after ? neighbour + 1 : neighbour, moved);
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const auto& f : list) {
        ids.push_back(f.id);
    }
    act({action::OrderFolders{std::move(ids)}});
}

void HomeOrganization::requestRemove(const std::string& folderID) {
    if (!canEdit()) {
        return;
    }
    if (asksBeforeRemovingFolder()) {
        setPrompt(RemoveFolderPrompt{folderID});
    } else {
        removeFolder(folderID);
    }
}

void HomeOrganization::removeFolder(const std::string& folderID) {
    if (!canEdit()) {
        return;
    }
    act({action::RemoveFolder{folderID}});
    if (const auto* inFolder = std::get_if<InFolder>(&scope_);
        inFolder && inFolder->id == folderID) {
        setScope(AllChats{});
    }
}

void HomeOrganization::move(const std::string& chatID, const std::optional<std::string>& folderID) {
    if (!canEdit()) {
        return;
    }
    act({action::FileChat{chatID, folderID}});
    capture("home_organization_move", {{"filed", folderID.has_value()}});
}

void HomeOrganization::setJustFiled(std::optional<std::string> chatID) {
    if (chatID != justFiled_) {
        justFiled_ = std::move(chatID);
        emit justFiledChanged();
    }
}

void HomeOrganization::flashFiled(const std::string& chatID) {
    setJustFiled(chatID);
    if (justFiledTimer_) {
        deps_.timers->cancel(*justFiledTimer_);
    }
    QPointer<HomeOrganization> self(this);
    justFiledTimer_ = deps_.timers->start(flashTime, [self, chatID] {
        if (self && self->justFiled_ == chatID) {
            self->justFiledTimer_.reset();
            self->setJustFiled(std::nullopt);
        }
    });
}

void HomeOrganization::setPrompt(std::optional<Prompt> prompt) {
    if (prompt != prompt_) {
        prompt_ = std::move(prompt);
        emit promptChanged();
    }
}

void HomeOrganization::setDragging(std::optional<Drag> drag) {
    if (drag != dragging_) {
        dragging_ = std::move(drag);
        emit draggingChanged();
    }
}

bool HomeOrganization::isDraggingChat() const {
    return dragging_ && std::holds_alternative<ChatDrag>(*dragging_);
}

std::string HomeOrganization::beginDrag(const Drag& drag) {
    setDragging(drag);
    if (dragTimer_) {
        deps_.timers->cancel(*dragTimer_);
    }
    watchDrag(++dragWatch_, dragFirstLook);
    return std::visit(
        Overloaded{
            [](const ChatDrag& d) { return std::string(dragPrefix) + d.chatID; },
            [](const FolderDrag& d) { return std::string(folderDragPrefix) + d.folderID; },
        },
        drag);
}

void HomeOrganization::watchDrag(std::uint64_t watch, std::chrono::milliseconds delay) {
    QPointer<HomeOrganization> self(this);
    dragTimer_ = deps_.timers->start(delay, [self, watch] {
        if (!self || self->dragWatch_ != watch) {
            return; // ended or replaced: this watch leaves the drag alone
        }
        self->dragTimer_.reset();
        if (self->primaryButtonDown && self->primaryButtonDown()) {
            self->watchDrag(watch, dragLook);
            return;
        }
        // Let go outside every drop target, where no drop ends the drag.
        self->setDragging(std::nullopt);
    });
}

bool HomeOrganization::accepts(const DropTarget& target) const {
    if (!canEdit() || !dragging_) {
        return false;
    }
    return std::holds_alternative<ChatDrag>(*dragging_) ||
           std::holds_alternative<FolderTarget>(target);
}

bool HomeOrganization::drop(const DropTarget& target, bool after) {
    const auto drag = dragging_;
    setDragging(std::nullopt);
    ++dragWatch_;
    if (dragTimer_) {
        deps_.timers->cancel(*dragTimer_);
        dragTimer_.reset();
    }
    if (!canEdit() || !drag) {
        return false;
    }
    if (const auto* folderDrag = std::get_if<FolderDrag>(&*drag)) {
        const auto* onFolder = std::get_if<FolderTarget>(&target);
        if (!onFolder) {
            return false;
        }
        placeFolder(folderDrag->folderID, onFolder->folderID, after);
        return true;
    }
    const auto chatID = std::get<ChatDrag>(*drag).chatID;
    QPointer<HomeOrganization> self(this);
    // The drop lands a moment later, once the drag's own animation has ended.
    deps_.timers->start(dropDelay, [self, chatID, target] {
        if (!self) {
            return;
        }
        std::visit(Overloaded{
                       [&](const UnfiledTarget&) { self->move(chatID, std::nullopt); },
                       [&](const FolderTarget& t) { self->move(chatID, t.folderID); },
                       [&](const NewFolderTarget&) { self->setPrompt(NewFolderPrompt{chatID}); },
                   },
                   target);
    });
    return true;
}

void HomeOrganization::reveal(const Item& item) {
    if (enabled() && !includes(item, scope_)) {
        setScope(AllChats{});
    }
}

// ---- sort runs and the first run ------------------------------------------------------------

bool HomeOrganization::isRunning() const {
    const auto run = sortRun();
    return run && std::holds_alternative<SortRun::Running>(run->phase);
}

bool HomeOrganization::isSorting() const {
    return isRunning();
}

std::vector<Folder> HomeOrganization::autoFound() const {
    std::vector<Folder> out;
    if (sort_) {
        for (const auto& f : sort_->found) {
            out.push_back(Folder::from(f));
        }
    }
    return out;
}

AutoStatus HomeOrganization::autoStatus() const {
    const auto run = sortRun();
    if (!run || run->kind == SortKind::unfiled) {
        return AutoIdle{};
    }
    if (std::holds_alternative<SortRun::Running>(run->phase)) {
        return AutoRunning{sortStep()};
    }
    if (const auto* failed = std::get_if<SortRun::Failed>(&run->phase)) {
        return AutoFailed{failed->text};
    }
    return AutoIdle{};
}

bool HomeOrganization::hasHome() const {
    return static_cast<bool>(items) || !chats_.isNull();
}

std::vector<Item> HomeOrganization::currentItems() const {
    if (items) {
        return items();
    }
    std::vector<Item> out;
    if (!chats_) {
        return out;
    }
    for (const auto& summary : chats_->summaryList()) {
        const auto date =
            messages::parseTimestamp(summary->latestUpdateAt.value_or(summary->updatedAt));
        Item item;
        item.chatID = summary->id;
        if (date) {
            item.historyDate = std::chrono::time_point_cast<identity::TimePoint::duration>(*date);
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::int64_t HomeOrganization::unfiledCount() const {
    if (!hasHome()) {
        return 0;
    }
    std::set<std::string> seen;
    std::int64_t count = 0;
    const auto& filed = book().folderOf;
    for (const auto& item : currentItems()) {
        if (!item.chatID || filed.contains(*item.chatID) || seen.contains(*item.chatID)) {
            continue;
        }
        if (chats_ && chats_->isHidden(*item.chatID)) {
            continue;
        }
        seen.insert(*item.chatID);
        ++count;
    }
    return count;
}

std::optional<std::string> HomeOrganization::unfiledBlocker() const {
    if (!connected_ || !loaded_ || !hasHome()) {
        return std::string(HomeFolderCopy::Failed::notConnected);
    }
    if (book().folders.empty()) {
        return std::string(HomeFolderCopy::SortUnfiled::noFolders);
    }
    if (unfiledCount() == 0) {
        return std::string(HomeFolderCopy::SortUnfiled::noChats);
    }
    std::set<std::string> filed;
    for (const auto& item : currentItems()) {
        if (item.chatID && book().folderOf.contains(*item.chatID)) {
            filed.insert(*item.chatID);
        }
    }
    if (filed.size() < 3) {
        return std::string(HomeFolderCopy::SortUnfiled::tooFewFiled);
    }
    return std::nullopt;
}

bool HomeOrganization::firstRunReached() const {
    return isReached && isReached(introID);
}

namespace {
QPointer<HomeOrganization>& sharedOrganization() {
    static QPointer<HomeOrganization> organization;
    return organization;
}
} // namespace

HomeOrganization* HomeOrganization::shared() {
    return sharedOrganization();
}

void HomeOrganization::setShared(HomeOrganization* organization) {
    sharedOrganization() = organization;
}

void HomeOrganization::setModal(std::optional<FolderModal> modal) {
    if (modal != modal_) {
        modal_ = std::move(modal);
        emit modalChanged();
    }
}

void HomeOrganization::capture(const std::string& event, boost::json::object properties) {
    if (deps_.analytics) {
        deps_.analytics->capture(event, properties);
    }
}

void HomeOrganization::startSort(SortKind kind) {
    if (!canEdit()) {
        return;
    }
    if (isRunning()) {
        setModal(SortingModal{});
        return;
    }
    if (kind == SortKind::firstRun && markSeen) {
        markSeen(introID);
    }
    act({action::StartSort{kind}});
    setModal(SortingModal{});
    capture("home_organization_sort",
            {{"action", "start"}, {"kind", std::string(contracts::jsonString(kind))}});
}

void HomeOrganization::confirmSort(SortKind kind) {
    if (!canEdit()) {
        return;
    }
    if (isRunning()) {
        setModal(SortingModal{});
    } else {
        setModal(ConfirmingModal{kind});
    }
}

void HomeOrganization::cancelConfirm() {
    setModal(std::nullopt);
}

void HomeOrganization::showSortModal() {
    setModal(SortingModal{});
}

void HomeOrganization::hideSortModal() {
    setModal(std::nullopt);
}

void HomeOrganization::undoSort() {
    if (!canEdit()) {
        return;
    }
    const auto run = sortRun();
    capture("home_organization_sort",
            {{"action", "undo"},
             {"kind", run ? std::string(contracts::jsonString(run->kind)) : std::string()}});
    act({action::UndoSort{}});
    if (run && run->kind == SortKind::firstRun) {
        setModal(ChoosingModal{});
    } else {
        setModal(std::nullopt);
    }
}

void HomeOrganization::dismissSort() {
    if (!canEdit()) {
        return;
    }
    const auto run = sortRun();
    if (!run || !std::holds_alternative<SortRun::Failed>(run->phase)) {
        capture("home_organization_sort",
                {{"action", "dismiss"},
                 {"kind", run ? std::string(contracts::jsonString(run->kind)) : std::string()}});
    }
    act({action::DismissSort{}});
}

void HomeOrganization::retrySort() {
    if (!canEdit()) {
        return;
    }
    const auto run = sortRun();
    if (!run) {
        return;
    }
    act({action::DismissSort{}, action::StartSort{run->kind}});
}

void HomeOrganization::abandonSort() {
    if (!canEdit()) {
        return;
    }
    const auto run = sortRun();
    if (run && run->kind == SortKind::firstRun) {
        chosenManual({action::DismissSort{}, action::SetAssignment{Assignment::manual},
                      action::SetFolderMode{FolderMode::manual}});
        return;
    }
    act({action::DismissSort{}});
    setModal(std::nullopt);
}

void HomeOrganization::chooseAutomatic() {
    if (!canEdit()) {
        return;
    }
    setSidebarShown(true);
    // The choice is reported only when it starts a run: with one already going the card only
    // turns to that run's progress, and nothing was chosen.
    if (!isRunning()) {
        capture("whats_new", {{"value", introID}, {"action", "auto"}});
    }
    startSort(SortKind::firstRun);
}

void HomeOrganization::chooseManual() {
    if (!canEdit()) {
        return;
    }
    chosenManual(
        {action::SetAssignment{Assignment::manual}, action::SetFolderMode{FolderMode::manual}});
}

void HomeOrganization::chosenManual(std::vector<Action> actions) {
    if (markSeen) {
        markSeen(introID);
    }
    setSidebarShown(true);
    act(std::move(actions));
    setModal(std::nullopt);
    capture("whats_new", {{"value", introID}, {"action", "manual"}});
}

void HomeOrganization::putOffFirstRun() {
    if (markSeen) {
        markSeen(introID);
    }
    setModal(std::nullopt);
    capture("whats_new", {{"value", introID}, {"action", "dismissed"}});
}

void HomeOrganization::showFirstRun() {
    if (isRunning()) {
        setModal(SortingModal{});
    } else {
        setModal(ChoosingModal{});
    }
}

bool HomeOrganization::runAuto() {
    if (!canEdit() || isRunning()) {
        return false;
    }
    act({action::StartSort{SortKind::resortAll}});
    return true;
}

bool HomeOrganization::setEnabled(bool on) {
    if (!canEdit()) {
        return false;
    }
    act({action::SetEnabled{on}});
    return true;
}

void HomeOrganization::setAssignment(Assignment assignment) {
    if (!canEdit()) {
        return;
    }
    act({action::SetAssignment{assignment}});
}

bool HomeOrganization::setFolderMode(FolderMode mode) {
    if (!canEdit()) {
        return false;
    }
    // The automatic book must exist and have been sorted before it can be in force.
    if (mode == FolderMode::auto_ && (!auto_ || !auto_->ranAt)) {
        return runAuto();
    }
    act({action::SetFolderMode{mode}});
    return true;
}

bool HomeOrganization::isReadyForFirstRun() {
    std::set<std::string> chats;
    for (const auto& item : currentItems()) {
        if (item.chatID) {
            chats.insert(*item.chatID);
        }
    }
    const auto counted = static_cast<std::int64_t>(chats.size());
    if (firstRunCountedChats_ != counted) {
        firstRunCountedChats_ = counted;
        emit firstRunCountedChatsChanged();
    }
    if (counted < firstRunThreshold()) {
        return false;
    }
    setSidebarShown(true);
    return true;
}

bool HomeOrganization::introCanOpen() const {
    return loaded_ && !modal_ && manual_.folders.empty() && !auto_;
}

// ---- suggestions ----------------------------------------------------------------------------

void HomeOrganization::setSortingSheet(bool shown) {
    if (shown != sortingSheet_) {
        sortingSheet_ = shown;
        emit sortingSheetChanged();
    }
}

bool HomeOrganization::isRecent(const Item& item) const {
    return isRecent(item.historyDate, deps_.clock->now());
}

bool HomeOrganization::isRecent(identity::TimePoint historyDate, identity::TimePoint now) {
    return historyDate > now - day;
}

std::optional<Folder> HomeOrganization::suggestedFolder(const Item& item) const {
    if (!item.chatID) {
        return std::nullopt;
    }
    if (const auto* found = proposedFolder(*item.chatID, item.historyDate, now())) {
        return *found;
    }
    return std::nullopt;
}

bool HomeOrganization::classificationIsCurrent() const {
    if (!classificationCurrent_) {
        const auto& b = book();
        classificationCurrent_ = contracts::textEquals(b.classifiedFor, b.signature());
    }
    return *classificationCurrent_;
}

void HomeOrganization::booksMoved() {
    classificationCurrent_.reset();
    folderIndex_.reset();
}

const Folder* HomeOrganization::folderByID(const std::string& id) const {
    if (!folderIndex_) {
        auto& index = folderIndex_.emplace();
        for (const auto& f : book().folders) {
            // The first folder of an id is the one every lookup finds.
            index.try_emplace(f.id, &f);
        }
    }
    const auto found = folderIndex_->find(id);
    return found == folderIndex_->end() ? nullptr : found->second;
}

HomeOrganization::FolderSlot HomeOrganization::folderSlot(const std::string& chat,
                                                          identity::TimePoint historyDate,
                                                          identity::TimePoint now) const {
    FolderSlot slot;
    const auto& b = book();
    if (const auto filed = b.folderOf.find(chat); filed != b.folderOf.end()) {
        slot.folder = folderByID(filed->second);
        return slot;
    }
    slot.suggested = proposedUnfiled(chat, historyDate, now);
    return slot;
}

const Folder* HomeOrganization::proposedFolder(const std::string& chat,
                                               identity::TimePoint historyDate,
                                               identity::TimePoint now) const {
    if (!enabled() || !showsSuggestions()) {
        return nullptr;
    }
    if (book().folderOf.contains(chat)) {
        return nullptr;
    }
    return proposedUnfiled(chat, historyDate, now);
}

const Folder* HomeOrganization::proposedUnfiled(const std::string& chat,
                                                identity::TimePoint historyDate,
                                                identity::TimePoint now) const {
    if (!enabled() || !showsSuggestions() || !isRecent(historyDate, now)) {
        return nullptr;
    }
    const auto& b = book();
    const auto classified = b.classified.find(chat);
    if (classified == b.classified.end() || classified->second.empty()) {
        return nullptr;
    }
    // The classification belongs to the folder set it was made for.
    if (!classificationIsCurrent()) {
        return nullptr;
    }
    const auto declined = b.declinedFolders.find(chat);
    if (declined != b.declinedFolders.end() && declined->second == classified->second) {
        return nullptr;
    }
    if (b.autoFiled.contains(chat)) {
        return nullptr;
    }
    // Confident proposals are filed by the host itself under automatic filing; under manual
    // filing only they are offered.
    const bool sure = b.sure.contains(chat);
    if ((assignment_ == Assignment::manual) != sure) {
        return nullptr;
    }
    return folderByID(classified->second);
}

std::vector<std::pair<std::string, Folder>> HomeOrganization::pendingFolderSuggestions() const {
    std::vector<std::pair<std::string, Folder>> out;
    if (!enabled()) {
        return out;
    }
    const auto at = now();
    for (const auto& item : currentItems()) {
        if (!item.chatID) {
            continue;
        }
        if (const auto* suggested = proposedFolder(*item.chatID, item.historyDate, at)) {
            out.emplace_back(*item.chatID, *suggested);
        }
    }
    return out;
}

void HomeOrganization::applySuggestions(const std::map<std::string, std::string>& filing,
                                        const std::set<std::string>& accepted,
                                        const std::map<std::string, std::string>& declining) {
    if (!canEdit() || (filing.empty() && declining.empty())) {
        return;
    }
    std::vector<Action> actions;
    for (const auto& [chat, folderID] : filing) {
        actions.push_back(action::FileChat{chat, folderID});
    }
    for (const auto& [chat, folderID] : declining) {
        actions.push_back(action::DeclineFolder{chat, folderID});
    }
    act(std::move(actions));
    for (const auto& [chat, folderID] : filing) {
        capture("home_organization_move", {{"filed", true}});
        if (accepted.contains(chat)) {
            capture("home_organization_suggestion", {{"kind", "folder"}, {"accepted", true}});
        }
    }
    for (std::size_t i = 0; i < declining.size(); ++i) {
        capture("home_organization_suggestion", {{"kind", "folder"}, {"accepted", false}});
    }
}

void HomeOrganization::accept(const Folder& folder, const std::string& chatID) {
    if (!canEdit()) {
        return;
    }
    move(chatID, folder.id);
    capture("home_organization_suggestion", {{"kind", "folder"}, {"accepted", true}});
}

void HomeOrganization::decline(const Folder& folder, const std::string& chatID) {
    if (!canEdit()) {
        return;
    }
    act({action::DeclineFolder{chatID, folder.id}});
    capture("home_organization_suggestion", {{"kind", "folder"}, {"accepted", false}});
}

} // namespace torvane::home

#include "moc_HomeOrganization.cpp" // NOLINT(bugprone-suspicious-include)
